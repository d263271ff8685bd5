// jitter~ and random~ in the in-process host: both draw from the library's
// one random source, a full-range value times 2^-31 in single precision.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "utilities/support.hpp"

using namespace testhost;
using utilities_test::bothLayouts;
using utilities_test::constant;

namespace {
// The unit values the source gives after Random_seed(7), as bothLayouts seeds.
std::vector<float> unitValues(int n) {
    Random_seed(7);
    std::vector<float> v;
    for (int i = 0; i < n; i++) v.push_back(static_cast<float>(Random_full()) * 4.656612873077393e-10f);
    return v;
}

std::vector<float> ramp(int n) {
    std::vector<float> v;
    for (int i = 0; i < n; i++) v.push_back(0.01f * static_cast<float>(i) - 0.3f);
    return v;
}
}  // namespace

TEST(Jitter, FreshJitterEverySampleInOrder) {
    Host host;
    const auto in = ramp(128);
    const auto u = unitValues(128);
    for (float range : {1.0f, 0.5f, 300.0f}) {
        const auto y = bothLayouts("jitter~", {range}, {in}, 2).at(0);
        for (size_t i = 0; i < in.size(); i++) {
            EXPECT_EQ(y[i], ((u[i] * range) * 2.0f + in[i]) - range) << i;
            EXPECT_LE(std::fabs(y[i] - in[i]), range * 1.0001f);
        }
    }
    EXPECT_TRUE(host.console().empty());
}

TEST(Jitter, RangeZeroPassesTheInputInBothModes) {
    Host host;
    const auto in = ramp(64);
    EXPECT_EQ(bothLayouts("jitter~", {}, {in}, 1).at(0), in);
    EXPECT_EQ(bothLayouts("jitter~", {0.0f, 1.0f}, {in}, 1, [](Object& o) { o.bang(); }).at(0), in);
}

// Manual mode: the input plus an offset that is 0 before any bang; each
// bang draws a new one, also in mode 0, for use once manual is on.
TEST(Jitter, ManualModeHoldsTheOffsetOfTheLastBang) {
    Host host;
    const auto in = ramp(64 * 4);
    auto block = [&](int b) { return std::vector<float>(in.begin() + 64 * b, in.begin() + 64 * (b + 1)); };
    Object o("jitter~", {2.0f, 1.0f});
    o.setInput(0, in);
    EXPECT_EQ(o.run1(1), block(0));
    Random_seed(3);
    auto nextOffset = [] { return ((static_cast<float>(Random_full()) * 4.656612873077393e-10f * 2.0f) * 2.0f) - 2.0f; };
    const float held = nextOffset(), secondHeld = nextOffset();
    Random_seed(3);
    o.bang();
    auto y = o.run1(1);
    for (int i = 0; i < 64; i++) EXPECT_EQ(y[i], block(1)[i] + held);
    o.send("manual", {0.0f});
    o.bang();  // drawn in mode 0, used once manual is on
    o.send("range", {0.0f});
    EXPECT_EQ(o.run1(1), block(2));
    o.send("manual", {1.0f});
    y = o.run1(1);
    for (int i = 0; i < 64; i++) EXPECT_EQ(y[i], block(3)[i] + secondHeld);
}

TEST(Jitter, SettingsAreLimited) {
    struct Case {
        const char* selector;
        float arg;
        float range;  // the range that results, seen through manual 0 jitter
    } cases[] = {
        {"range", -5, 0}, {"range", 1e9f, 65535}, {"range", 0.5f, 0.5f},
        {"range", std::numeric_limits<float>::quiet_NaN(), 0},
    };
    Host host;
    const auto u = unitValues(64);
    for (auto& c : cases) {
        const auto y = bothLayouts("jitter~", {}, {constant(0.0f)}, 1, [&](Object& o) { o.send(c.selector, {c.arg}); });
        EXPECT_EQ(y.at(0)[5], ((u[5] * c.range) * 2.0f + 0.0f) - c.range) << c.selector << " " << c.arg;
    }
    // manual 7 gives 1 (held offset, 0 before a bang), manual 0.9 gives 0
    const auto seven = bothLayouts("jitter~", {1.0f}, {constant(0.0f)}, 1, [](Object& o) { o.send("manual", {7.0f}); });
    EXPECT_EQ(seven.at(0), constant(0.0f));
    const auto point9 = bothLayouts("jitter~", {1.0f, 0.9f}, {constant(0.0f)}, 1);
    EXPECT_NE(point9.at(0)[0], 0.0f);
    const auto argTwo = bothLayouts("jitter~", {1.0f, 2.0f}, {constant(0.0f)}, 1);
    EXPECT_EQ(argTwo.at(0), constant(0.0f));
}

TEST(Random, ValuesFromZeroToTheRange) {
    struct Case {
        std::vector<Atom> args;
        std::vector<float> messages;  // floats sent before running
        float range;
    } cases[] = {
        {{}, {}, 1000},        {{0.0f}, {}, 1000},     {{1e6f}, {}, 65535}, {{-3.0f}, {}, 1},
        {{65535.9f}, {}, 65535}, {{}, {0.0f}, 1},      {{}, {-8.0f}, 1},    {{}, {2.7f}, 2},
        {{}, {70000.0f}, 65535}, {{0.7f}, {}, 1000},   {{}, {std::numeric_limits<float>::quiet_NaN()}, 1},
    };
    Host host;
    const auto u = unitValues(64);
    for (auto& c : cases) {
        // a signal at the inlet plays no part
        const auto y = bothLayouts("random~", c.args, {constant(123.0f)}, 1, [&](Object& o) {
            for (float f : c.messages) o.send("range", {f});
        });
        ASSERT_EQ(y.size(), 1u);
        for (int i = 0; i < 64; i++) EXPECT_EQ(y[0][i], u[i] * c.range) << i;
    }
    EXPECT_EQ(host.console().size(), 2u * std::size(cases));  // a credit at each creation
}

TEST(Random, LargestDrawsGiveTheRangeItself) {
    EXPECT_EQ(static_cast<float>(2147483647) * 4.656612873077393e-10f, 1.0f);
    Host host;
    Object o("random~");
    o.sendFloat(5.0f);  // the float method sets the range too
    Random_seed(7);
    const auto y = o.run1(8);
    for (float v : y) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 5.0f);
    }
    EXPECT_EQ(y[0], unitValues(1)[0] * 5.0f);
}
