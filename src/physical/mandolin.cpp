// mandolin~: a pair of strings tuned slightly apart, plucked through a body
// response. A pluck starts one of twelve body impulse responses (microphone
// positions); scaled by the amplitude and passed through a comb that imposes
// the pluck position, it feeds two waveguide strings whose lengths differ by
// the detuning ratio. Each string is an allpass-interpolated delay closed
// through a two-point average and a loop gain; the output is their sum.
#include "frame/host.hpp"
#include "frame/multichannel.hpp"
#include "physical/body_tables.hpp"
#include "units/units.hpp"
#include "units/limits.hpp"

namespace {

t_class* mando_class;

constexpr std::int64_t kLineLength = 2048;

struct t_mando {
    t_object x_obj;
    float x_amp;         // pluck amplitude
    float x_pluckPos;    // fraction of the string length
    float x_damping;     // string damping: the base loop gain
    float x_detuning;    // length ratio of the two strings
    float x_bodySize;    // playback rate of the body responses
    float x_freq;        // Hz
    std::int32_t x_mic;    // body response in use, 0..11
    float x_appliedFreq;
    float x_appliedDetuning;
    DLineA x_string1;
    DLineA x_string2;
    DLineL x_comb;
    HeaderSnd x_body[quavelet::body::kResponses];
    OneZero x_filter1;
    OneZero x_filter2;
    float x_loopGain;
    float x_baseLoopGain;
    float x_freqInUse;  // the frequency, at least 20 Hz
    float x_length;     // string length in samples
    std::int16_t x_pluck;
    std::int64_t x_dampCount;  // samples left at the fixed gain after a pluck
    float x_sr;
};

// Both string delays for the length L and detuning d. The delay line gets
// the string's length less the average (half a sample) and the sample by
// which the fed-back output is old. A detuning of 0 names no pair of lengths.
void mando_setDelays(t_mando* x, float d) {
    if (d == 0.0f) return;
    const float L = x->x_length;
    DLineA_setDelay(&x->x_string1, L / d - 1.5f);
    DLineA_setDelay(&x->x_string2, L * d - 1.5f);
}

void mando_setLoopGain(t_mando* x) {
    const float g =
        static_cast<float>(static_cast<double>(x->x_freqInUse) * 5e-06 + static_cast<double>(x->x_baseLoopGain));
    // either way past 1 the strings grow at every pass
    x->x_loopGain = g > 1.0f ? 0.99999f : g < -1.0f ? -0.99999f : g;
}

// The 20 Hz floor; a NaN frequency tunes as the floor too.
void mando_tune(t_mando* x, float freq, float d) {
    x->x_freqInUse = freq > 20.0f ? freq : 20.0f;
    x->x_length = x->x_sr / x->x_freqInUse;
    mando_setDelays(x, d);
    mando_setLoopGain(x);
}

void* mando_new() {
    auto* x = reinterpret_cast<t_mando*>(pd_new(mando_class));
    quavelet::addSignalOutlet(&x->x_obj);
    quavelet::addFloatInlets(&x->x_obj, {"pluckPos", "stringDamping", "detuning", "bodySize", "freq"});
    x->x_amp = 0.3f;
    x->x_pluckPos = 0.4f;
    x->x_detuning = 0.995f;
    x->x_freq = 440.0f;
    x->x_mic = 0;
    x->x_baseLoopGain = 0.995f;
    x->x_pluck = 0;
    x->x_dampCount = 0;
    x->x_sr = quavelet::single(sys_getsr());
    DLineA_alloc(&x->x_string1, kLineLength);
    DLineA_alloc(&x->x_string2, kLineLength);
    DLineL_alloc(&x->x_comb, kLineLength);
    DLineA_clear(&x->x_string1);
    DLineA_clear(&x->x_string2);
    DLineL_clear(&x->x_comb);
    OneZero_init(&x->x_filter1);
    OneZero_init(&x->x_filter2);
    for (int k = 0; k < quavelet::body::kResponses; k++)
        HeaderSnd_alloc(&x->x_body[k], quavelet::body::response(quavelet::body::mand, k),
                        quavelet::body::kResponseLength, "oneshot");
    mando_tune(x, x->x_freq, x->x_detuning);
    x->x_appliedFreq = x->x_freq;
    x->x_appliedDetuning = x->x_detuning;
    post("if you believe the mandolin is linear, i've got another one for ya...");
    return x;
}

void mando_free(t_mando* x) {
    DLineA_free(&x->x_string1);
    DLineA_free(&x->x_string2);
    DLineL_free(&x->x_comb);
    for (auto& b : x->x_body) HeaderSnd_free(&b);
}

// The pluck amplitude scales the output: held within ten times its range.
void mando_float(t_mando* x, t_floatarg f) { x->x_amp = quavelet::within(quavelet::single(f), -10.0f, 10.0f); }
void mando_bang(t_mando* x) { x->x_pluck = 1; }

void mando_setmic(t_mando* x, t_floatarg f) {
    x->x_mic = quavelet::body::micIndex(quavelet::single(f));
    post("mando: setting mic: %d", x->x_mic);
}

t_int* mando_perform(t_int* w) {
    auto* x = quavelet::arg<t_mando>(w, 1);
    t_sample* out = quavelet::arg<t_sample>(w, 2);
    const int n = quavelet::argCount(w, 3);

    const float amp = x->x_amp, pos = x->x_pluckPos, damping = x->x_damping;
    const float detuning = x->x_detuning, bodySize = x->x_bodySize, freq = x->x_freq;

    if (freq != x->x_appliedFreq) {
        mando_tune(x, freq, detuning);
        x->x_appliedFreq = freq;
    }
    for (auto& b : x->x_body) HeaderSnd_setRate(&b, bodySize);
    x->x_baseLoopGain = damping;
    mando_setLoopGain(x);
    if (detuning != x->x_appliedDetuning) {
        mando_setDelays(x, detuning);
        x->x_appliedDetuning = detuning;
    }
    HeaderSnd* const player = &x->x_body[x->x_mic];
    if (x->x_pluck) {
        HeaderSnd_reset(player);
        const double L = static_cast<double>(x->x_length);
        DLineL_setDelay(&x->x_comb, static_cast<float>(L * (static_cast<double>(pos) * 0.5)));
        x->x_dampCount = quavelet::truncateTo<std::int64_t>(x->x_length);
        x->x_pluck = 0;
    }

    HeaderSnd body = *player;
    DLineA s1 = x->x_string1, s2 = x->x_string2;
    DLineL comb = x->x_comb;
    OneZero f1 = x->x_filter1, f2 = x->x_filter2;
    const float gain = x->x_loopGain;
    std::int64_t count = x->x_dampCount;
    for (int i = 0; i < n; i++) {
        HeaderSnd_informTick(&body);
        const float e = body.lastOutput * amp;
        const float t = e - DLineL_tick(&comb, e);
        float in1, in2;
        if (count >= 0) {
            count--;
            in1 = static_cast<float>(static_cast<double>(s1.lastOutput) * 0.7 + static_cast<double>(t));
            in2 = static_cast<float>(static_cast<double>(s2.lastOutput) * 0.7 + static_cast<double>(t));
        } else {
            in1 = s1.lastOutput * gain + t;
            in2 = s2.lastOutput * gain + t;
        }
        const float y1 = DLineA_tick(&s1, OneZero_tick(&f1, in1));
        const float y2 = DLineA_tick(&s2, OneZero_tick(&f2, in2));
        out[i] = y2 + y1;
    }
    HeaderSnd_recover(&body);
    DLineA_recover(&s1, n);
    DLineA_recover(&s2, n);
    DLineL_recover(&comb, n);
    OneZero_recover(&f1);
    OneZero_recover(&f2);
    *player = body;
    x->x_string1 = s1;
    x->x_string2 = s2;
    x->x_comb = comb;
    x->x_filter1 = f1;
    x->x_filter2 = f2;
    x->x_dampCount = count;
    return w + 4;
}

void mando_dsp(t_mando* x, t_signal** sp) {
    // the strings follow a new rate at the next change of frequency
    x->x_sr = quavelet::single(sp[0]->s_sr);
    quavelet::addSingleOutputPerform(mando_perform, x, sp);
}

}  // namespace

QUAVELET_EXPORT void mandolin_tilde_setup() {
    mando_class = quavelet::newMultichannelClass<t_mando>("mandolin~", mando_new, mando_free);
    quavelet::addMainSignalInlet(mando_class);
    quavelet::addMethod(mando_class, "float", mando_float);
    quavelet::addMethod(mando_class, "bang", mando_bang);
    quavelet::addSetter<&t_mando::x_pluckPos>(mando_class, "pluckPos");
    quavelet::addSetter<&t_mando::x_damping>(mando_class, "stringDamping");
    quavelet::addSetter<&t_mando::x_detuning>(mando_class, "detuning");
    quavelet::addSetter<&t_mando::x_bodySize>(mando_class, "bodySize");
    quavelet::addSetter<&t_mando::x_freq>(mando_class, "freq");
    quavelet::addMethod(mando_class, "setmic", mando_setmic);
    quavelet::addMethod(mando_class, "dsp", mando_dsp);
}
