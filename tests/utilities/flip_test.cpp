// flip~ in the in-process host.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "utilities/support.hpp"

using namespace testhost;
using utilities_test::bothLayouts;
using utilities_test::constant;

TEST(Flip, Shape) {
    Host host;
    Object o("flip~", {3.0f});
    EXPECT_EQ(o.signalInlets(), 2);
    EXPECT_EQ(o.signalOutlets(), 1);
    EXPECT_EQ(host.console().size(), 1u);
}

TEST(Flip, ReflectsOnceAtTheThreshold) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float in, threshold, out;
    } cases[] = {
        {0.5f, 1, 0.5f},  {1, 1, 1},        {1.25f, 1, 0.75f}, {-1.25f, 1, -0.75f},
        {3.5f, 1, -1.5f}, {-3.5f, 1, 1.5f}, {1.25f, -1, 0.75f}, {0.3f, 0, -0.3f},
        {-0.3f, 0, 0.3f}, {0.7f, nan, 0.7f},
        // the negative side is computed in double: one rounding, not two
        {-1.3f, 0.1f, static_cast<float>((static_cast<double>(1.3f) - static_cast<double>(0.1f)) -
                                          static_cast<double>(0.1f))},
        {1.3f, 0.1f, (0.1f - 1.3f) + 0.1f},
    };
    Host host;
    for (auto& c : cases) {
        const auto y = bothLayouts("flip~", {}, {constant(c.in), constant(c.threshold)}, 1);
        EXPECT_EQ(y.at(0).at(0), c.out) << c.in << " at " << c.threshold;
    }
    EXPECT_TRUE(std::isnan(bothLayouts("flip~", {}, {constant(nan), constant(1)}, 1).at(0).at(0)));
}

// The definition, sample by sample, as the host runs it: subnormal floats
// count as zero in arithmetic and comparisons and come out of it as zero; a
// sample passed on unchanged keeps its bits.
float definition(float a, float threshold) {
    auto daz = [](float v) { return std::fpclassify(v) == FP_SUBNORMAL ? std::copysign(0.0f, v) : v; };
    const float x = daz(a);
    const float b = std::fabs(daz(threshold));
    if (!(std::fabs(x) > b)) return a;
    if (x >= 0.0f) return daz((b - x) + b);
    return daz(static_cast<float>((static_cast<double>(std::fabs(x)) - static_cast<double>(b)) +
                                  (0.0 - static_cast<double>(b))));
}

// Pairs of floats of every exponent and sign, NaN and the infinities, in both
// layouts, bit for bit.
TEST(Flip, EqualsTheDefinitionForEveryKindOfFloat) {
    std::vector<float> in, threshold;
    std::uint32_t bits = 12345;
    for (int i = 0; i < 64 * 512; i++) {
        bits = bits * 1664525u + 1013904223u;
        in.push_back(std::bit_cast<float>(bits));
        bits = bits * 1664525u + 1013904223u;
        // thresholds mostly of ordinary size, so that reflections happen
        threshold.push_back(i % 4 ? std::ldexp(static_cast<float>(bits >> 8) / 16777216.0f, i % 40 - 20)
                                  : std::bit_cast<float>(bits));
    }
    const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    for (float a : specials)
        for (float t : specials) in.push_back(a), threshold.push_back(t);
    Host host;
    const auto y = bothLayouts("flip~", {}, {in, threshold}, static_cast<int>(in.size() / 64)).at(0);
    for (size_t i = 0; i < in.size(); i++)
        ASSERT_EQ(std::bit_cast<std::uint32_t>(y[i]), std::bit_cast<std::uint32_t>(definition(in[i], threshold[i])))
            << in[i] << " at " << threshold[i];
}

TEST(Flip, CreationArgumentAndLeftFloatsChangeNothing) {
    Host host;
    std::vector<float> ramp;
    for (int i = 0; i < 64; i++) ramp.push_back(static_cast<float>(i - 32) / 10.0f);
    const auto plain = bothLayouts("flip~", {}, {ramp, constant(1)}, 1);
    const auto withArgument = bothLayouts("flip~", {0.25f}, {ramp, constant(1)}, 1, [](Object& o) { o.sendFloat(9); });
    EXPECT_EQ(plain, withArgument);
    // and takes a left float without a word
    Object quiet("flip~");
    host.clearConsole();
    quiet.sendFloat(9);
    EXPECT_TRUE(host.console().empty()) << host.consoleText()[0];
    // a float at the right inlet is the threshold's constant
    Object o("flip~");
    o.setInput(0, constant(1.5f));
    o.sendFloat(1.0f, 1);
    EXPECT_EQ(o.run1(1), constant(0.5f));
}
