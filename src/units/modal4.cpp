// Modal4's tuning, striking and damping (the tick is inline in the header).
#include "units/modal4.hpp"

#include "units/sinewave.hpp"

namespace {

// A ratio halved until the mode sits at or below half the sample rate (the
// field itself, not the 44100 that stands in for a rate of 0 in tuning).
// Fixed frequencies (negative ratios) are never folded. An infinite ratio
// cannot be halved into range: it stays as it is. A finite one always ends,
// at worst at 0 after a few hundred halvings.
float modal4_fold(const Modal4* v, float ratio, float base) {
    const double half = static_cast<double>(v->sampleRate) * 0.5;
    if (ratio < 0.0f) return ratio;
    while (static_cast<double>(ratio * base) > half && ratio != ratio * 0.5f) ratio = ratio * 0.5f;
    return ratio;
}

// Mode i from ratio r and resonance q: poles only; gain, zeros and state stay.
void modal4_tune(Modal4* v, int i, float r, float q) {
    const float freq = r < 0.0f ? -r : r * v->baseFrequency;
    BiQuad_setFreqAndReson(&v->filters[i], freq, q, v->sampleRate);
}

}  // namespace

void Modal4_init(Modal4* v, float sampleRate) {
    v->sampleRate = sampleRate;
    Envelope_init(&v->envelope);
    for (BiQuad& f : v->filters) BiQuad_init(&f);
    OnePole_init(&v->strikeFilter);
    HeaderSnd_alloc(&v->vibrato, sinewave, static_cast<std::int64_t>(quavelet::kSinewaveLength), "looping");
    HeaderSnd_setFreq(&v->vibrato, 6.0f, sampleRate);
    v->vibratoGain = 0.05f;
    v->masterGain = 1.0f;
    v->directGain = 0.0f;
    v->baseFrequency = 440.0f;
    const float ratios[4] = {1.0f, 1.3f, 1.77f, 2.37f};
    for (int i = 0; i < 4; i++) Modal4_setRatioAndReson(v, i, ratios[i], 0.9997f);
    OnePole_clear(&v->strikeFilter);
    for (BiQuad& f : v->filters) {
        BiQuad_setGain(&f, 0.01f);
        BiQuad_setEqualGainZeroes(&f);
        BiQuad_clear(&f);
    }
}

void Modal4_setRatioAndReson(Modal4* v, int i, float ratio, float reson) {
    v->ratios[i] = modal4_fold(v, ratio, v->baseFrequency);
    v->resonances[i] = reson;
    // tuned from the ratio as given: above half the rate it rings aliased
    // until the next strike, damp or frequency change tunes the folded one
    modal4_tune(v, i, ratio, reson);
}

void Modal4_setFreq(Modal4* v, float freq) {
    v->baseFrequency = freq;
    for (int i = 0; i < 4; i++) {
        const float r = v->ratios[i];
        v->ratios[i] = modal4_fold(v, r, freq);
        modal4_tune(v, i, r, v->resonances[i]);
    }
}

void Modal4_strike(Modal4* v, float amplitude) {
    Envelope_setRate(&v->envelope, 1.0f);
    Envelope_setTarget(&v->envelope, amplitude);
    OnePole_setPole(&v->strikeFilter, 1.0f - amplitude);
    Envelope_tick(&v->envelope);
    HeaderSnd_reset(&v->strikePlayer);
    for (int i = 0; i < 4; i++) modal4_tune(v, i, v->ratios[i], v->resonances[i]);
}

void Modal4_damp(Modal4* v, float damping) {
    for (int i = 0; i < 4; i++) modal4_tune(v, i, v->ratios[i], v->resonances[i] * damping);
}

void Modal4_noteOn(Modal4* v, float freq, float amplitude) {
    Modal4_strike(v, amplitude);
    Modal4_setFreq(v, freq);
}

void Modal4_noteOff(Modal4* v, float amplitude) {
    Modal4_damp(v, static_cast<float>(1.0 + static_cast<double>(amplitude) * -0.03));
    Envelope_keyOff(&v->envelope);
}

void Modal4_clear(Modal4* v) {
    OnePole_clear(&v->strikeFilter);
    for (BiQuad& f : v->filters) BiQuad_clear(&f);
}
