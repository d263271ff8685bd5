// Resonator coefficients for a run of centres that glide (wuter~'s drops):
// a1 = -2R cos w for each, the very float Resonator_coefficient gives, two
// centres at a time in vector lanes.
//
// An angle w whose w * 2/pi rounds to at most 1/2 in size is its own
// reduced angle (quadrant 0), and the library's cosine of it is its cosine
// kernel alone: here that kernel runs lane by lane, the same operations in
// the same order. A lane outside that range (a centre above an eighth of
// the rate, or one that is not finite) takes the full cosine. Centres,
// rate and constant are rounded as Resonator_coefficient rounds them.
#pragma once

#include <cmath>

#include "frame/lanes.hpp"
#include "frame/math.hpp"
#include "shakers/engine.hpp"

// out[i] = Resonator_coefficient(f[i], sampleRate, minusTwoR) for every i
// < n where wanted[i]; elsewhere out[i] is of no use. Both run in pairs:
// with n odd, f[n] is read (and must be a value) and out[n] written.
inline void Resonator_coefficients(const float* f, const bool* wanted, int n, float sampleRate, double minusTwoR,
                                   float* out) {
    using quavelet::lanes::Doubles2;
    using quavelet::lanes::Floats2;
    const double rate = sampleRate;
    for (int i = 0; i < n; i += 2) {
        const Doubles2 w = __builtin_convertvector((Floats2{f[i], f[i + 1]}), Doubles2) * 6.283185307 / rate;
        const Doubles2 v = w * quavelet::math::detail::twoOverPi;
        const auto kernelAlone = (v <= 0.5) & (v >= -0.5);  // false for NaN
        const Floats2 a1 = __builtin_convertvector(quavelet::math::detail::cosKernel(w) * minusTwoR, Floats2);
        out[i] = a1[0];
        out[i + 1] = a1[1];
        if (kernelAlone[0] && kernelAlone[1]) continue;
        for (int k = i; k < i + 2 && k < n; k++)
            if (wanted[k]) out[k] = Resonator_coefficient(f[k], sampleRate, minusTwoR);
    }
}
