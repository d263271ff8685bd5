// gQ~: a stereo graphic equalizer of up to 20 peak/notch banks in series.
// Each bank mixes a second-order allpass A(z) with the direct signal,
// H(z) = 1 + (g - 1)/2 (1 - A(z)), so that a cut of gain g mirrors a boost
// of 1/g. The same settings act on both channels; each channel keeps its own
// filter states. Banks are edited through a current-bank pointer (the float,
// "bw", "bt"), which the perform routine designs at the next block, or
// directly by number ("updatebank"), designed at once.
#include <cmath>
#include <cstdint>

#include "frame/host.hpp"
#include "frame/text.hpp"
#include "frame/math.hpp"
#include "units/finite.hpp"
#include "units/limits.hpp"

namespace {

constexpr int kMaxBanks = 20;
constexpr int kStretch = 64;  // samples filtered bank after bank

// gQ~ and its lower-case twin gq~ are the same class under two names; each
// keeps its own pointer so that an object is always of the class it was
// created as.
t_class* gq_class;
t_class* gq_lower_class;

struct t_gq {
    t_object x_obj;
    float x_freq[kMaxBanks];       // centre frequency, Hz
    float x_bandwidth[kMaxBanks];  // fraction of the centre frequency
    float x_boost[kMaxBanks];      // linear gain at the centre frequency
    float x_w1L[kMaxBanks], x_w2L[kMaxBanks];  // left states
    float x_w1R[kMaxBanks], x_w2R[kMaxBanks];  // right states
    float x_b1[kMaxBanks], x_b2[kMaxBanks], x_fb1[kMaxBanks], x_fb2[kMaxBanks], x_b0[kMaxBanks];
    std::int64_t x_current;  // the bank the float, bw and bt edit
    std::int64_t x_banks;    // banks 0 .. x_banks - 1 are processed
    t_outlet* x_response;    // rf
    t_outlet* x_settings;    // setbank
    float x_sr;
    float x_freqCopy[kMaxBanks];  // remembered copies, current bank only
    float x_bandwidthCopy[kMaxBanks];
    float x_boostCopy[kMaxBanks];
};

// The widest band a bank is designed with, as a share of the rate.
constexpr double kWidestBand = 0.49;
// The largest boost a bank is designed with (18 dB), twice the 4 (12 dB)
// of the help's boxes: banks in series multiply their boosts.
constexpr float kLoudestBoost = 8.0f;

// cos(2 pi / 10000), rounded to single.
constexpr float kEdgeCosine = 0.999999803f;

// Designs the current bank from centre frequency f, boost g and bandwidth
// fraction b, with the rounding points of the design written out.
void setFreqBoostBandwidth(t_gq* x, float f, float g, float b) {
    const std::int64_t k = x->x_current;
    x->x_freq[k] = f;
    x->x_boost[k] = g;
    x->x_bandwidth[k] = b;
    if (std::isnan(g)) return;  // neither a cut nor a boost: nothing to design
    // Below 0 a boost, and a band below 0 Hz, put a pole outside the unit
    // circle: a boost is designed within 0 .. kLoudestBoost, a band with its
    // width. The stored settings stay as given.
    g = quavelet::within(g, 0.0f, kLoudestBoost);
    const float bandwidthHz = std::fabs(b * f);
    const float h = g - 1.0f;
    // A band at or past half the rate has no tangent: past a right angle it
    // turns negative and the bank's poles leave the unit circle, even at a
    // boost of 1. It is designed as the widest band; narrower ones keep
    // their design exactly.
    const double sr = x->x_sr;
    const double hz = 2.0 * static_cast<double>(bandwidthHz) >= sr ? kWidestBand * sr : bandwidthHz;
    const double t = quavelet::math::tan(hz * 6.283185307 / (2.0 * sr));
    // A centre at 0 Hz or half the rate (or where its cosine rounds to 1 in
    // size) puts a pole on the unit circle, where a boost piles its input up
    // without bound: the cosine is held within that of a ten-thousandth of
    // the rate from either end, far below any centre of the range.
    const float cs = quavelet::within(
        static_cast<float>(quavelet::math::cos(static_cast<double>(f) * 6.283185307 / static_cast<double>(x->x_sr))),
        -kEdgeCosine, kEdgeCosine);
    const float d = -cs;
    const double gd = g;
    // a cut of boost 0 over no band at all is 0/0: its limit along boost 0 is
    // 1, the silent bank that every other band of boost 0 designs
    const float a = g > 1.0f                  ? static_cast<float>((t - 1.0) / (t + 1.0))
                    : g == 0.0f && t == 0.0 ? 1.0f
                                            : static_cast<float>((t - gd) / (gd + t));
    x->x_b0[k] = static_cast<float>(static_cast<double>(h) * (1.0 + static_cast<double>(a)) * 0.5 + 1.0);
    x->x_b1[k] = (1.0f - a) * d;
    x->x_b2[k] = static_cast<float>(-static_cast<double>(a) - static_cast<double>((a + 1.0f) * h) * 0.5);
    x->x_fb1[k] = static_cast<float>((1.0 - static_cast<double>(a)) * static_cast<double>(cs));
    x->x_fb2[k] = a;
}

// Every bank flat at 440 Hz with bandwidth 0.1, states cleared, the copies
// set apart from the settings so that the first block designs the current
// bank once more.
void resetBanks(t_gq* x) {
    for (int i = 0; i < kMaxBanks; i++) {
        x->x_freq[i] = 440.0f;
        x->x_bandwidth[i] = 0.1f;
        x->x_boost[i] = 1.0f;
        x->x_freqCopy[i] = 232.0f;
        x->x_bandwidthCopy[i] = 0.13f;
        x->x_boostCopy[i] = 1.0f;
        x->x_w1L[i] = x->x_w2L[i] = x->x_w1R[i] = x->x_w2R[i] = 0.0f;
        x->x_b0[i] = 1.0f;
        x->x_b1[i] = x->x_b2[i] = x->x_fb1[i] = x->x_fb2[i] = 0.0f;
    }
    setFreqBoostBandwidth(x, 440.0f, 1.0f, 0.1f);
}

void* gq_create(t_class* cls, t_floatarg banks, t_floatarg second) {
    auto* x = reinterpret_cast<t_gq*>(pd_new(cls));
    quavelet::addSignalOutlet(&x->x_obj);
    quavelet::addSignalOutlet(&x->x_obj);
    x->x_response = quavelet::addFloatOutlet(&x->x_obj);
    x->x_settings = quavelet::addListOutlet(&x->x_obj);
    quavelet::addSignalInlet(&x->x_obj);
    quavelet::addFloatInlets(&x->x_obj, {"bw", "bt", "rf"});
    x->x_sr = quavelet::single(sys_getsr());
    x->x_banks = quavelet::truncateTo<std::int64_t>(banks);
    post("gQ: initial coeff =  %s banks", quavelet::fixedText(second).text);
    if (x->x_banks > kMaxBanks) {
        // the tables hold 20 banks
        x->x_banks = kMaxBanks;
        post("gQ: number of banks limited to %d", kMaxBanks);
    } else if (x->x_banks > 0) {
        post("gQ: using %d banks", static_cast<int>(x->x_banks));
    } else {
        x->x_banks = 1;
        post("gQ: number of banks set to %d", 1);
    }
    x->x_current = 0;
    resetBanks(x);
    return x;
}

void* gq_new(t_floatarg banks, t_floatarg second) { return gq_create(gq_class, banks, second); }
void* gq_lower_new(t_floatarg banks, t_floatarg second) { return gq_create(gq_lower_class, banks, second); }

void gq_float(t_gq* x, t_floatarg f) { x->x_freq[x->x_current] = quavelet::single(f); }
void gq_bw(t_gq* x, t_floatarg b) { x->x_bandwidth[x->x_current] = quavelet::single(b); }
void gq_bt(t_gq* x, t_floatarg g) { x->x_boost[x->x_current] = quavelet::single(g); }

void gq_setbank(t_gq* x, t_floatarg v) {
    const std::int64_t k = quavelet::truncateClamped<std::int64_t>(v, 0, x->x_banks - 1);
    x->x_current = k;
    t_atom list[3];
    SETFLOAT(&list[0], x->x_freq[k]);
    SETFLOAT(&list[1], x->x_bandwidth[k]);
    SETFLOAT(&list[2], x->x_boost[k]);
    outlet_list(x->x_settings, &s_list, 3, list);
    post("gQ: bank %d: center frequency %s", static_cast<int>(k), quavelet::fixedText(x->x_freq[k]).text);
    post("gQ: bank %d: bandwidth %s", static_cast<int>(k), quavelet::fixedText(x->x_bandwidth[k]).text);
    post("gQ: bank %d: boost %s", static_cast<int>(k), quavelet::fixedText(x->x_boost[k]).text);
}

void gq_updatebank(t_gq* x, t_floatarg bank, t_floatarg f, t_floatarg b, t_floatarg g) {
    // truncated toward zero it lies in 0..19; NaN lies nowhere
    if (!(bank > -1.0f && bank < static_cast<float>(kMaxBanks))) {
        post("gQ: not a valid bank number");
        return;
    }
    const std::int64_t current = x->x_current;
    x->x_current = quavelet::truncateTo<std::int64_t>(bank);
    setFreqBoostBandwidth(x, quavelet::single(f), quavelet::single(g), quavelet::single(b));
    x->x_current = current;
}

// The product of every processed bank's magnitude response at f Hz, from
// the stored coefficients.
void gq_rf(t_gq* x, t_floatarg hz) {
    const float f = quavelet::single(hz);
    const float w = static_cast<float>(static_cast<double>(f) * 6.283185307 / static_cast<double>(x->x_sr));
    const double cw = quavelet::math::cos(static_cast<double>(w)), sw = quavelet::math::sin(static_cast<double>(w));
    const double c2w = quavelet::math::cos(2.0 * static_cast<double>(w)), s2w = quavelet::math::sin(2.0 * static_cast<double>(w));
    float product = 1.0f;
    for (std::int64_t i = 0; i < x->x_banks; i++) {
        float factor = 1.0f;
        if (x->x_boost[i] != 1.0f) {
            const double b0 = x->x_b0[i], b1 = x->x_b1[i], b2 = x->x_b2[i], fb1 = x->x_fb1[i], fb2 = x->x_fb2[i];
            const float nr = static_cast<float>(b0 * c2w + b1 * cw + b2);
            const float ni = static_cast<float>(b0 * s2w + b1 * sw);
            const float dr = static_cast<float>(c2w - fb1 * cw - fb2);
            const float di = static_cast<float>(s2w - fb1 * sw);
            const double num = static_cast<double>(nr) * nr + static_cast<double>(ni) * ni;
            const double den = static_cast<double>(dr) * dr + static_cast<double>(di) * di;
            // a bank whose numerator vanishes passes nothing there, even where
            // its denominator vanishes too (a boost of 0 at 0 Hz)
            factor = num == 0.0 ? 0.0f : static_cast<float>(std::fabs(std::sqrt(num / den)));
        }
        product = product * factor;
    }
    outlet_float(x->x_response, product);
}

void gq_clear(t_gq* x) {
    post("gQ: clearing delay lines");
    for (int i = 0; i < kMaxBanks; i++) x->x_w1L[i] = x->x_w2L[i] = x->x_w1R[i] = x->x_w2R[i] = 0.0f;
}

void gq_clearsettings(t_gq* x) {
    post("gQ: clearing settings and delay lines");
    resetBanks(x);
}

// A bank's two states go back to rest together once either is not finite.
inline void settleSection(float& w1, float& w2) {
    if (!quavelet::allFinite(w1, w2)) w1 = w2 = 0.0f;
}

t_int* gq_performStereo(t_int* w) {
    auto* x = quavelet::arg<t_gq>(w, 1);
    const t_sample* inL = quavelet::arg<t_sample>(w, 2);
    const t_sample* inR = quavelet::arg<t_sample>(w, 3);
    t_sample* outL = quavelet::arg<t_sample>(w, 4);
    t_sample* outR = quavelet::arg<t_sample>(w, 5);
    const int n = quavelet::argCount(w, 6);
    const std::int64_t k = x->x_current;
    const float f = x->x_freq[k], bw = x->x_bandwidth[k], g = x->x_boost[k];
    const int banks = static_cast<int>(x->x_banks);

    // this block sounds with the coefficients as they stand now
    float b0[kMaxBanks], b1[kMaxBanks], b2[kMaxBanks], fb1[kMaxBanks], fb2[kMaxBanks];
    float w1L[kMaxBanks], w2L[kMaxBanks], w1R[kMaxBanks], w2R[kMaxBanks];
    for (int i = 0; i < banks; i++) {
        b0[i] = x->x_b0[i];
        b1[i] = x->x_b1[i];
        b2[i] = x->x_b2[i];
        fb1[i] = x->x_fb1[i];
        fb2[i] = x->x_fb2[i];
        w1L[i] = x->x_w1L[i];
        w2L[i] = x->x_w2L[i];
        w1R[i] = x->x_w1R[i];
        w2R[i] = x->x_w2R[i];
    }

    // a changed setting of the current bank is designed for the next block
    if (f != x->x_freqCopy[k]) {
        x->x_freqCopy[k] = f;
        setFreqBoostBandwidth(x, f, g, bw);
    }
    if (bw != x->x_bandwidthCopy[k]) {
        x->x_bandwidthCopy[k] = bw;
        setFreqBoostBandwidth(x, f, g, bw);
    }
    if (g != x->x_boostCopy[k]) {
        x->x_boostCopy[k] = g;
        setFreqBoostBandwidth(x, f, g, bw);
    }

    // Bank after bank over a stretch of samples, each bank's states in
    // registers: every bank sees the same input sequence as it would sample
    // after sample, so the arithmetic and its result are the same. Both
    // inputs of a stretch are read before any output of it is written.
    for (int start = 0; start < n; start += kStretch) {
        const int m = n - start < kStretch ? n - start : kStretch;
        float left[kStretch], right[kStretch];
        for (int j = 0; j < m; j++) {
            left[j] = quavelet::single(inL[start + j]);
            right[j] = quavelet::single(inR[start + j]);
        }
        for (int i = 0; i < banks; i++) {
            const float c0 = b0[i], c1 = b1[i], c2 = b2[i], f1 = fb1[i], f2 = fb2[i];
            float l1 = w1L[i], l2 = w2L[i], r1 = w1R[i], r2 = w2R[i];
            for (int j = 0; j < m; j++) {
                const float vl = (f1 * l1 + left[j]) + f2 * l2;
                const float vr = (f1 * r1 + right[j]) + f2 * r2;
                left[j] = (c2 * l2) + ((c1 * l1) + (c0 * vl));
                right[j] = (c2 * r2) + ((c1 * r1) + (c0 * vr));
                l2 = l1;
                l1 = vl;
                r2 = r1;
                r1 = vr;
            }
            w1L[i] = l1;
            w2L[i] = l2;
            w1R[i] = r1;
            w2R[i] = r2;
        }
        for (int j = 0; j < m; j++) {
            outL[start + j] = left[j];
            outR[start + j] = right[j];
        }
    }

    for (int i = 0; i < banks; i++) {
        settleSection(w1L[i], w2L[i]);
        settleSection(w1R[i], w2R[i]);
        // A silent bank (a boost of 0) passes nothing of its states, whose
        // poles lie on the unit circle: they would pile up its input without
        // bound and give it all out at the next boost. They rest instead.
        if (b0[i] == 0.0f && b1[i] == 0.0f && b2[i] == 0.0f) w1L[i] = w2L[i] = w1R[i] = w2R[i] = 0.0f;
        x->x_w1L[i] = w1L[i];
        x->x_w2L[i] = w2L[i];
        x->x_w1R[i] = w1R[i];
        x->x_w2R[i] = w2R[i];
    }
    return w + 7;
}

void gq_dsp(t_gq* x, t_signal** sp) {
    x->x_sr = quavelet::single(sp[0]->s_sr);
    dsp_add(gq_performStereo, 6, x, sp[0]->s_vec, sp[1]->s_vec, sp[2]->s_vec, sp[3]->s_vec,
            static_cast<t_int>(sp[0]->s_n));
}

template <class Ctor>
t_class* registerClass(const char* name, Ctor ctor) {
    t_class* c = quavelet::newClass<t_gq>(name, ctor, nullptr, A_DEFFLOAT, A_DEFFLOAT);
    quavelet::addMainSignalInlet(c);  // its floats set a frequency
    quavelet::addMethod(c, "dsp", gq_dsp);
    quavelet::addMethod(c, "float", gq_float);
    quavelet::addMethod(c, "clear", gq_clear);
    quavelet::addMethod(c, "clearsettings", gq_clearsettings);
    quavelet::addMethod(c, "updatebank", gq_updatebank);
    quavelet::addMethod(c, "setbank", gq_setbank);
    quavelet::addMethod(c, "bw", gq_bw);
    quavelet::addMethod(c, "bt", gq_bt);
    quavelet::addMethod(c, "rf", gq_rf);
    return c;
}

}  // namespace

QUAVELET_EXPORT void gQ_tilde_setup() { gq_class = registerClass("gQ~", gq_new); }

// Not called by the loader: a host finds it through a library file named gq~.
QUAVELET_EXPORT void gq_tilde_setup() {
    gq_lower_class = registerClass("gq~", gq_lower_new);
    quavelet::setHelp(gq_lower_class, "gQ~");  // the one help patch of both names
}
