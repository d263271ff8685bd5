// bowed~: a bowed string in two parts. The bow divides the string into a
// neck line and a bridge line; at the bow the difference between the bow's
// velocity and the string's goes through the friction curve, and what comes
// out is fed into both halves. The bridge reflects through an inverting loss
// filter, the nut without inversion; a two-pole body filter colours the
// sound taken at the bridge. A sine vibrato moves the neck's length.
#include "frame/host.hpp"
#include "frame/multichannel.hpp"
#include "physical/vibrato.hpp"
#include "units/units.hpp"
#include "units/limits.hpp"

namespace {

t_class* bowed_class;

struct t_bowed {
    t_object x_obj;
    float x_slope;     // bow-table slope, copied into the bow table every block
    float x_bowPos;    // share of the string between bow and bridge
    float x_bowVel;
    float x_vibFreq;   // Hz
    float x_vibGain;   // depth of the neck-length vibrato
    float x_freq;      // Hz
    float x_appliedFreq;
    DLineL x_neck;
    DLineL x_bridge;
    OnePole x_reflection;
    BiQuad x_body;
    BowTabl x_bow;
    Vibrato x_vibrato;
    float x_baseDelay;  // the whole string's delay in samples
    float x_bowRatio;   // the bow position the delays were last set for
    float x_sr;
    float x_period;
};

constexpr std::int64_t kNeckLength = 882;
constexpr std::int64_t kBridgeLength = 441;

// The neck's share of the base delay, in double.
double bowed_neckShare(float base, float ratio) {
    return (1.0 - static_cast<double>(ratio)) * static_cast<double>(base);
}

void bowed_setDelays(t_bowed* x) {
    DLineL_setDelay(&x->x_bridge, x->x_baseDelay * x->x_bowRatio);
    DLineL_setDelay(&x->x_neck, static_cast<float>(bowed_neckShare(x->x_baseDelay, x->x_bowRatio)));
}

// Frequencies below 20 Hz (NaN too) count as 20 Hz.
void bowed_setBase(t_bowed* x, float f) { x->x_baseDelay = x->x_sr / (f > 20.0f ? f : 20.0f) - 4.0f; }

void bowed_setReflectionPole(t_bowed* x) {
    OnePole_setPole(&x->x_reflection, OnePole_lossPole(0.6, x->x_sr));
}

void* bowed_new() {
    auto* x = reinterpret_cast<t_bowed*>(pd_new(bowed_class));
    quavelet::addSignalOutlet(&x->x_obj);
    quavelet::addFloatInlets(&x->x_obj, {"bpos", "bv", "vf", "va", "freq"});
    x->x_slope = 0.5f;
    x->x_bowPos = 0.15f;
    x->x_bowVel = 0.5f;
    x->x_vibFreq = 0.5f;
    x->x_vibGain = 0.05f;
    x->x_freq = 440.0f;
    x->x_sr = quavelet::single(sys_getsr());
    x->x_period = 1.0f / x->x_sr;
    DLineL_alloc(&x->x_neck, kNeckLength);
    DLineL_alloc(&x->x_bridge, kBridgeLength);
    Vibrato_init(&x->x_vibrato);
    DLineL_clear(&x->x_neck);
    DLineL_clear(&x->x_bridge);
    OnePole_init(&x->x_reflection);
    x->x_bow.slope = 3.0f;  // replaced at the first block
    bowed_setReflectionPole(x);
    OnePole_setGain(&x->x_reflection, 0.95f);
    BiQuad_init(&x->x_body);
    BiQuad_setFreqAndReson(&x->x_body, 500.0f, 0.85f, x->x_sr);
    BiQuad_setEqualGainZeroes(&x->x_body);
    BiQuad_setGain(&x->x_body, 0.2f);
    // the bow ratio is still 0 here: all of the delay goes into the neck,
    // and the first block moves the bow to the bow position
    bowed_setBase(x, x->x_freq);
    bowed_setDelays(x);
    x->x_bowRatio = 0.127236f;
    x->x_appliedFreq = x->x_freq;
    post("scritch, scritch, SCRITCH...");
    return x;
}

void bowed_free(t_bowed* x) {
    DLineL_free(&x->x_bridge);
    DLineL_free(&x->x_neck);
}

// The bow velocity drives the string in proportion: held within ten times its range.
void bowed_bv(t_bowed* x, t_floatarg f) { x->x_bowVel = quavelet::within(quavelet::single(f), -10.0f, 10.0f); }

t_int* bowed_perform(t_int* w) {
    auto* x = quavelet::arg<t_bowed>(w, 1);
    t_sample* out = quavelet::arg<t_sample>(w, 2);
    const int n = quavelet::argCount(w, 3);

    const float slope = x->x_slope, bowPos = x->x_bowPos, bowVel = x->x_bowVel;
    const float vibGain = x->x_vibGain, freq = x->x_freq;
    if (freq != x->x_appliedFreq) {
        bowed_setBase(x, freq);
        bowed_setDelays(x);
        x->x_appliedFreq = freq;
    }
    Vibrato_setFreq(&x->x_vibrato, x->x_vibFreq, x->x_period);
    x->x_bow.slope = slope;
    if (bowPos != x->x_bowRatio) {
        x->x_bowRatio = bowPos;
        bowed_setDelays(x);
    }

    DLineL neck = x->x_neck, bridge = x->x_bridge;
    OnePole reflection = x->x_reflection;
    BiQuad body = x->x_body;
    BowTabl bow = x->x_bow;
    const Vibrato* vib = &x->x_vibrato;
    float phase = vib->phase;
    const float base = x->x_baseDelay;
    const double neckShare = bowed_neckShare(base, x->x_bowRatio);
    const bool vibrato = vibGain > 0.0f;
    for (int i = 0; i < n; i++) {
        const float r = OnePole_tick(&reflection, bridge.lastOutput);
        const float nut = neck.lastOutput;
        const float delta = bowVel - (nut - r);
        const float v = BowTabl_lookup(&bow, delta) * delta;
        DLineL_tick(&neck, v - r);
        DLineL_tick(&bridge, v + nut);
        if (vibrato) {
            const float wobble = Vibrato_tick(vib, phase);
            DLineL_setDelay(&neck, static_cast<float>(neckShare + static_cast<double>(base * vibGain * wobble)));
        }
        out[i] = BiQuad_tick(&body, bridge.lastOutput);
    }
    DLineL_recover(&neck, n);
    DLineL_recover(&bridge, n);
    OnePole_recover(&reflection);
    BiQuad_recover(&body);
    BowTabl_recover(&bow);
    x->x_neck = neck;
    x->x_bridge = bridge;
    x->x_reflection = reflection;
    x->x_body = body;
    x->x_bow = bow;
    x->x_vibrato.phase = phase;
    return w + 4;
}

void bowed_dsp(t_bowed* x, t_signal** sp) {
    // the base delay and the body filter keep the rate they were set for
    x->x_sr = quavelet::single(sp[0]->s_sr);
    x->x_period = 1.0f / x->x_sr;
    bowed_setReflectionPole(x);
    quavelet::addSingleOutputPerform(bowed_perform, x, sp);
}

}  // namespace

QUAVELET_EXPORT void bowed_tilde_setup() {
    bowed_class = quavelet::newMultichannelClass<t_bowed>("bowed~", bowed_new, bowed_free);
    quavelet::addMainSignalInlet(bowed_class);
    quavelet::addSetter<&t_bowed::x_slope>(bowed_class, "float");
    quavelet::addSetter<&t_bowed::x_bowPos>(bowed_class, "bpos");
    quavelet::addMethod(bowed_class, "bv", bowed_bv);
    quavelet::addSetter<&t_bowed::x_vibFreq>(bowed_class, "vf");
    quavelet::addSetter<&t_bowed::x_vibGain>(bowed_class, "va");
    quavelet::addSetter<&t_bowed::x_freq>(bowed_class, "freq");
    quavelet::addMethod(bowed_class, "dsp", bowed_dsp);
}
