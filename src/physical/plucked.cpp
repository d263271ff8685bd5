// plucked~: a Karplus-Strong string. A delay line closed into a loop through
// a gain and a two-point average; a bang fills the loop with a burst of
// lowpass-filtered noise that then rings down as a pitched tone.
#include "frame/host.hpp"
#include "frame/multichannel.hpp"
#include "units/units.hpp"
#include "units/limits.hpp"

namespace {

t_class* plucked_class;

struct t_plucked {
    t_object x_obj;
    float x_amp;          // pluck amplitude; 0 plucks at 1.0
    float x_freq;         // Hz; 0 plays 440
    float x_appliedFreq;  // the frequency (after 0 -> 440) last tuned to
    DLineA x_string;
    OneZero x_loopFilter;
    OnePole x_excitation;
    std::int64_t x_excitationLength;
    float x_loopGain;
    std::int16_t x_pluck;  // a bang arrived: pluck at the next block
    float x_sr;
};

constexpr std::int64_t kStringLength = 1024;

// Delay and loop gain for f (Hz, at least 20). Besides the delay line the
// loop holds the average (half a sample) and the one-sample-old output that
// is fed back, so the line gets a period less 1.5 samples.
void plucked_tune(t_plucked* x, float f) {
    DLineA_setDelay(&x->x_string, x->x_sr / f - 1.5f);
    const float g = static_cast<float>(static_cast<double>(f) * 5e-06 + 0.995);
    x->x_loopGain = g > 1.0f ? 0.99999f : g;
}

// The 20 Hz floor; a NaN frequency tunes as the floor too.
float plucked_floor(float f) { return f > 20.0f ? f : 20.0f; }

void* plucked_new() {
    auto* x = reinterpret_cast<t_plucked*>(pd_new(plucked_class));
    quavelet::addSignalOutlet(&x->x_obj);
    quavelet::addFloatInlets(&x->x_obj, {"freq"});
    x->x_excitationLength = 1024;
    x->x_sr = quavelet::single(sys_getsr());
    DLineA_alloc(&x->x_string, kStringLength);
    DLineA_clear(&x->x_string);
    OnePole_init(&x->x_excitation);
    OneZero_init(&x->x_loopFilter);
    // the frequency is still 0 here: the first block tunes to 440 Hz (or to
    // a freq that arrived before it)
    plucked_tune(x, plucked_floor(x->x_freq));
    x->x_appliedFreq = x->x_freq;
    post("oh karplus strong, the...");
    return x;
}

void plucked_free(t_plucked* x) { DLineA_free(&x->x_string); }

// The pluck amplitude a scales the output and sets the excitation's pole
// 0.999 - 0.15 a, which reaches 1 just below a = -0.0067: the 1024 samples
// of the pluck would grow at every one. Held from just inside that to ten
// times its range.
void plucked_float(t_plucked* x, t_floatarg f) { x->x_amp = quavelet::within(quavelet::single(f), -0.006f, 10.0f); }
void plucked_bang(t_plucked* x) { x->x_pluck = 1; }

// Loads the loop with filtered noise, without output, gain or loop filter.
void plucked_excite(t_plucked* x, DLineA* string) {
    const float a = x->x_amp == 0.0f ? 1.0f : x->x_amp;
    OnePole* exc = &x->x_excitation;
    OnePole_setPole(exc, static_cast<float>(static_cast<double>(a) * -0.15 + 0.999));
    OnePole_setGain(exc, 0.5f * a);
    for (std::int64_t i = 0; i < x->x_excitationLength; i++) {
        const float s = string->lastOutput;
        DLineA_tick(string, OnePole_tick(exc, Noise_tick()) + s);
    }
}

t_int* plucked_perform(t_int* w) {
    auto* x = quavelet::arg<t_plucked>(w, 1);
    t_sample* out = quavelet::arg<t_sample>(w, 2);
    const int n = quavelet::argCount(w, 3);

    const float f = x->x_freq == 0.0f ? 440.0f : x->x_freq;
    if (f != x->x_appliedFreq) {
        plucked_tune(x, plucked_floor(f));
        x->x_appliedFreq = f;
    }
    DLineA string = x->x_string;
    std::int64_t written = n;
    if (x->x_pluck) {
        plucked_excite(x, &string);
        written += x->x_excitationLength;
        x->x_pluck = 0;
    }
    OneZero loopFilter = x->x_loopFilter;
    const float gain = x->x_loopGain;
    for (int i = 0; i < n; i++) {
        const float v = string.lastOutput * gain;
        out[i] = DLineA_tick(&string, OneZero_tick(&loopFilter, v)) * 3.0f;
    }
    DLineA_recover(&string, written);
    OneZero_recover(&loopFilter);
    OnePole_recover(&x->x_excitation);
    x->x_string = string;
    x->x_loopFilter = loopFilter;
    return w + 4;
}

void plucked_dsp(t_plucked* x, t_signal** sp) {
    quavelet::addSingleOutputPerform(plucked_perform, x, sp);
}

}  // namespace

QUAVELET_EXPORT void plucked_tilde_setup() {
    plucked_class = quavelet::newMultichannelClass<t_plucked>("plucked~", plucked_new, plucked_free);
    quavelet::addMainSignalInlet(plucked_class);
    quavelet::addMethod(plucked_class, "float", plucked_float);
    quavelet::addMethod(plucked_class, "bang", plucked_bang);
    quavelet::addSetter<&t_plucked::x_freq>(plucked_class, "freq");
    quavelet::addMethod(plucked_class, "dsp", plucked_dsp);
}
