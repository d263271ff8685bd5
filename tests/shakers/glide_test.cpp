#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "shakers/glide.hpp"

// A gliding resonator's coefficient: the very floats of the full cosine,
// over glides longer than the turns between restarts, at several rates,
// through retunings and values no glide can turn.

namespace {

struct GlideRun {
    int mismatches = 0, fullWay = 0, steps = 0;
    double worstDrift = 0;  // of the turned cosine from the library's
};

// A centre gliding as a water drop's does, `steps` samples from `start`.
void glide(GlideRun& run, CoefficientGlide& g, float start, float sr, int steps) {
    float f = start;
    for (int i = 0; i < steps; i++) {
        f = static_cast<float>(static_cast<double>(f) * 1.0001);
        const float a1 = CoefficientGlide_next(&g, f, sr, -1.997);
        const float full = Resonator_coefficient(f, sr, -1.997);
        run.mismatches += !(a1 == full || (std::isnan(a1) && std::isnan(full)));
        run.fullWay += g.turns == 0;
        run.steps++;
        if (g.turns > 0) run.worstDrift = std::fmax(run.worstDrift, std::fabs(g.c - quavelet::math::cos(g.w)));
    }
}

}  // namespace

TEST(CoefficientGlide, GivesTheFullCosinesFloatsOverLongGlides) {
    GlideRun run;
    for (float sr : {8000.0f, 44100.0f, 48000.0f, 96000.0f})
        for (float start : {20.0f, 300.0f, 500.0f, 1234.5f, 3000.0f, 0.3f * sr, 0.45f * sr, 0.6f * sr}) {
            CoefficientGlide g;
            CoefficientGlide_clear(&g);
            glide(run, g, start, sr, 5000);
        }
    EXPECT_EQ(run.mismatches, 0);
    // the turned cosine stays far inside the bound the check allows for
    EXPECT_LT(run.worstDrift, 0x1p-44);
    // the full way is the exception: restarts and the rare close call
    EXPECT_LT(run.fullWay, run.steps / 200);
}

// Retunings, a centre that is no longer finite, a negative or zero one: each
// is computed the full way, and the glide after it is exact again.
TEST(CoefficientGlide, RetuningsAndHostileCentresTakeTheFullWay) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    CoefficientGlide g;
    CoefficientGlide_clear(&g);
    GlideRun run;
    for (float jump : {700.0f, 701.0f, inf, -inf, std::nanf(""), -500.0f, 0.0f, 1e30f, 9000.0f, 450.0f}) {
        const float a1 = CoefficientGlide_next(&g, jump, 44100.0f, -1.997);
        const float full = Resonator_coefficient(jump, 44100.0f, -1.997);
        EXPECT_TRUE(a1 == full || (std::isnan(a1) && std::isnan(full))) << jump;
        glide(run, g, jump, 44100.0f, 300);
    }
    EXPECT_EQ(run.mismatches, 0);
}
