// weave~ in the in-process host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "utilities/support.hpp"

using namespace testhost;
using utilities_test::bothLayouts;

namespace {
std::vector<float> alternating(int n, float first = 1.0f) {
    std::vector<float> v;
    for (int i = 0; i < n; i++) v.push_back(i % 2 ? -first : first);
    return v;
}
}  // namespace

TEST(Weave, ShapeAndCredit) {
    Host host;
    Object o("weave~");
    EXPECT_EQ(o.inlets(), 2);
    EXPECT_EQ(o.signalInlets(), 1);
    EXPECT_EQ(o.signalOutlets(), 1);
    EXPECT_EQ(host.console().size(), 1u);
}

// Default counts on +1, -1, ...: -1 for 5 samples, then +1 and -1 by 3, a
// third of the input's frequency. Blocks of 1 and 7 samples make crossings
// straddle block boundaries.
TEST(Weave, DefaultCountsDivideByThree) {
    std::vector<float> expect(5, -1.0f);
    while (expect.size() < 126) {
        for (int k = 0; k < 3; k++) expect.push_back(1.0f);
        for (int k = 0; k < 3; k++) expect.push_back(-1.0f);
    }
    expect.resize(126);
    for (int block : {63, 1, 7}) {
        Host host(44100, block);
        EXPECT_EQ(bothLayouts("weave~", {}, {alternating(126)}, 126 / block).at(0), expect) << "block " << block;
    }
}

TEST(Weave, CountsOfOneFollowTheInvertedSign) {
    Host host;
    std::vector<float> in;
    for (int i = 0; i < 256; i++) in.push_back(std::sin(0.3f * static_cast<float>(i)));
    const auto y = bothLayouts("weave~", {1.0f, 1.0f}, {in}, 4).at(0);
    // from the second falling crossing on
    int falls = 0;
    size_t from = 0;
    for (size_t i = 1; i < in.size() && falls < 2; i++)
        if (in[i - 1] > 0 && !(in[i] > 0) && ++falls == 2) from = i;
    ASSERT_GT(from, 0u);
    for (size_t i = from; i < in.size(); i++) EXPECT_EQ(y[i], in[i] > 0 ? -1.0f : 1.0f) << i;
}

TEST(Weave, ConstantInputHoldsTheLevel) {
    Host host;
    Object o("weave~", {1.0f, 1.0f});
    o.setInput(0, alternating(4));  // falls twice: high from the second
    auto y = o.run1(3);             // then the input carries 0
    for (size_t i = 3; i < y.size(); i++) EXPECT_EQ(y[i], 1.0f);
}

// Counts from floats: 0, negative or below 1 give 1; 2.9 gives 2. A count
// takes effect at the next block; lowered below the running counter, the
// phase ends at the next qualifying crossing.
TEST(Weave, CountsAreTruncatedAndAtLeastOne) {
    struct Case {
        float low, high;
        int firstHigh;  // index of the first +1 on +1, -1, ...
    } cases[] = {
        {2, 2, 5}, {2.9f, 2.9f, 5}, {0.5f, 0.5f, 3}, {-4, 7, 3}, {std::numeric_limits<float>::quiet_NaN(), 2, 3},
        {1e30f, 2, -1},
    };
    Host host;
    for (auto& c : cases) {
        Object o("weave~");
        o.sendFloat(c.low);
        o.sendFloat(c.high, 1);
        o.setInput(0, alternating(64));
        const auto y = o.run1(1);
        const auto it = std::find(y.begin(), y.end(), 1.0f);
        EXPECT_EQ(it == y.end() ? -1 : static_cast<int>(it - y.begin()), c.firstHigh) << c.low;
    }
    Object o("weave~", {1e30f, 0.0f});
    o.setInput(0, alternating(128));
    EXPECT_EQ(o.run1(1), std::vector<float>(64, -1.0f));  // a low phase that never ends
    o.sendFloat(1.0f);  // lowered below the running counter: ends at the next fall
    const auto y = o.run1(1);
    EXPECT_EQ(y[0], -1.0f);
    EXPECT_EQ(y[1], 1.0f);
}
