// chase~ and waffle~ in the in-process host.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "utilities/support.hpp"

using namespace testhost;
using utilities_test::bothLayouts;
using utilities_test::constant;
using utilities_test::Signals;

namespace {
const float kNaN = std::numeric_limits<float>::quiet_NaN();
}

TEST(Chase, ShapeAndCredit) {
    Host host;
    Object o("chase~");
    EXPECT_EQ(o.signalInlets(), 3);
    EXPECT_EQ(o.signalOutlets(), 2);
    EXPECT_EQ(host.consoleText(), std::vector<std::string>{"chase chase chase..."});
}

TEST(Chase, LargerDistanceLeftSmallerRight) {
    struct Case {
        float p, q, r, larger, smaller;
    } cases[] = {
        {0.2f, -0.5f, 0, 0.5f, 0.2f},  {-0.5f, 0.2f, 0, 0.5f, 0.2f}, {0.75f, 0.75f, 0.25f, 0.5f, 0.5f},
        {0.4f, -0.1f, 0.4f, 0.5f, 0},  {1, 0.5f, 2, 1.5f, 1},          {kNaN, 0.5f, 0, 0.5f, kNaN},
    };
    Host host;
    for (auto& c : cases) {
        const auto y = bothLayouts("chase~", {}, {constant(c.p), constant(c.q), constant(c.r)}, 1);
        ASSERT_EQ(y.size(), 2u);
        const Signals expect{constant(c.larger), constant(c.smaller)};
        EXPECT_TRUE(utilities_test::sameBits(y, expect)) << c.p << " " << c.q << " " << c.r;
    }
}

TEST(Waffle, ShapeAndCredit) {
    Host host;
    Object o("waffle~");
    EXPECT_EQ(o.signalInlets(), 3);
    EXPECT_EQ(o.signalOutlets(), 2);
    EXPECT_EQ(host.consoleText(), std::vector<std::string>{"waffle waffle waffle..."});
}

// A square-wave control alternates the routing sample by sample; equality
// and NaN send the signal right. With shared vectors the left outlet is the
// left inlet's vector: the right outlet still carries the signal.
TEST(Waffle, RoutesSampleExactly) {
    std::vector<float> s, a, b;
    for (int i = 0; i < 128; i++) {
        s.push_back(0.01f * static_cast<float>(i + 1));
        a.push_back(i % 2 ? 1.0f : -1.0f);
        b.push_back(i % 5 == 0 ? 1.0f : 0.0f);
    }
    a[30] = kNaN;
    a[31] = 1e-30f;  // just above b
    Host host;
    const auto y = bothLayouts("waffle~", {}, {s, a, b}, 2);
    ASSERT_EQ(y.size(), 2u);
    for (size_t i = 0; i < 128; i++) {
        const bool left = a[i] > b[i];
        EXPECT_EQ(y[0][i], left ? s[i] : 0.0f) << i;
        EXPECT_EQ(y[1][i], left ? 0.0f : s[i]) << i;
    }
    EXPECT_EQ(y[1][30], s[30]);
    EXPECT_EQ(y[0][31], s[31]);
}
