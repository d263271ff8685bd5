// clarinet~: a single reed on a bore. One delay line is the bore, a
// two-point average the losses at its open end, and the reed table lets air
// through in proportion to the pressure difference across the reed. The
// breath is a constant pressure roughened by noise and a sine vibrato; the
// bore sounds while the pressure keeps it oscillating.
#include "frame/host.hpp"
#include "frame/multichannel.hpp"
#include "physical/vibrato.hpp"
#include "units/units.hpp"
#include "units/limits.hpp"

namespace {

t_class* clar_class;

struct t_clar {
    t_object x_obj;
    float x_reedSlope;    // copied into the reed table every block
    float x_noiseGain;    // relative depth of the breath noise
    float x_vibrGain;     // relative depth of the vibrato
    float x_maxPressure;  // the breath pressure
    float x_vibFreq;      // Hz
    float x_freq;         // Hz
    float x_appliedFreq;
    DLineL x_bore;
    ReedTabl x_reed;
    OneZero x_endFilter;
    Vibrato x_vibrato;
    float x_sr;
    float x_period;
};

constexpr std::int64_t kBoreLength = 2205;

// Half a period less 1.5 samples; frequencies below 20 Hz (NaN too) count as
// 20 Hz. The delay line limits what it cannot hold.
void clar_setFreq(t_clar* x, float f) {
    const float q = x->x_sr / (f > 20.0f ? f : 20.0f);
    DLineL_setDelay(&x->x_bore, static_cast<float>(static_cast<double>(q) * 0.5 - 1.5));
}

void* clar_new() {
    auto* x = reinterpret_cast<t_clar*>(pd_new(clar_class));
    quavelet::addSignalOutlet(&x->x_obj);
    quavelet::addFloatInlets(&x->x_obj, {"noiseGain", "vibrGain", "maxPressure", "vf", "freq"});
    x->x_reedSlope = 0.5f;
    x->x_noiseGain = 0.2f;
    x->x_vibrGain = 0.1f;
    x->x_maxPressure = 0.05f;
    x->x_sr = quavelet::single(sys_getsr());
    x->x_period = 1.0f / x->x_sr;
    DLineL_alloc(&x->x_bore, kBoreLength);
    Vibrato_init(&x->x_vibrato);
    DLineL_clear(&x->x_bore);
    ReedTabl_init(&x->x_reed);
    OneZero_init(&x->x_endFilter);
    // the frequency is still 0 here, so the bore starts at 20 Hz; the
    // applied frequency stays 0 and the first block tunes to 500 Hz
    clar_setFreq(x, x->x_freq);
    x->x_appliedFreq = x->x_freq;
    x->x_vibFreq = 5.0f;
    x->x_freq = 500.0f;
    post("just try to sound like Wobbleton!");
    return x;
}

void clar_free(t_clar* x) { DLineL_free(&x->x_bore); }

// Breath noise, vibrato and pressure scale the breath: the noise and the
// vibrato are held within ten times their range, the pressure within twice
// its range, which the bore still rings with for many blocks after it.
void clar_noiseGain(t_clar* x, t_floatarg f) { x->x_noiseGain = quavelet::within(quavelet::single(f), -10.0f, 10.0f); }
void clar_vibrGain(t_clar* x, t_floatarg f) { x->x_vibrGain = quavelet::within(quavelet::single(f), -10.0f, 10.0f); }
void clar_maxPressure(t_clar* x, t_floatarg f) { x->x_maxPressure = quavelet::within(quavelet::single(f), -2.0f, 2.0f); }

t_int* clar_perform(t_int* w) {
    auto* x = quavelet::arg<t_clar>(w, 1);
    t_sample* out = quavelet::arg<t_sample>(w, 2);
    const int n = quavelet::argCount(w, 3);

    const float slope = x->x_reedSlope, noiseGain = x->x_noiseGain, vibrGain = x->x_vibrGain;
    const float pressure = x->x_maxPressure, freq = x->x_freq;
    if (freq != x->x_appliedFreq) {
        clar_setFreq(x, freq);
        x->x_appliedFreq = freq;
    }
    x->x_reed.slope = slope;
    Vibrato_setFreq(&x->x_vibrato, x->x_vibFreq, x->x_period);
    const float k = noiseGain * pressure;

    DLineL bore = x->x_bore;
    ReedTabl reed = x->x_reed;
    OneZero endFilter = x->x_endFilter;
    const Vibrato* vib = &x->x_vibrato;
    float phase = vib->phase;
    for (int i = 0; i < n; i++) {
        const float noise = Noise_tick() * k;
        const float v = Vibrato_tick(vib, phase);
        const float b = noise + pressure;
        const float breath = b + (vibrGain * b) * v;
        const float r = OneZero_tick(&endFilter, bore.lastOutput);
        const float d = static_cast<float>(static_cast<double>(r) * -0.95 - static_cast<double>(breath));
        const float g = ReedTabl_lookup(&reed, d);
        out[i] = DLineL_tick(&bore, g * d + breath);
    }
    DLineL_recover(&bore, n);
    OneZero_recover(&endFilter);
    ReedTabl_recover(&reed);
    x->x_bore = bore;
    x->x_reed = reed;
    x->x_endFilter = endFilter;
    x->x_vibrato.phase = phase;
    return w + 4;
}

void clar_dsp(t_clar* x, t_signal** sp) {
    // the bore follows a new rate at the next change of freq
    x->x_sr = quavelet::single(sp[0]->s_sr);
    x->x_period = 1.0f / x->x_sr;
    quavelet::addSingleOutputPerform(clar_perform, x, sp);
}

}  // namespace

QUAVELET_EXPORT void clarinet_tilde_setup() {
    clar_class = quavelet::newMultichannelClass<t_clar>("clarinet~", clar_new, clar_free);
    quavelet::addMainSignalInlet(clar_class);
    quavelet::addSetter<&t_clar::x_reedSlope>(clar_class, "float");
    quavelet::addMethod(clar_class, "noiseGain", clar_noiseGain);
    quavelet::addMethod(clar_class, "vibrGain", clar_vibrGain);
    quavelet::addMethod(clar_class, "maxPressure", clar_maxPressure);
    quavelet::addSetter<&t_clar::x_vibFreq>(clar_class, "vf");
    quavelet::addSetter<&t_clar::x_freq>(clar_class, "freq");
    quavelet::addMethod(clar_class, "dsp", clar_dsp);
}
