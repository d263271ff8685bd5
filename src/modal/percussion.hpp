// The modal percussion objects (marimba~, vibraphone~, agogo~): one modal
// voice struck with a recorded strike, six stored controls that the perform
// routine applies when they change, and a table of constants per instrument.
// The three classes share all of this code; each class's unit holds its
// constants, its class pointer, its constructor and its setup.
#pragma once

#include <cstdint>

#include "frame/host.hpp"
#include "frame/math.hpp"
#include "units/units.hpp"

namespace quavelet::modal {

// One mode gain from the strike angle t: coefficient x sin(multiplier x t + offset).
struct PositionGain {
    double coefficient, multiplier, offset;
};

struct Instrument {
    const char* name;      // class name
    const char* creation;  // posted at creation
    const float* strikeTable;
    std::int64_t strikeLength;
    float strikeRate;  // at creation
    float ratios[4];
    float resonances[4];
    float gains[4];  // at creation
    float masterGain;
    float directGain;
    // From the stick hardness h, each in double: the strike player's rate and
    // the voice's master gain.
    double (*rateFromHardness)(double h);
    double (*masterFromHardness)(double h);
    PositionGain positionGains[3];  // modes 0 to 2; mode 3 keeps its creation gain
    bool multiStrike;  // now and then a second strike follows the first
    // The loudest a mode rings in ordinary playing, with a wide margin: a
    // mode that would ring louder brings the voice back to rest.
    float modeRest;
};

struct t_modal {
    t_object x_obj;
    float x_hardness;
    float x_position;   // along the bar, 0 to 1
    float x_amplitude;  // every change strikes
    float x_vibratoFreq;
    float x_vibratoGain;
    float x_freq;
    float x_appliedFreq;
    float x_appliedHardness;
    float x_appliedPosition;
    float x_appliedAmplitude;
    Modal4 x_voice;
    std::int32_t x_multiStrikes;  // extra strikes still to play
    float x_sr;
    const Instrument* x_instrument;
};

// A new object of class `c` playing `instrument`.
void* modal_new(t_class* c, const Instrument& instrument);
// Registers the class named by `instrument` with every method but the constructor.
t_class* modal_setup(const Instrument& instrument, void* (*constructor)());

}  // namespace quavelet::modal
