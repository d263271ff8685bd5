// blotar~: a plucked string crossed with an air jet. The string line's
// output goes through a mix of two loss filters and a DC blocker; that
// reflection closes the loop through a jet: the breath pressure less a share
// of the reflection travels down a jet line, meets another share of the
// reflection, passes the jet's cubic and is written back into the string. A
// bang plucks: a body response from one of twelve microphone positions is
// played into the loop through a comb at the pluck position. Breath noise and
// a sine vibrato roughen the breath.
#include "frame/host.hpp"
#include "frame/multichannel.hpp"
#include "physical/body_tables.hpp"
#include "physical/vibrato.hpp"
#include "units/units.hpp"
#include "units/limits.hpp"

namespace {

t_class* blotar_class;

struct t_blotar {
    t_object x_obj;
    float x_amp;         // pluck amplitude
    float x_pluckPos;    // 0..1
    float x_bodySize;    // playback rate of the body responses
    float x_freq;        // Hz
    float x_pressure;    // breath pressure
    float x_jetDelay;    // the jet's length, as a frequency in Hz
    float x_noiseGain;
    float x_vibFreq;     // Hz
    float x_vibGain;
    float x_jetRefl;     // share of the reflection taken from the breath
    float x_endRefl;     // share of the reflection added to the jet
    float x_filterRatio; // one-pole share of the loss filters
    std::int32_t x_mic;    // body response a pluck plays, 0..11
    float x_appliedFreq;
    float x_appliedJetDelay;
    DLineL x_string;
    DLineL x_jet;
    DLineL x_comb;
    DCBlock x_dcBlock;
    HeaderSnd x_body[quavelet::body::kResponses];
    OnePole x_loss;
    OneZero x_smooth;
    Vibrato x_vibrato;
    float x_length;        // samples per period of the frequency
    std::int16_t x_pluck;
    float x_sr;
    float x_period;
};

// The jet line starts at 49 samples and the stored jet delay says the same
// 49, so the first block keeps that jet until a jd arrives.
constexpr float kStartJetDelay = 49.0f;

// Frequency floor of 20 Hz; a NaN frequency tunes as the floor too.
void blotar_tune(t_blotar* x, float f) {
    const float g = f > 20.0f ? f : 20.0f;
    x->x_length = x->x_sr / g;
    float sounding = static_cast<float>(static_cast<double>(g) * 0.66666);
    if (static_cast<double>(sounding) < 0.00001) sounding = 0.00001f;
    DLineL_setDelay(&x->x_string, x->x_sr / sounding - 2.0f);
}

void blotar_setJet(t_blotar* x, float j) {
    if (static_cast<double>(j) < 0.00001) j = 0.00001f;
    DLineL_setDelay(&x->x_jet, x->x_sr / j - 2.0f);
}

void blotar_setLossPole(t_blotar* x) {
    OnePole_setPole(&x->x_loss, OnePole_lossPole(0.7, x->x_sr));
}

void* blotar_new() {
    auto* x = reinterpret_cast<t_blotar*>(pd_new(blotar_class));
    quavelet::addSignalOutlet(&x->x_obj);
    quavelet::addFloatInlets(&x->x_obj,
                             {"pluckPos", "bodySize", "bp", "jd", "ng", "vf", "va", "freq", "jr", "er", "filterRatio"});
    x->x_amp = 0.3f;
    x->x_pluckPos = 0.4f;
    x->x_freq = 440.0f;
    x->x_pluck = 0;
    x->x_filterRatio = 1.0f;
    x->x_mic = 0;
    x->x_jetDelay = kStartJetDelay;
    x->x_sr = quavelet::single(sys_getsr());
    x->x_period = 1.0f / x->x_sr;
    DLineL_alloc(&x->x_string, 2048);
    DLineL_alloc(&x->x_jet, 4096);
    DLineL_alloc(&x->x_comb, 2048);
    Vibrato_init(&x->x_vibrato);
    DLineL_clear(&x->x_string);
    DLineL_clear(&x->x_jet);
    OnePole_init(&x->x_loss);
    OneZero_init(&x->x_smooth);
    DLineL_clear(&x->x_comb);
    for (int k = 0; k < quavelet::body::kResponses; k++)
        HeaderSnd_alloc(&x->x_body[k], quavelet::body::response(quavelet::body::blotar, k),
                        quavelet::body::kResponseLength, "oneshot");
    blotar_tune(x, x->x_freq);
    DLineL_setDelay(&x->x_jet, 49.0f);
    blotar_setLossPole(x);
    OnePole_setGain(&x->x_loss, -1.0f);
    x->x_appliedFreq = x->x_freq;
    x->x_appliedJetDelay = 49.0f;
    post("dooooooooooode, air guitar!");
    return x;
}

void blotar_free(t_blotar* x) {
    DLineL_free(&x->x_comb);
    DLineL_free(&x->x_string);
    DLineL_free(&x->x_jet);
    for (auto& b : x->x_body) HeaderSnd_free(&b);
}

void blotar_bang(t_blotar* x) { x->x_pluck = 1; }
// Past -1 .. 1 a reflection grows the wave at every pass: each is held there.
void blotar_jr(t_blotar* x, t_floatarg f) { x->x_jetRefl = quavelet::within(quavelet::single(f), -1.0f, 1.0f); }
void blotar_er(t_blotar* x, t_floatarg f) { x->x_endRefl = quavelet::within(quavelet::single(f), -1.0f, 1.0f); }
// The loss filters' mix, a share: far past it the loop's sums overflow.
void blotar_filterRatio(t_blotar* x, t_floatarg f) { x->x_filterRatio = quavelet::within(quavelet::single(f), -10.0f, 10.0f); }

void blotar_setmic(t_blotar* x, t_floatarg f) {
    x->x_mic = quavelet::body::micIndex(quavelet::single(f));
    post("blotar: setting mic: %d", x->x_mic);
}

t_int* blotar_perform(t_int* w) {
    auto* x = quavelet::arg<t_blotar>(w, 1);
    t_sample* out = quavelet::arg<t_sample>(w, 2);
    const int n = quavelet::argCount(w, 3);

    const float amp = x->x_amp, pos = x->x_pluckPos, bodySize = x->x_bodySize;
    const float pressure = x->x_pressure, jetDelay = x->x_jetDelay, noiseGain = x->x_noiseGain;
    const float vibGain = x->x_vibGain, freq = x->x_freq;
    const float jetRefl = x->x_jetRefl, endRefl = x->x_endRefl, ratio = x->x_filterRatio;

    if (freq != x->x_appliedFreq) {
        blotar_tune(x, freq);
        x->x_appliedFreq = freq;
    }
    if (jetDelay != x->x_appliedJetDelay) {
        blotar_setJet(x, jetDelay);
        x->x_appliedJetDelay = jetDelay;
    }
    for (auto& b : x->x_body) HeaderSnd_setRate(&b, bodySize);
    Vibrato_setFreq(&x->x_vibrato, x->x_vibFreq, x->x_period);
    HeaderSnd* const player = &x->x_body[x->x_mic];
    if (x->x_pluck) {
        HeaderSnd_reset(player);
        const double L = static_cast<double>(x->x_length);
        DLineL_setDelay(&x->x_comb, static_cast<float>(L * (static_cast<double>(pos) * 0.5)));
        x->x_pluck = 0;
    }

    HeaderSnd body = *player;
    DLineL string = x->x_string, jet = x->x_jet, comb = x->x_comb;
    DCBlock dc = x->x_dcBlock;
    OnePole loss = x->x_loss;
    OneZero smooth = x->x_smooth;
    const Vibrato* vib = &x->x_vibrato;
    float phase = vib->phase;
    const float oneMinusRatio = 1.0f - ratio;
    for (int i = 0; i < n; i++) {
        const float noise = Noise_tick();
        const float wobble = Vibrato_tick(vib, phase);
        const float q = (noise * noiseGain + wobble * vibGain) * pressure;
        HeaderSnd_informTick(&body);
        float e = body.lastOutput * amp;
        e = e - DLineL_tick(&comb, e);
        const float y = string.lastOutput;
        const float a = OnePole_tick(&loss, y + e) * ratio;
        const float b = OneZero_tick(&smooth, e + y) * oneMinusRatio;
        const float t = DCBlock_tick(&dc, b + a);
        const float p = (q + pressure) - jetRefl * t;
        out[i] = DLineL_tick(&string, JetTabl_lookup(t * endRefl + DLineL_tick(&jet, p)));
    }
    HeaderSnd_recover(&body);
    DLineL_recover(&string, n);
    DLineL_recover(&jet, n);
    DLineL_recover(&comb, n);
    DCBlock_recover(&dc);
    OnePole_recover(&loss);
    OneZero_recover(&smooth);
    *player = body;
    x->x_string = string;
    x->x_jet = jet;
    x->x_comb = comb;
    x->x_dcBlock = dc;
    x->x_loss = loss;
    x->x_smooth = smooth;
    x->x_vibrato.phase = phase;
    return w + 4;
}

void blotar_dsp(t_blotar* x, t_signal** sp) {
    // the delays follow a new rate at the next change of freq or jd
    x->x_sr = quavelet::single(sp[0]->s_sr);
    x->x_period = 1.0f / x->x_sr;
    blotar_setLossPole(x);
    quavelet::addSingleOutputPerform(blotar_perform, x, sp);
}

}  // namespace

QUAVELET_EXPORT void blotar_tilde_setup() {
    blotar_class = quavelet::newMultichannelClass<t_blotar>("blotar~", blotar_new, blotar_free);
    quavelet::addMainSignalInlet(blotar_class);
    quavelet::addSetter<&t_blotar::x_amp>(blotar_class, "float");
    quavelet::addMethod(blotar_class, "bang", blotar_bang);
    quavelet::addSetter<&t_blotar::x_pluckPos>(blotar_class, "pluckPos");
    quavelet::addSetter<&t_blotar::x_bodySize>(blotar_class, "bodySize");
    quavelet::addSetter<&t_blotar::x_pressure>(blotar_class, "bp");
    quavelet::addSetter<&t_blotar::x_jetDelay>(blotar_class, "jd");
    quavelet::addSetter<&t_blotar::x_noiseGain>(blotar_class, "ng");
    quavelet::addSetter<&t_blotar::x_vibFreq>(blotar_class, "vf");
    quavelet::addSetter<&t_blotar::x_vibGain>(blotar_class, "va");
    quavelet::addSetter<&t_blotar::x_freq>(blotar_class, "freq");
    quavelet::addMethod(blotar_class, "jr", blotar_jr);
    quavelet::addMethod(blotar_class, "er", blotar_er);
    quavelet::addMethod(blotar_class, "filterRatio", blotar_filterRatio);
    quavelet::addMethod(blotar_class, "setmic", blotar_setmic);
    quavelet::addMethod(blotar_class, "dsp", blotar_dsp);
}
