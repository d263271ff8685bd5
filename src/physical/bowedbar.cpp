// bowedbar~: a bowed metal bar as banded waveguides. Each of up to four
// modes of the bar is a loop of a whole-sample delay one period of the mode
// long and a two-pole band-pass tuned to it. The bow touches every loop: the
// loops' outputs add up to the bar's velocity under the bow, the difference
// from the bow's velocity goes through the friction curve, and the force is
// shared out among the modes, weighted by the bow position.
#include <array>
#include <cmath>

#include "frame/host.hpp"
#include "frame/multichannel.hpp"
#include "frame/math.hpp"
#include "units/units.hpp"
#include "units/limits.hpp"

namespace {

t_class* bowedbar_class;

constexpr int kModes = 4;

struct t_bowedbar {
    t_object x_obj;
    float x_slope;         // bow-table slope, copied into the bow table every block
    float x_bowPos;        // 0..1
    float x_bowVel;
    float x_loopGain;      // feedback gain of every mode loop
    float x_integration;   // memory of the bar velocity under the bow
    float x_freq;          // Hz; limited to 20..1568 and written back when applied
    float x_appliedFreq;
    DLineN x_delay[kModes];
    BiQuad x_bandpass[kModes];
    BowTabl x_bow;
    float x_ratio[kModes];  // mode frequencies relative to the fundamental
    std::int32_t x_period;    // whole samples per period of the fundamental
    float x_gain[kModes];   // share of the bow force each mode receives
    float x_barVel;         // the bar velocity under the bow
    std::int32_t x_active;    // how many leading modes run
    float x_sr;
};

constexpr std::int64_t kDelayLength = 2408;
constexpr std::array<float, kModes> kRatios = {1.0f, 2.756f, 5.404f, 8.933f};
constexpr std::array<float, kModes> kStartGains = {1.0f, 0.9f, 0.81f, 0.729f};
constexpr std::int32_t kShortestMode = 5;  // samples

// The bar velocity under the bow that only a runaway bar reaches. With a
// friction slope of 0 the friction is 1 for any velocity difference, so
// nothing limits the bow's push, and an integration constant near 1 with a
// loop gain near 1 then gives the loops a pole outside the unit circle: the
// bar grows into infinity. Every bar that settles stays below it (its
// velocity follows the bow's, at most 2), and a runaway stopped here gives
// out some 8 to 90, near the loudest settled bars (about 25).
constexpr float kBarLimit = 5.0f;

std::int32_t bowedbar_modeDelay(std::int32_t period, float ratio) {
    return quavelet::truncateTo<std::int32_t>(static_cast<float>(period) / ratio);
}

// Retunes the modes for the frequency field and starts them from rest.
void bowedbar_setup(t_bowedbar* x) {
    float f = x->x_freq > 20.0f ? x->x_freq : 20.0f;  // NaN too
    if (f > 1568.0f) f = 1568.0f;
    x->x_freq = f;
    const float s = x->x_sr;
    x->x_period = quavelet::truncateTo<std::int32_t>(s / f);
    std::int32_t delays[kModes];
    int active = 0;
    while (active < kModes) {
        delays[active] = bowedbar_modeDelay(x->x_period, x->x_ratio[active]);
        if (delays[active] < kShortestMode) break;
        active++;
    }
    x->x_active = active;
    for (int i = 0; i < active; i++) {
        DLineN_setDelay(&x->x_delay[i], static_cast<float>(delays[i]));
        DLineN_clear(&x->x_delay[i]);
        BiQuad_clear(&x->x_bandpass[i]);
    }
    for (int i = 0; i < active; i++) {
        const double ratio = static_cast<double>(x->x_ratio[i]);
        const float r = static_cast<float>(
            1.0 - ((static_cast<double>(f) * 6.28318530718) * ratio / static_cast<double>(s)) * 0.5);
        BiQuad_setFreqAndReson(&x->x_bandpass[i], f * x->x_ratio[i], r, s);
        BiQuad_setEqualGainZeroes(&x->x_bandpass[i]);
        BiQuad_setGain(&x->x_bandpass[i], static_cast<float>((1.0 - static_cast<double>(r * r)) * 0.5));
        DLineN_clear(&x->x_delay[i]);
    }
}

// The bow force each mode receives from the bow position.
void bowedbar_setGains(t_bowedbar* x, float pos) {
    const float theta = static_cast<float>(static_cast<double>(pos) * 6.283185307 * 0.5);
    auto magnitude = [](double v) { return std::fabs(static_cast<float>(v)); };
    x->x_gain[0] = magnitude(quavelet::math::sin(static_cast<double>(theta * 0.5f)));
    x->x_gain[1] = magnitude(0.9 * quavelet::math::sin(static_cast<double>(theta)));
    x->x_gain[2] = magnitude(0.81 * quavelet::math::sin(static_cast<double>((3.0f * theta) * 0.5f)));
    x->x_gain[3] = magnitude(0.729 * quavelet::math::sin(static_cast<double>(theta + theta)));
}

void* bowedbar_new() {
    auto* x = reinterpret_cast<t_bowedbar*>(pd_new(bowedbar_class));
    quavelet::addSignalOutlet(&x->x_obj);
    quavelet::addFloatInlets(&x->x_obj, {"bpos", "bv", "GAIN", "integration_const_", "freq"});
    x->x_slope = 0.5f;
    x->x_bowPos = 0.15f;
    x->x_bowVel = 0.5f;
    x->x_freq = 440.0f;
    for (int i = 0; i < kModes; i++) x->x_ratio[i] = kRatios[i];
    x->x_period = 100;
    for (int i = 0; i < kModes; i++) {
        DLineN_alloc(&x->x_delay[i], kDelayLength);
        DLineN_setDelay(&x->x_delay[i], static_cast<float>(bowedbar_modeDelay(100, x->x_ratio[i])));
        DLineN_clear(&x->x_delay[i]);
        BiQuad_init(&x->x_bandpass[i]);
        BiQuad_clear(&x->x_bandpass[i]);
        x->x_gain[i] = kStartGains[i];
    }
    x->x_sr = quavelet::single(sys_getsr());
    BowTabl_init(&x->x_bow);
    x->x_bow.slope = 3.0f;  // replaced at the first block
    x->x_loopGain = 0.999f;
    x->x_barVel = 0.0f;
    // no mode runs until the frequency differs from this
    x->x_appliedFreq = x->x_freq;
    post("some people do this for a living...");
    return x;
}

void bowedbar_free(t_bowedbar* x) {
    for (auto& d : x->x_delay) DLineN_free(&d);
}

// The bow's velocity drives the bar in proportion: held within twice its
// range, below the bar limit. Past -1 .. 1 a loop gain grows every mode at every pass, and an
// integration constant the bar's velocity at every sample: both are held there.
void bowedbar_bv(t_bowedbar* x, t_floatarg f) { x->x_bowVel = quavelet::within(quavelet::single(f), -2.0f, 2.0f); }
void bowedbar_GAIN(t_bowedbar* x, t_floatarg f) { x->x_loopGain = quavelet::within(quavelet::single(f), -1.0f, 1.0f); }
void bowedbar_integration_const_(t_bowedbar* x, t_floatarg f) {
    x->x_integration = quavelet::within(quavelet::single(f), -1.0f, 1.0f);
}

t_int* bowedbar_perform(t_int* w) {
    auto* x = quavelet::arg<t_bowedbar>(w, 1);
    t_sample* out = quavelet::arg<t_sample>(w, 2);
    const int n = quavelet::argCount(w, 3);

    const float slope = x->x_slope, pos = x->x_bowPos, bowVel = x->x_bowVel;
    const float G = x->x_loopGain, q = x->x_integration, freq = x->x_freq;
    if (freq != x->x_appliedFreq) {
        bowedbar_setup(x);
        x->x_appliedFreq = freq;  // as read, before the limits
    }
    x->x_bow.slope = slope;
    bowedbar_setGains(x, pos);

    const int M = x->x_active;
    DLineN delay[kModes];
    BiQuad bandpass[kModes];
    for (int i = 0; i < M; i++) {
        delay[i] = x->x_delay[i];
        bandpass[i] = x->x_bandpass[i];
    }
    BowTabl bow = x->x_bow;
    float u = x->x_barVel;
    const float* gains = x->x_gain;
    // Dividing by a power of two is multiplying by its exact reciprocal:
    // the same float, without a division on every sample's path.
    const bool powerOfTwo = M > 0 && (M & (M - 1)) == 0;
    const float share = M > 0 ? 1.0f / static_cast<float>(M) : 0.0f;
    for (int k = 0; k < n; k++) {
        u = q * u;
        for (int i = 0; i < M; i++) u = u + G * delay[i].lastOutput;
        const float delta = bowVel - u;
        const float friction = BowTabl_lookup(&bow, delta);
        float sum = 0.0f;
        if (M > 0) {
            const float push = delta * friction;
            const float force = powerOfTwo ? push * share : push / static_cast<float>(M);
            for (int i = 0; i < M; i++) {
                const float in = delay[i].lastOutput * G + gains[i] * force;
                const float y = BiQuad_tick(&bandpass[i], in);
                DLineN_tick(&delay[i], y);
                sum += y;
            }
        }
        out[k] = 4.0f * sum;
    }
    // A bar that has run away starts again from rest (see kBarLimit).
    quavelet::settle(u);
    const bool runaway = !(std::fabs(u) < kBarLimit);
    for (int i = 0; i < M; i++) {
        DLineN_recover(&delay[i], n);
        BiQuad_recover(&bandpass[i]);
        if (runaway) {
            DLineN_clear(&delay[i]);
            BiQuad_clear(&bandpass[i]);
        }
        x->x_delay[i] = delay[i];
        x->x_bandpass[i] = bandpass[i];
    }
    BowTabl_recover(&bow);
    if (runaway) u = 0.0f;
    x->x_bow = bow;
    x->x_barVel = u;
    return w + 4;
}

void bowedbar_dsp(t_bowedbar* x, t_signal** sp) {
    // the modes follow a new rate at the next mode setup
    x->x_sr = quavelet::single(sp[0]->s_sr);
    quavelet::addSingleOutputPerform(bowedbar_perform, x, sp);
}

}  // namespace

QUAVELET_EXPORT void bowedbar_tilde_setup() {
    bowedbar_class = quavelet::newMultichannelClass<t_bowedbar>("bowedbar~", bowedbar_new, bowedbar_free);
    quavelet::addMainSignalInlet(bowedbar_class);
    quavelet::addSetter<&t_bowedbar::x_slope>(bowedbar_class, "float");
    quavelet::addSetter<&t_bowedbar::x_bowPos>(bowedbar_class, "bpos");
    quavelet::addMethod(bowedbar_class, "bv", bowedbar_bv);
    quavelet::addMethod(bowedbar_class, "GAIN", bowedbar_GAIN);
    quavelet::addMethod(bowedbar_class, "integration_const_", bowedbar_integration_const_);
    quavelet::addSetter<&t_bowedbar::x_freq>(bowedbar_class, "freq");
    quavelet::addMethod(bowedbar_class, "dsp", bowedbar_dsp);
}
