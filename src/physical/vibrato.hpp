// The built-in sine vibrato of the blown and bowed instruments: one cycle of
// a sine in 1024 points, read with linear interpolation at a phase that
// advances by a per-sample increment and wraps from the last point to the
// first. The owner keeps the record in its object record, fills it at
// creation, sets the increment once per block and steps it per sample.
#pragma once

#include <array>
#include <cmath>

#include "frame/host.hpp"
#include "frame/math.hpp"

inline constexpr int kVibratoSize = 1024;

struct Vibrato {
    std::array<float, kVibratoSize> table;
    float increment;  // table positions per sample
    float phase;      // 0 <= phase < 1024
};

// Fills the table (in double, each point rounded to float) and starts the
// phase at 0.
inline void Vibrato_init(Vibrato* v) {
    for (int i = 0; i < kVibratoSize; i++)
        v->table[i] = static_cast<float>(quavelet::math::sin(static_cast<double>(i) * 6.283185307 * 0.0009765625));
    v->increment = 0;
    v->phase = 0;
}

// Increment for a vibrato frequency in Hz, given the sample period.
inline void Vibrato_setFreq(Vibrato* v, float freq, float samplePeriod) {
    v->increment = freq * (samplePeriod * 1024.0f);
}

// Wraps a phase into 0..1024. fmod gives exactly what subtracting (or adding)
// 1024 one period at a time gives, without looping for ever on a huge
// increment. A phase that is no longer finite (an infinite or NaN increment)
// starts again at 0 rather than stay NaN for good.
inline float Vibrato_wrap(float phase) {
    if (phase >= 1024.0f) phase = std::fmod(phase, 1024.0f);
    if (phase < 0.0f) {
        phase = std::fmod(phase, 1024.0f);
        phase = phase < 0.0f ? phase + 1024.0f : 0.0f;
    }
    if (!std::isfinite(phase)) phase = 0.0f;
    return phase;
}

// The table read at a phase; the point after the last is the first. A
// negative phase just below 0 can round to exactly 1024 when wrapped: the
// point index stays at 1023, whose neighbour is table[0].
inline float Vibrato_read(const Vibrato* v, float phase) {
    const int j = quavelet::truncateClamped<int>(phase, 0, kVibratoSize - 1);
    const float a = phase - static_cast<float>(j);
    const float t0 = v->table[j];
    const float t1 = v->table[j == kVibratoSize - 1 ? 0 : j + 1];
    return t0 + (t1 - t0) * a;
}

// One sample: advances the phase (the caller's local copy) and reads.
inline float Vibrato_tick(const Vibrato* v, float& phase) {
    phase = Vibrato_wrap(phase + v->increment);
    return Vibrato_read(v, phase);
}
