#include "frame/host.hpp"
#include "frame/multichannel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

using quavelet::clampFloat;
using quavelet::truncateClamped;
using quavelet::truncateTo;

TEST(TruncateTo, DefinedForEveryFloat) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        double in;
        int32_t i32;
        int64_t i64;
    };
    // Out-of-range input saturates for each width separately: 2147483648.0 is one past INT32_MAX,
    // so it sticks there at 32 bits but passes unchanged at 64. NaN gives 0.
    const Case cases[] = {
        {0.0, 0, 0},
        {2.9, 2, 2},
        {-2.9, -2, -2},
        {nan, 0, 0},
        {inf, INT32_MAX, INT64_MAX},
        {-inf, INT32_MIN, INT64_MIN},
        {2147483648.0, INT32_MAX, 2147483648LL},
        {2147483647.5, INT32_MAX, 2147483647LL},
        {-2147483649.0, INT32_MIN, -2147483649LL},
        {1e30, INT32_MAX, INT64_MAX},
        {-1e30, INT32_MIN, INT64_MIN},
        {1e-45, 0, 0},
        {9223372036854775808.0, INT32_MAX, INT64_MAX},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(truncateTo<int32_t>(c.in), c.i32) << c.in;
        EXPECT_EQ(truncateTo<int64_t>(c.in), c.i64) << c.in;
    }
    EXPECT_EQ(truncateTo<unsigned>(-5.0), 0u);
    EXPECT_EQ(truncateTo<unsigned>(5e9), std::numeric_limits<unsigned>::max());
}

TEST(TruncateClamped, LimitsAfterTruncating) {
    EXPECT_EQ(truncateClamped<int>(11.99, 0, 11), 11);
    EXPECT_EQ(truncateClamped<int>(12.0, 0, 11), 11);
    EXPECT_EQ(truncateClamped<int>(-0.5, 0, 11), 0);
    // NaN truncates to 0, which then rises to the lower limit; a limit of 3 tells this apart from
    // a plain 0.
    EXPECT_EQ(truncateClamped<int>(std::numeric_limits<double>::quiet_NaN(), 3, 11), 3);
    EXPECT_EQ(truncateClamped<int>(-std::numeric_limits<double>::infinity(), 3, 11), 3);
}

TEST(ClampFloat, NaNGoesToLowerLimit) {
    EXPECT_EQ(clampFloat(0.5f, 0.0f, 1.0f), 0.5f);
    EXPECT_EQ(clampFloat(2.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(clampFloat(-2.0f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(clampFloat(std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f), 0.0f);
}

// Multichannel signals are used only where the running host has both: a
// version from 0.54 on and the function that gives an output its channels.
// A pd64 value enters as the float nearest to it; beyond float's range, as
// the infinity of its sign, never as the largest float.
TEST(Single, NearestFloatOrTheInfinityOfItsSign) {
    constexpr float inf = std::numeric_limits<float>::infinity(), largest = std::numeric_limits<float>::max();
    const struct {
        double in;
        float out;
    } cases[] = {{0.1, 0.1f}, {-1234.5678, -1234.5678f}, {double(largest), largest}, {1e39, inf}, {-1e300, -inf},
                 {std::numeric_limits<double>::infinity(), inf}};
    for (const auto& c : cases) EXPECT_EQ(quavelet::single(c.in), c.out) << c.in;
    EXPECT_TRUE(std::isnan(quavelet::single(std::numeric_limits<double>::quiet_NaN())));
}

// Multichannel signals are used only where the running host has both: a
// version from 0.54 on and the function that gives an output its channels.
TEST(HostChannels, NeedTheVersionAndTheFunction) {
    // The unary plus turns the lambda into a plain function pointer. Its body stays empty because
    // only null or non-null matters here.
    const auto setMultiOut = +[](t_signal**, int) {};
    struct Case {
        int major, minor;
        bool function, multichannel;
    };
    // Version 1.0 catches a comparison of the minor number alone, since 0 is below 54.
    const Case cases[] = {
        {0, 53, true, false}, {0, 53, false, false}, {0, 54, false, false},
        {0, 54, true, true},  {0, 55, true, true},   {1, 0, true, true},
    };
    for (const auto& c : cases) {
        const auto h = quavelet::hostChannelsFor(c.major, c.minor, c.function ? setMultiOut : nullptr);
        EXPECT_EQ(h.multichannel, c.multichannel) << c.major << "." << c.minor << " " << c.function;
        // The pointer must be dropped too when the version is too old, as for 0.53 with the
        // function present.
        EXPECT_EQ(h.setMultiOut != nullptr, c.multichannel);
    }
}

// The in-process host stands in for 0.55, or 0.53 when told so: the library
// finds which, and the descriptor's channel count only where there is one.
TEST(HostChannels, FoundInTheRunningHost) {
    const char* v = std::getenv("QUAVELET_TESTHOST_PD");
    // getenv gives null for an unset variable, so v is tested before a string is built from it.
    const bool old = v && std::string(v) == "0.53";
    EXPECT_EQ(quavelet::hostChannels().multichannel, !old);
    EXPECT_EQ(quavelet::multichannelClassFlag(), old ? 0 : 0x10);
}
