// brass~: lips on a bore with a slide. The bore is an allpass-interpolating
// delay line whose length the slide scales; the lips are a resonant filter
// driven by the difference between mouth pressure and the bore's reflection,
// whose squared output sets how much of each passes. A DC blocker follows
// the lips. The mouth pressure is a constant plus a sine vibrato.
#include "frame/host.hpp"
#include "frame/multichannel.hpp"
#include "physical/vibrato.hpp"
#include "units/units.hpp"
#include "units/limits.hpp"

namespace {

t_class* brass_class;

struct t_brass {
    t_object x_obj;
    float x_lipTension;   // multiplies the lips' frequency
    float x_slideMult;    // multiplies the bore length
    float x_vibrGain;     // amplitude of the vibrato added to the pressure
    float x_maxPressure;  // the mouth pressure
    float x_vibFreq;      // Hz
    float x_freq;         // Hz
    float x_appliedLipTension;
    float x_appliedSlideMult;
    float x_appliedFreq;  // after the 20 Hz floor
    DLineA x_bore;
    LipFilt x_lips;
    DCBlock x_dcBlock;
    Vibrato x_vibrato;
    float x_lipTarget;    // the frequency after the 20 Hz floor
    float x_slideTarget;  // bore length for the lip target, in samples
    float x_sr;
    float x_period;
};

constexpr std::int64_t kBoreLength = 22050;

// Lip target (at least 20 Hz, NaN counts as 20) and slide target: two
// periods of it plus 3 samples.
void brass_setTargets(t_brass* x, float f) {
    const float t = f > 20.0f ? f : 20.0f;
    x->x_lipTarget = t;
    x->x_slideTarget = static_cast<float>(static_cast<double>(x->x_sr / t) * 2.0 + 3.0);
}

// A lip frequency that is not finite (an infinite tension or frequency)
// names no resonance: the lips keep the tuning they have.
void brass_tuneLips(t_brass* x, float f) {
    if (quavelet::isFinite(f)) LipFilt_setFreq(&x->x_lips, f, x->x_sr);
}

void* brass_new() {
    auto* x = reinterpret_cast<t_brass*>(pd_new(brass_class));
    quavelet::addSignalOutlet(&x->x_obj);
    quavelet::addFloatInlets(&x->x_obj, {"slideTargetMult", "vibrGain", "maxPressure", "vf", "freq"});
    x->x_lipTension = 0.5f;
    x->x_slideMult = 0.5f;
    x->x_vibrGain = 0.5f;
    x->x_maxPressure = 0.05f;
    x->x_vibFreq = 5.0f;
    x->x_freq = 440.0f;
    x->x_appliedLipTension = 0.5f;
    x->x_appliedSlideMult = 0.5f;
    x->x_sr = quavelet::single(sys_getsr());
    x->x_period = 1.0f / x->x_sr;
    DLineA_alloc(&x->x_bore, kBoreLength);
    Vibrato_init(&x->x_vibrato);
    DLineA_clear(&x->x_bore);
    LipFilt_init(&x->x_lips);
    // neither the slide multiplier nor the lip tension applies yet: they act
    // from their first change or the first change of freq
    brass_setTargets(x, x->x_freq);
    DLineA_setDelay(&x->x_bore, x->x_slideTarget);
    brass_tuneLips(x, x->x_lipTarget);
    x->x_appliedFreq = x->x_freq;
    post("what exactly is that sound?");
    return x;
}

void brass_free(t_brass* x) { DLineA_free(&x->x_bore); }

// Vibrato and pressure scale the breath: each held within ten times its range.
void brass_vibrGain(t_brass* x, t_floatarg f) { x->x_vibrGain = quavelet::within(quavelet::single(f), -10.0f, 10.0f); }
void brass_maxPressure(t_brass* x, t_floatarg f) { x->x_maxPressure = quavelet::within(quavelet::single(f), -10.0f, 10.0f); }

t_int* brass_perform(t_int* w) {
    auto* x = quavelet::arg<t_brass>(w, 1);
    t_sample* out = quavelet::arg<t_sample>(w, 2);
    const int n = quavelet::argCount(w, 3);

    const float tension = x->x_lipTension, slide = x->x_slideMult, vibrGain = x->x_vibrGain;
    const float pressure = x->x_maxPressure, freq = x->x_freq;
    // below 20 Hz the applied 20 never equals the frequency: this repeats
    // every block with the same result
    if (freq != x->x_appliedFreq) {
        brass_setTargets(x, freq);
        brass_tuneLips(x, tension * x->x_lipTarget);
        DLineA_setDelay(&x->x_bore, x->x_slideTarget * slide);
        x->x_appliedFreq = x->x_lipTarget;
    }
    if (tension != x->x_appliedLipTension) {
        brass_tuneLips(x, x->x_lipTarget * tension);
        x->x_appliedLipTension = tension;
    }
    if (slide != x->x_appliedSlideMult) {
        DLineA_setDelay(&x->x_bore, x->x_slideTarget * slide);
        x->x_appliedSlideMult = slide;
    }
    Vibrato_setFreq(&x->x_vibrato, x->x_vibFreq, x->x_period);

    DLineA bore = x->x_bore;
    LipFilt lips = x->x_lips;
    DCBlock dc = x->x_dcBlock;
    const Vibrato* vib = &x->x_vibrato;
    float phase = vib->phase;
    for (int i = 0; i < n; i++) {
        const float wobble = Vibrato_tick(vib, phase);
        const float mouth = wobble * vibrGain + pressure;
        const float m = static_cast<float>(static_cast<double>(mouth) * 0.3);
        const float b = static_cast<float>(static_cast<double>(bore.lastOutput) * 0.85);
        const float l = DCBlock_tick(&dc, LipFilt_tick(&lips, m, b));
        out[i] = DLineA_tick(&bore, l);
    }
    DLineA_recover(&bore, n);
    LipFilt_recover(&lips);
    DCBlock_recover(&dc);
    x->x_bore = bore;
    x->x_lips = lips;
    x->x_dcBlock = dc;
    x->x_vibrato.phase = phase;
    return w + 4;
}

void brass_dsp(t_brass* x, t_signal** sp) {
    // bore and lips follow a new rate at the next change of freq
    x->x_sr = quavelet::single(sp[0]->s_sr);
    x->x_period = 1.0f / x->x_sr;
    quavelet::addSingleOutputPerform(brass_perform, x, sp);
}

}  // namespace

QUAVELET_EXPORT void brass_tilde_setup() {
    brass_class = quavelet::newMultichannelClass<t_brass>("brass~", brass_new, brass_free);
    quavelet::addMainSignalInlet(brass_class);
    quavelet::addSetter<&t_brass::x_lipTension>(brass_class, "float");
    quavelet::addSetter<&t_brass::x_slideMult>(brass_class, "slideTargetMult");
    quavelet::addMethod(brass_class, "vibrGain", brass_vibrGain);
    quavelet::addMethod(brass_class, "maxPressure", brass_maxPressure);
    quavelet::addSetter<&t_brass::x_vibFreq>(brass_class, "vf");
    quavelet::addSetter<&t_brass::x_freq>(brass_class, "freq");
    quavelet::addMethod(brass_class, "dsp", brass_dsp);
}
