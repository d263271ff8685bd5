// Excitation sources and memoryless nonlinearities: white noise, the linear
// ramp envelope, the bow friction curve, the reed and jet curves and the
// brass lip valve.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "frame/numbers.hpp"
#include "frame/math.hpp"
#include "units/random.hpp"

// ---------------------------------------------------------------- Noise
// White noise in [-1, 1) from the shared random source; no state of its own.
inline float Noise_tick() {
    const float centred = static_cast<float>(Random_draw15() - 16384);
    return static_cast<float>(static_cast<double>(centred) * 6.103516e-05);
}

// ---------------------------------------------------------------- BowTabl
// Bow friction: 1.0 while |v| <= 0.25, then (|v| + 0.75)^-4.
struct BowTabl {
    float offset;
    float slope;
    float lastOutput;
};

inline void BowTabl_init(BowTabl* p) {
    p->offset = 0.0f;
    p->slope = 0.1f;
}

namespace quavelet::detail {
// base^-4 computed in double and rounded to float: the float that rounding
// quavelet::math::pow(base, -4.0) gives, at a fraction of its cost, for the bases the
// bow table meets (0.75 and up). 1 / (b^2)^2 is within a few units in the
// last place of double of the true power, as is pow; the two round to the
// same float unless a rounding boundary of float lies close to them, and
// there (about once in two million) pow decides. Bases up to 1 give 1 (the
// table limits what is above 1 to 1): chosen without a branch, since a bow
// that alternates between sticking and slipping would make it one the
// processor mispredicts.
inline float bowPower(float base) {
    if (!(base >= 0.5f && base < 1048576.0f)) return static_cast<float>(quavelet::math::pow(static_cast<double>(base), -4.0));
    const double b = static_cast<double>(base);
    const double b2 = b * b;
    const double r = 1.0 / (b2 * b2);
    float f = static_cast<float>(r);
    // half the spacing of floats just below f: the nearer boundary on
    // either side is at least this far from f
    const float below = std::bit_cast<float>(std::bit_cast<std::uint32_t>(f) - 1u);
    const double half = (static_cast<double>(f) - static_cast<double>(below)) * 0.5;
    const double off = r - static_cast<double>(f);
    if (!(half - std::fabs(off) > r * 0x1p-46)) f = static_cast<float>(quavelet::math::pow(b, -4.0));
    return quavelet::selectBits(base <= 1.0f, 1.0f, f);
}
}  // namespace quavelet::detail

inline float BowTabl_lookup(BowTabl* p, float x) {
    const float v = (x + p->offset) * p->slope;
    const float base = std::fabs(v) + 0.75f;
    float y = quavelet::detail::bowPower(base);
    if (y > 1.0f) y = 1.0f;
    p->lastOutput = y;
    return y;
}

// ---------------------------------------------------------------- ReedTabl
// Reed reflection: a line through (0, offset), limited to -1 .. 1.
struct ReedTabl {
    float offset;
    float slope;
    float lastOutput;
};

inline void ReedTabl_init(ReedTabl* p) {
    p->offset = 0.6f;
    p->slope = -0.8f;
}

inline float ReedTabl_lookup(ReedTabl* p, float x) {
    float y = x * p->slope + p->offset;
    if (y > 1.0f) y = 1.0f;
    if (y < -1.0f) y = -1.0f;
    p->lastOutput = y;
    return y;
}

// ---------------------------------------------------------------- JetTabl
// Flute jet: the cubic x^3 - x, limited to -1 .. 1. No record.
inline float JetTabl_lookup(float x) {
    const float xx = x * x;
    float y = static_cast<float>((static_cast<double>(xx) - 1.0) * static_cast<double>(x));
    if (y > 1.0f) y = 1.0f;
    if (y < -1.0f) y = -1.0f;
    return y;
}

// ---------------------------------------------------------------- LipFilt
// Brass lips: an all-pole resonance driven by the pressure difference; its
// squared output opens the lips, which pass mouth pressure and reflect the
// bore pressure.
struct LipFilt {
    float poleCoeffs[2];
    float zeroCoeffs[2];  // never set: the section stays all-pole
    float states[2];      // [0] the most recent
    float filterOutput;
    float filterGain;
    float lastOutput;
};

inline void LipFilt_init(LipFilt* p) {
    p->poleCoeffs[0] = p->poleCoeffs[1] = 0.0f;
    p->zeroCoeffs[0] = p->zeroCoeffs[1] = 0.0f;
    p->states[0] = p->states[1] = 0.0f;
    p->filterOutput = 0.0f;
    p->filterGain = 1.0f;
    p->lastOutput = 0.0f;
}

inline float LipFilt_tick(LipFilt* p, float mouth, float bore) {
    const float d = (mouth - bore) * p->filterGain;
    const float w = (d + p->poleCoeffs[0] * p->states[0]) + p->poleCoeffs[1] * p->states[1];
    const float y = (w + p->zeroCoeffs[0] * p->states[0]) + p->zeroCoeffs[1] * p->states[1];
    p->filterOutput = y;
    p->states[1] = p->states[0];
    p->states[0] = w;
    float a = y * y;
    if (a > 1.0f) a = 1.0f;
    const float passed = mouth * a;
    const float out = static_cast<float>(static_cast<double>(passed) +
                                         static_cast<double>(bore) * (1.0 - static_cast<double>(a)));
    p->lastOutput = out;
    return out;
}

inline void LipFilt_clear(LipFilt* p) {
    p->states[0] = p->states[1] = 0.0f;
    p->filterOutput = 0.0f;
    p->lastOutput = 0.0f;
}

// Resonance at freq with radius 0.997; sample rates below 22050 count as 22050.
void LipFilt_setFreq(LipFilt* p, float freq, float sampleRate);

// ---------------------------------------------------------------- Envelope
// A linear ramp from the value to the target, `rate` per tick.
struct Envelope {
    float value;
    float target;
    float rate;         // change per tick, never negative
    std::int32_t state; // 1 while ramping, 0 at rest
};

inline void Envelope_init(Envelope* p) {
    p->value = 0.0f;
    p->target = 0.0f;
    p->rate = 0.001f;
    p->state = 0;
}

inline void Envelope_setTarget(Envelope* p, float t) {
    p->target = t;
    if (p->value != t) p->state = 1;
}

inline void Envelope_keyOn(Envelope* p) { Envelope_setTarget(p, 1.0f); }
inline void Envelope_keyOff(Envelope* p) { Envelope_setTarget(p, 0.0f); }

inline void Envelope_setValue(Envelope* p, float v) {
    p->value = v;
    p->target = v;
    p->state = 0;
}

inline void Envelope_setRate(Envelope* p, float r) { p->rate = r < 0.0f ? -r : r; }

// rate = n / |time|. A time of 0 (or NaN) names no rate; the rate then stays.
void Envelope_setTime(Envelope* p, float time, int n);

namespace quavelet::detail {
// One ramp step, shared by Envelope_tick and Envelope_informTick.
inline void envelopeStep(Envelope* p) {
    if (!p->state) return;
    if (p->target > p->value) {
        p->value += p->rate;
        if (p->value >= p->target) {
            p->value = p->target;
            p->state = 0;
        }
    } else {
        p->value -= p->rate;
        if (p->value <= p->target) {
            p->value = p->target;
            p->state = 0;
        }
    }
}
}  // namespace quavelet::detail

inline float Envelope_tick(Envelope* p) {
    quavelet::detail::envelopeStep(p);
    return p->value;
}

// The same step; returns nonzero while still ramping.
inline int Envelope_informTick(Envelope* p) {
    quavelet::detail::envelopeStep(p);
    return p->state;
}

inline float Envelope_lastOut(const Envelope* p) { return p->value; }
