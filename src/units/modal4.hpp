// Modal4: four resonant modes excited by a recorded strike. The strike
// sample, scaled by an envelope and low-passed by a filter that opens with
// the strike amplitude, drives four two-pole resonators tuned to a base
// frequency times a ratio each; their sum, mixed with some of the strike
// itself and shaped by an optional sine vibrato, is the output.
//
// The owner loads the strike player (HeaderSnd_alloc, one-shot) after
// Modal4_init and frees both players when it is done. A voice whose strike
// player has no table plays nothing and stays silent.
#pragma once

#include <cstdint>

#include "units/excitation.hpp"
#include "units/filters.hpp"
#include "units/players.hpp"
#include "units/recovery.hpp"

struct Modal4 {
    Envelope envelope;       // amplitude of the strike excitation
    HeaderSnd strikePlayer;  // the owner's strike table, played once per strike
    BiQuad filters[4];       // one resonator per mode
    OnePole strikeFilter;    // its pole follows the strike amplitude
    HeaderSnd vibrato;       // looping sine for amplitude vibrato
    float sampleRate;
    float lastOutput;
    float vibratoGain;  // 0 switches the vibrato off (and freezes its phase)
    float masterGain;   // on the filtered strike, before the resonators
    float directGain;   // share of the unresonated strike in the output
    float baseFrequency;
    float ratios[4];      // a negative ratio -h is a fixed frequency of h Hz
    float resonances[4];  // pole radii
};

// Sets every field and loads the vibrato player with the sine table.
void Modal4_init(Modal4* v, float sampleRate);
// Mode i (0..3): stores the ratio folded below half the sample rate and the
// resonance; the filter itself is tuned from the ratio as given.
void Modal4_setRatioAndReson(Modal4* v, int i, float ratio, float reson);
inline void Modal4_setFiltGain(Modal4* v, int i, float gain) { BiQuad_setGain(&v->filters[i], gain); }
inline void Modal4_setMasterGain(Modal4* v, float gain) { v->masterGain = gain; }
inline void Modal4_setDirectGain(Modal4* v, float gain) { v->directGain = gain; }
// Sets the base frequency, refolds the stored ratios and retunes every mode.
void Modal4_setFreq(Modal4* v, float freq);
void Modal4_strike(Modal4* v, float amplitude);
// Retunes every mode with its resonance times `damping`; the stored
// resonances stay, so the next strike rings fully again.
void Modal4_damp(Modal4* v, float damping);
void Modal4_noteOn(Modal4* v, float freq, float amplitude);
void Modal4_noteOff(Modal4* v, float amplitude);
void Modal4_clear(Modal4* v);

inline float Modal4_tick(Modal4* v) {
    HeaderSnd_informTick(&v->strikePlayer);
    const float w = v->strikePlayer.lastOutput;
    const float e = Envelope_tick(&v->envelope);
    const float t = v->masterGain * OnePole_tick(&v->strikeFilter, e * w);
    // one resonator after the other, summed in that order
    const float out0 = BiQuad_tick(&v->filters[0], t);
    const float out1 = BiQuad_tick(&v->filters[1], t);
    const float out2 = BiQuad_tick(&v->filters[2], t);
    const float out3 = BiQuad_tick(&v->filters[3], t);
    const float s = ((out0 + out1) + out2) + out3;
    float o = (s - s * v->directGain) + t * v->directGain;
    if (v->vibratoGain != 0.0f) {
        HeaderSnd_informTick(&v->vibrato);
        o = o * (v->vibrato.lastOutput * v->vibratoGain + 1.0f);
    }
    v->lastOutput = o + o;
    return v->lastOutput;
}

// End-of-block recovery (see units/recovery.hpp): states that are no longer
// finite go back to rest; tuning and gains are settings and stay.
inline void Modal4_recover(Modal4* v) {
    Envelope_recover(&v->envelope);
    HeaderSnd_recover(&v->strikePlayer);
    HeaderSnd_recover(&v->vibrato);
    for (BiQuad& f : v->filters) BiQuad_recover(&f);
    OnePole_recover(&v->strikeFilter);
    quavelet::settle(v->lastOutput);
}
