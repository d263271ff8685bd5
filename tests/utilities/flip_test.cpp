// flip~ in the in-process host.
#include <gtest/gtest.h>

#include <cmath>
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

TEST(Flip, CreationArgumentAndLeftFloatsChangeNothing) {
    Host host;
    std::vector<float> ramp;
    for (int i = 0; i < 64; i++) ramp.push_back(static_cast<float>(i - 32) / 10.0f);
    const auto plain = bothLayouts("flip~", {}, {ramp, constant(1)}, 1);
    const auto withArgument = bothLayouts("flip~", {0.25f}, {ramp, constant(1)}, 1, [](Object& o) { o.sendFloat(9); });
    EXPECT_EQ(plain, withArgument);
    // a float at the right inlet is the threshold's constant
    Object o("flip~");
    o.setInput(0, constant(1.5f));
    o.sendFloat(1.0f, 1);
    EXPECT_EQ(o.run1(1), constant(0.5f));
}
