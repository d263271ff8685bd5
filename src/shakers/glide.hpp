// A resonator's coefficient while its centre glides: a1 = -2R cos w for the
// angle w of a centre that moves by a small factor every sample, the very
// float Resonator_coefficient gives, without a cosine per sample.
//
// The glide keeps cos w and sin w and turns them by the step d between one
// angle and the next (cos d and sin d from their series, d being tiny). The
// turned cosine is not the library's cosine to the last bit, but it lies
// within a known bound of it, and the float a1 is the float both round to
// whenever the whole interval around the turned value rounds to one float;
// where it does not (a few times in ten thousand) the cosine is computed in
// full, and the glide starts again from it.
//
// The bound. Each turn (six products and sums, the series of cos d to d^4
// and of sin d to d^3, whose next terms lie below 2^-56 for |d| <= 2^-10)
// adds at most 8 ulps of 1 and the series' remainders, below 2^-49.9, and
// multiplies the error it inherits by at most |cos d| + |sin d| <= 1 +
// 2^-10. After at most kGlideTurns = 1024 turns from exact values (the
// library's cosine and sine lie within 2 ulps, 2^-52, of the true ones) the
// turned cosine lies within e (2^-52 + 1024 * 2^-49.9) < 2^-38.4 of the true
// one, and within 2^-38 of the library's. Times |-2R| <= 2 and rounded, the
// two products differ by less than 2^-36.9; kGlideMargin = 2^-36 covers that
// and the rounding of the interval's ends (below 2^-52).
#pragma once

#include <cmath>

#include "frame/math.hpp"
#include "shakers/engine.hpp"

constexpr int kGlideTurns = 1024;
constexpr double kGlideMargin = 0x1p-36;
constexpr double kGlideLargestStep = 0x1p-10;

struct CoefficientGlide {
    double w;      // the angle the glide stands at
    double c, s;   // cos w and sin w, within the bound above
    int turns;     // since c and s were computed in full; kGlideTurns: start afresh
};

inline void CoefficientGlide_clear(CoefficientGlide* g) { *g = {0.0, 1.0, 0.0, kGlideTurns}; }

// a1 = float(cos(w) * minusTwoR), |minusTwoR| <= 2, for w from centre f as
// Resonator_coefficient forms it.
inline float CoefficientGlide_next(CoefficientGlide* g, float f, float sampleRate, double minusTwoR) {
    const double w = static_cast<double>(f) * 6.283185307 / static_cast<double>(sampleRate);
    // a step of at most half the angle it starts from leads to one within a
    // factor 2 of it (both positive), and the difference is exact; NaN and
    // the infinities fail the tests and go the full way
    const double d = w - g->w, size = std::fabs(d);
    if (g->turns < kGlideTurns && size <= kGlideLargestStep && size + size <= g->w) {
        const double d2 = d * d;
        const double cosD = 1.0 - d2 * (0.5 - d2 * (1.0 / 24.0));
        const double sinD = d - d * (d2 * (1.0 / 6.0));
        const double c = g->c * cosD - g->s * sinD;
        const double s = g->s * cosD + g->c * sinD;
        *g = {w, c, s, g->turns + 1};
        const double p = c * minusTwoR;
        const float low = static_cast<float>(p - kGlideMargin), high = static_cast<float>(p + kGlideMargin);
        if (low == high) return low;
    }
    const double c = quavelet::math::cos(w);
    *g = {w, c, quavelet::math::sin(w), 0};
    return static_cast<float>(c * minusTwoR);
}
