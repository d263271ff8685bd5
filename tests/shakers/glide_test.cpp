#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "shakers/glide.hpp"

// Coefficients of gliding centres, two at a time in lanes: the very floats
// of Resonator_coefficient (held where a centre stops gliding), for centres
// that glide as a drop's do, across the eighth of the rate where the cosine
// kernel alone stops being the library's cosine, and for centres no kernel
// can take.

namespace {

// Every coefficient against Resonator_coefficient where the centre glides,
// and against the one before it where it does not (-7 before the first);
// odd counts read one centre past the end, as the lanes do.
int mismatches(const std::vector<float>& centres, const std::vector<bool>& glides, float sr) {
    const int n = static_cast<int>(centres.size());
    std::vector<float> f(centres), out(static_cast<std::size_t>(n) + 1, 99.0f);
    f.push_back(f.empty() ? 0.0f : f.back());
    std::vector<std::int32_t> glide(glides.begin(), glides.end());
    int gliding = 0;
    for (std::int32_t g : glide) gliding += g;
    const float last = Resonator_glidingCoefficients(f.data(), glide.data(), n, gliding, sr, -1.997, -7.0f, out.data());
    int wrong = 0;
    float expected = -7.0f;
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); i++) {
        if (glide[i]) expected = Resonator_coefficient(f[i], sr, -1.997);
        const bool same = out[i] == expected || (std::isnan(out[i]) && std::isnan(expected));
        if (!same && wrong == 0)
            ADD_FAILURE() << "centre " << f[i] << " at " << sr << ": " << out[i] << " against " << expected;
        wrong += !same;
    }
    const bool lastSame = last == expected || (std::isnan(last) && std::isnan(expected));
    return wrong + !lastSame;
}

}  // namespace

TEST(GlidingCoefficients, AreTheFullCosinesFloatsOverLongGlides) {
    for (float sr : {8000.0f, 44100.0f, 48000.0f, 96000.0f})
        for (float start : {20.0f, 300.0f, 500.0f, 1234.5f, 3000.0f, 0.1f * sr, 0.3f * sr, 0.45f * sr, 0.6f * sr}) {
            std::vector<float> f;
            for (float c = start; f.size() < 5001; c = static_cast<float>(static_cast<double>(c) * 1.0001))
                f.push_back(c);
            EXPECT_EQ(mismatches(f, std::vector<bool>(f.size(), true), sr), 0) << start;
        }
}

// Centres a few thousand floats either side of an eighth of the rate, where
// w * 2/pi passes 1/2, and the quarter circle's other ends.
TEST(GlidingCoefficients, AreTheFullCosinesFloatsWhereTheKernelStops) {
    for (float sr : {44100.0f, 48000.0f, 22050.0f})
        for (float edge : {sr / 8, -sr / 8, 3 * sr / 8, sr / 2}) {
            std::vector<float> f;
            float c = edge;
            for (int k = 0; k < 3000; k++) c = std::nextafter(c, -std::numeric_limits<float>::infinity());
            for (int k = 0; k < 6001; k++, c = std::nextafter(c, std::numeric_limits<float>::infinity()))
                f.push_back(c);
            EXPECT_EQ(mismatches(f, std::vector<bool>(f.size(), true), sr), 0) << edge;
        }
}

// Centres that are not finite, zero, negative or far beyond the rate, one
// at a time beside an ordinary one in the other lane and at an odd count;
// where a centre does not glide it may be anything, and is held.
TEST(GlidingCoefficients, HostileCentresTakeTheFullWayOnlyWhereWanted) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    for (float hostile : {inf, -inf, std::nanf(""), -500.0f, 0.0f, -0.0f, 1e30f, 9000.0f, 1e-40f}) {
        EXPECT_EQ(mismatches({700.0f, hostile}, {true, true}, 44100.0f), 0) << hostile;
        EXPECT_EQ(mismatches({hostile, 700.0f, hostile}, {true, true, true}, 44100.0f), 0) << hostile;
        EXPECT_EQ(mismatches({hostile, 700.0f, hostile, 800.0f}, {false, true, false, true}, 44100.0f), 0) << hostile;
        EXPECT_EQ(mismatches({hostile, hostile, 700.0f}, {false, false, false}, 44100.0f), 0) << hostile;
    }
}
