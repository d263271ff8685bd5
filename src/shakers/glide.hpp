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
#include <cstdint>

#include "frame/lanes.hpp"
#include "frame/math.hpp"
#include "shakers/engine.hpp"

// The coefficient of each of n samples of a centre that glides where
// glides[i]: out[i] = Resonator_coefficient(f[i], sampleRate, minusTwoR)
// where it glides, and the coefficient before it where it does not (`held`
// before the first); `gliding` is how many of the n glide. Centres and
// whether they glide are read Stride apart (f[i] is f[i * Stride]), in
// pairs: with n odd, f[n] is read (and must be a value) and out[n] written.
// Returns the last coefficient.
template <int Stride = 1>
inline float Resonator_glidingCoefficients(const float* f, const std::int32_t* glides, int n, int gliding,
                                           float sampleRate, double minusTwoR, float held, float* out) {
    using quavelet::lanes::Doubles2;
    using quavelet::lanes::Floats2;
    if (gliding == 0) {
        for (int i = 0; i < n; i++) out[i] = held;
        return held;
    }
    const double rate = sampleRate;
    // the range of v over the run, and v - v summed, a NaN once a centre
    // is not finite
    Doubles2 highest = {-1.0, -1.0}, lowest = {1.0, 1.0}, notFinite = {0.0, 0.0};
    for (int i = 0; i < n; i += 2) {
        const Floats2 centres = {f[i * Stride], f[(i + 1) * Stride]};
        const Doubles2 w = Resonator_angle(__builtin_convertvector(centres, Doubles2), rate);
        const Doubles2 v = w * quavelet::math::detail::twoOverPi;
        highest = v > highest ? v : highest;
        lowest = v < lowest ? v : lowest;
        notFinite += v - v;
        const Floats2 a1 = __builtin_convertvector(quavelet::math::detail::cosKernel(w) * minusTwoR, Floats2);
        out[i] = a1[0];
        out[i + 1] = a1[1];
    }
    // the rare centre past the kernel's range, where it glides, the full way
    const double notFiniteSum = notFinite[0] + notFinite[1];
    if (!(highest[0] <= 0.5 && highest[1] <= 0.5 && lowest[0] >= -0.5 && lowest[1] >= -0.5 && notFiniteSum == 0.0))
        for (int i = 0; i < n; i++) {
            const double v = Resonator_angle(static_cast<double>(f[i * Stride]), rate) * quavelet::math::detail::twoOverPi;
            if (glides[i * Stride] && !(std::fabs(v) <= 0.5))
                out[i] = Resonator_coefficient(f[i * Stride], sampleRate, minusTwoR);
        }
    if (gliding < n)
        for (int i = 0; i < n; i++) {
            if (glides[i * Stride]) held = out[i];
            out[i] = held;
        }
    return out[n - 1];
}
