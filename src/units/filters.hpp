// Basic filters: one-pole lowpass, one-zero, DC blocker, two-pole two-zero.
// They allocate nothing and never fail.
#pragma once

// ---------------------------------------------------------------- OnePole
// y = sgain * x + pole * y[n-1]; sgain keeps the peak gain at `gain`.
struct OnePole {
    float poleCoeff;
    float gain;
    float sgain;       // scaled input gain, derived from the two above
    float prevOutput;
    float lastOutput;
};

inline void OnePole_init(OnePole* p) {
    p->poleCoeff = 0.9f;
    p->gain = 1.0f;
    p->sgain = 0.1f;
    p->prevOutput = 0.0f;
    p->lastOutput = 0.0f;
}

inline float OnePole_tick(OnePole* p, float x) {
    const float y = p->sgain * x + p->poleCoeff * p->prevOutput;
    p->prevOutput = y;
    p->lastOutput = y;
    return y;
}

inline void OnePole_clear(OnePole* p) {
    p->prevOutput = 0.0f;
    p->lastOutput = 0.0f;
}

void OnePole_setPole(OnePole* p, float pole);
void OnePole_setGain(OnePole* p, float gain);

// The loss pole of the blown and bowed loops at a sample rate: base - 2205 / sr,
// in double, rounded. Below 2205 / (base + 1) Hz (1297 Hz for base 0.7, 1378 Hz
// for 0.6: downsampled subpatches run there) the formula leaves the unit
// circle and the loop grows without bound; a pole at -1 or beyond is held at
// the float nearest -1 inside the circle. A pole inside is kept exactly.
inline float OnePole_lossPole(double base, float sampleRate) {
    constexpr float kInsideMinusOne = -0x1.fffffep-1f;  // -0.99999994
    const float pole = static_cast<float>(-2205.0 / static_cast<double>(sampleRate) + base);
    return pole > -1.0f ? pole : kInsideMinusOne;
}

// ---------------------------------------------------------------- OneZero
// y = zero * (sgain * x[n-1]) + sgain * x; initially the two-point average.
struct OneZero {
    float zeroCoeff;
    float gain;
    float sgain;       // scaled input gain
    float prevInput;   // previous scaled input
    float lastOutput;
};

inline void OneZero_init(OneZero* p) {
    p->zeroCoeff = 1.0f;
    p->gain = 1.0f;
    p->sgain = 0.5f;
    p->prevInput = 0.0f;
    p->lastOutput = 0.0f;
}

inline float OneZero_tick(OneZero* p, float x) {
    const float t = p->sgain * x;
    const float y = p->zeroCoeff * p->prevInput + t;
    p->prevInput = t;
    p->lastOutput = y;
    return y;
}

void OneZero_setGain(OneZero* p, float gain);
void OneZero_setCoeff(OneZero* p, float zero);

// ---------------------------------------------------------------- DCBlock
// y = x - x[n-1] + 0.99 y[n-1]. No init: the owner's cleared record is the
// initial state.
struct DCBlock {
    float prevOutput;
    float prevInput;
    float lastOutput;
};

inline float DCBlock_tick(DCBlock* p, float x) {
    const float d = x - p->prevInput;
    const float y = static_cast<float>(0.99 * static_cast<double>(p->prevOutput) + static_cast<double>(d));
    p->prevOutput = y;
    p->prevInput = x;
    p->lastOutput = y;
    return y;
}

// ---------------------------------------------------------------- BiQuad
// Two poles, two zeros. The pole coefficients are added, so a resonance of
// radius r at angle t is poleCoeffs = {2 r cos t, -r^2}.
struct BiQuad {
    float poleCoeffs[2];  // [0] weighs the state one sample old, [1] two samples old
    float zeroCoeffs[2];
    float states[2];      // [0] the most recent
    float lastOutput;
    float gain;           // applied to the input
};

inline void BiQuad_init(BiQuad* p) {
    p->poleCoeffs[0] = p->poleCoeffs[1] = 0.0f;
    p->zeroCoeffs[0] = p->zeroCoeffs[1] = 0.0f;
    p->states[0] = p->states[1] = 0.0f;
    p->lastOutput = 0.0f;
    p->gain = 1.0f;
}

inline float BiQuad_tick(BiQuad* p, float x) {
    const float w = ((p->gain * x) + p->poleCoeffs[0] * p->states[0]) + p->poleCoeffs[1] * p->states[1];
    const float y = (w + p->zeroCoeffs[0] * p->states[0]) + p->zeroCoeffs[1] * p->states[1];
    p->lastOutput = y;
    p->states[1] = p->states[0];
    p->states[0] = w;
    return y;
}

inline void BiQuad_clear(BiQuad* p) {
    p->states[0] = p->states[1] = 0.0f;
    p->lastOutput = 0.0f;
}

inline void BiQuad_setPoleCoeffs(BiQuad* p, const float coeffs[2]) {
    p->poleCoeffs[0] = coeffs[0];
    p->poleCoeffs[1] = coeffs[1];
}

inline void BiQuad_setZeroCoeffs(BiQuad* p, const float coeffs[2]) {
    p->zeroCoeffs[0] = coeffs[0];
    p->zeroCoeffs[1] = coeffs[1];
}

inline void BiQuad_setGain(BiQuad* p, float gain) { p->gain = gain; }

// Zeros at DC and at the Nyquist frequency.
inline void BiQuad_setEqualGainZeroes(BiQuad* p) {
    p->zeroCoeffs[0] = 0.0f;
    p->zeroCoeffs[1] = -1.0f;
}

// Poles at radius `reson` and frequency `freq` (Hz); a sample rate of 0 or
// below is taken as 44100. Zeros and gain stay.
void BiQuad_setFreqAndReson(BiQuad* p, float freq, float reson, float sampleRate);
