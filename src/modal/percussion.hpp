// The modal percussion objects (marimba~, vibraphone~, agogo~): one modal
// voice struck with a recorded strike, six stored controls that the perform
// routine applies when they change, and a table of constants per instrument.
// The three classes share all of this code; each class's unit holds its
// constants, its class pointer, its constructor and its setup.
#pragma once

#include <cstdint>

#include "frame/host.hpp"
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
};

struct t_modal {
    t_object x_obj;
    t_float x_hardness;
    t_float x_position;   // along the bar, 0 to 1
    t_float x_amplitude;  // every change strikes
    t_float x_vibratoFreq;
    t_float x_vibratoGain;
    t_float x_freq;
    t_float x_appliedFreq;
    t_float x_appliedHardness;
    t_float x_appliedPosition;
    t_float x_appliedAmplitude;
    Modal4 x_voice;
    std::int32_t x_multiStrikes;  // extra strikes still to play
    t_float x_sr;
    const Instrument* x_instrument;
};

// A new object of class `c` playing `instrument`.
void* modal_new(t_class* c, const Instrument& instrument);
// Registers the class named by `instrument` with every method but the constructor.
t_class* modal_setup(const Instrument& instrument, t_newmethod constructor);

}  // namespace quavelet::modal
