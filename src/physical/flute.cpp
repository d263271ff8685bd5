// flute~: an air jet across a tube. The bore line's output is reflected
// through a loss filter and a DC blocker; the breath pressure less a share
// of that reflection travels down a shorter jet line, passes the jet's cubic,
// meets another share of the reflection and goes back into the bore. The
// bore is tuned for two thirds of the frequency (the model overblows). The
// breath is a constant pressure roughened by noise and a sine vibrato.
#include "frame/host.hpp"
#include "frame/multichannel.hpp"
#include "physical/vibrato.hpp"
#include "units/units.hpp"

namespace {

t_class* flute_class;

struct t_flute {
    t_object x_obj;
    float x_pressure;  // breath pressure
    float x_jd;        // jet length as a share of the bore length
    float x_noiseGain;
    float x_vibFreq;   // Hz
    float x_vibGain;
    float x_freq;      // Hz
    float x_appliedJd;
    float x_appliedFreq;
    DLineL x_bore;
    DLineL x_jet;
    OnePole x_loss;
    DCBlock x_dcBlock;
    Vibrato x_vibrato;
    float x_endRefl;       // share of the reflection added to the jet
    float x_jetRefl;       // share of the reflection taken from the breath
    float x_jetRatio;      // the jet ratio in force
    float x_soundingFreq;  // two thirds of the frequency, at least 0.00001
    float x_sr;
    float x_period;
};

constexpr std::int64_t kBoreLength = 882;
constexpr std::int64_t kJetLength = 441;

// The stored jet-delay ratio starts where the jet ratio does, so the first
// block keeps the jet at this share of the bore until a jd arrives.
constexpr float kStartJetRatio = 0.32f;

float flute_boreDelay(const t_flute* x) { return x->x_sr / x->x_soundingFreq - 2.0f; }

// A NaN frequency sounds as the floor too; the delay lines limit the rest.
void flute_tune(t_flute* x, float f) {
    float sounding = static_cast<float>(static_cast<double>(f) * 0.66666);
    if (!(static_cast<double>(sounding) >= 0.00001)) sounding = 0.00001f;
    x->x_soundingFreq = sounding;
    const float d = flute_boreDelay(x);
    DLineL_setDelay(&x->x_bore, d);
    DLineL_setDelay(&x->x_jet, d * x->x_jetRatio);
}

void flute_setLossPole(t_flute* x) {
    OnePole_setPole(&x->x_loss, OnePole_lossPole(0.7, x->x_sr));
}

void* flute_new() {
    auto* x = reinterpret_cast<t_flute*>(pd_new(flute_class));
    quavelet::addSignalOutlet(&x->x_obj);
    quavelet::addFloatInlets(&x->x_obj, {"jd", "ng", "vf", "va", "freq"});
    x->x_pressure = 0.5f;
    x->x_noiseGain = 0.15f;
    x->x_vibFreq = 0.5f;
    x->x_vibGain = 0.05f;
    x->x_freq = 440.0f;
    x->x_jd = kStartJetRatio;
    DLineL_alloc(&x->x_bore, kBoreLength);
    DLineL_alloc(&x->x_jet, kJetLength);
    x->x_sr = quavelet::single(sys_getsr());
    x->x_period = 1.0f / x->x_sr;
    Vibrato_init(&x->x_vibrato);
    DLineL_clear(&x->x_bore);
    DLineL_clear(&x->x_jet);
    OnePole_init(&x->x_loss);
    x->x_endRefl = 0.5f;
    x->x_jetRefl = 0.5f;
    x->x_jetRatio = kStartJetRatio;
    flute_setLossPole(x);
    OnePole_setGain(&x->x_loss, -1.0f);
    flute_tune(x, x->x_freq);
    x->x_appliedJd = x->x_jetRatio;
    x->x_appliedFreq = x->x_freq;
    post("you can play the flute too");
    return x;
}

void flute_free(t_flute* x) {
    DLineL_free(&x->x_bore);
    DLineL_free(&x->x_jet);
}

t_int* flute_perform(t_int* w) {
    auto* x = quavelet::arg<t_flute>(w, 1);
    t_sample* out = quavelet::arg<t_sample>(w, 2);
    const int n = quavelet::argCount(w, 3);

    const float pressure = x->x_pressure, jd = x->x_jd, noiseGain = x->x_noiseGain;
    const float vibGain = x->x_vibGain, freq = x->x_freq;
    const float endRefl = x->x_endRefl, jetRefl = x->x_jetRefl;
    if (freq != x->x_appliedFreq) {
        flute_tune(x, freq);
        x->x_appliedFreq = freq;
    }
    Vibrato_setFreq(&x->x_vibrato, x->x_vibFreq, x->x_period);
    if (jd != x->x_appliedJd) {
        const float d = flute_boreDelay(x);
        x->x_jetRatio = jd;
        DLineL_setDelay(&x->x_jet, d * x->x_jetRatio);
        x->x_appliedJd = jd;
    }

    DLineL bore = x->x_bore, jet = x->x_jet;
    OnePole loss = x->x_loss;
    DCBlock dc = x->x_dcBlock;
    const Vibrato* vib = &x->x_vibrato;
    float phase = vib->phase;
    for (int i = 0; i < n; i++) {
        const float noise = Noise_tick();
        const float wobble = Vibrato_tick(vib, phase);
        const float q = (noise * noiseGain + wobble * vibGain) * pressure;
        const float t = DCBlock_tick(&dc, OnePole_tick(&loss, bore.lastOutput));
        const float p = (q + pressure) - jetRefl * t;
        const float j = JetTabl_lookup(DLineL_tick(&jet, p));
        out[i] = DLineL_tick(&bore, t * endRefl + j);
    }
    DLineL_recover(&bore, n);
    DLineL_recover(&jet, n);
    OnePole_recover(&loss);
    DCBlock_recover(&dc);
    x->x_bore = bore;
    x->x_jet = jet;
    x->x_loss = loss;
    x->x_dcBlock = dc;
    x->x_vibrato.phase = phase;
    return w + 4;
}

void flute_dsp(t_flute* x, t_signal** sp) {
    // the delays follow a new rate at the next change of freq or jd
    x->x_sr = quavelet::single(sp[0]->s_sr);
    x->x_period = 1.0f / x->x_sr;
    flute_setLossPole(x);
    quavelet::addSingleOutputPerform(flute_perform, x, sp);
}

}  // namespace

QUAVELET_EXPORT void flute_tilde_setup() {
    flute_class = quavelet::newMultichannelClass<t_flute>("flute~", flute_new, flute_free);
    quavelet::addMainSignalInlet(flute_class);
    quavelet::addSetter<&t_flute::x_pressure>(flute_class, "float");
    quavelet::addSetter<&t_flute::x_jd>(flute_class, "jd");
    quavelet::addSetter<&t_flute::x_noiseGain>(flute_class, "ng");
    quavelet::addSetter<&t_flute::x_vibFreq>(flute_class, "vf");
    quavelet::addSetter<&t_flute::x_vibGain>(flute_class, "va");
    quavelet::addSetter<&t_flute::x_freq>(flute_class, "freq");
    quavelet::addMethod(flute_class, "dsp", flute_dsp);
}
