// wuter~: dripping water in stereo. Drops fall at random; each picks one of
// three resonators, tunes it at random around the base frequency, gives it a
// random amplitude and a random place between left and right, and restarts a
// burst of noise. While a resonator's amplitude is audible its frequency
// glides upward, giving each drop its rising pitch. The energy never decays:
// every drop starts at the same sound level.
#include "shakers/glide.hpp"
#include "shakers/models.hpp"

namespace {

t_class* wuter_class;

// The ringing stable settings stay below (about 700: dense drops at low
// frequencies), with a wide margin: above it the drops are brought back to
// rest (Voice_restAbove).
constexpr float kDropsRest = 2000.0f;

// A resonator's centre glides while its amplitude, in double, exceeds
// 0.001: as a float, while it exceeds the float just below 0.001.
constexpr float kAudibleAbove = 0x1.0624dcp-10f;
static_assert(static_cast<double>(kAudibleAbove) < 0.001 && static_cast<double>(0x1.0624dep-10f) > 0.001);

struct t_wuter {
    t_object x_obj;
    float x_energy;  // the sound level each drop starts at; never changes
    Resonator x_res[3];
    float x_level;      // sound level
    float x_amp[3];     // each resonator's input amplitude
    float x_soundDecay;
    float x_freq[3];    // each resonator's centre, Hz, once a drop has tuned it
    std::int64_t x_count;  // drop density
    float x_shake_dump;  // sets the spread, when it changes
    float x_shake_max;   // sets the randomness, when it changes
    float x_res_freq;    // base frequency, Hz
    float x_spread;
    float x_randomness;
    std::int64_t x_countCopy;
    float x_resFreqCopy;
    float x_shakeDumpCopy;
    float x_shakeMaxCopy;
    OutputDelay x_delay;
    float x_leftGain;
    float x_rightGain;
    float x_sr;
};

// The creation argument is taken and ignored.
void* wuter_new(t_floatarg) {
    auto* x = reinterpret_cast<t_wuter*>(pd_new(wuter_class));
    quavelet::addSignalOutlet(&x->x_obj);
    quavelet::addSignalOutlet(&x->x_obj);
    quavelet::addFloatInlets(&x->x_obj, {"res_freq", "shake_dump", "shake_max"});
    x->x_sr = quavelet::single(sys_getsr());
    x->x_energy = 1.0f;
    x->x_level = 0.0f;
    x->x_soundDecay = 0.95f;
    // the frequency fields start as angles (600, 1200 and 1800 Hz); from the
    // first drop on they are read as Hz
    constexpr double angles[3] = {3769.9111842, 7539.8223684, 11309.7335526};
    for (int k = 0; k < 3; k++) {
        Resonator_clear(&x->x_res[k]);
        x->x_freq[k] = static_cast<float>(angles[k] / static_cast<double>(x->x_sr));
        x->x_res[k].a1 = static_cast<float>(quavelet::math::cos(static_cast<double>(x->x_freq[k])) * -1.997);
        x->x_res[k].a2 = 0.99700224f;
        x->x_amp[k] = 0.0f;
    }
    x->x_count = x->x_countCopy = 4;
    // the copies equal their parameters: spread and randomness stay 0.25
    // until shake_dump or shake_max change
    x->x_shake_dump = x->x_shakeDumpCopy = 0.9f;
    x->x_shake_max = x->x_shakeMaxCopy = 0.9f;
    x->x_res_freq = x->x_resFreqCopy = 500.0f;
    x->x_spread = x->x_randomness = 0.25f;
    OutputDelay_clear(&x->x_delay);
    x->x_leftGain = x->x_rightGain = 0.76f;
    Random_seed(0);
    return x;
}

void wuter_float(t_wuter* x, t_floatarg f) { x->x_count = Shaker_count(f); }

void wuter_bang(t_wuter* x) {
    post("wuter: zeroing delay lines");
    OutputDelay_clear(&x->x_delay);
    for (auto& r : x->x_res) Resonator_clear(&r);
}

using quavelet::lanes::Floats4;
using Ints4 = std::int32_t __attribute__((vector_size(16)));

// Each lane times c in double, rounded back to single, as the scalar
// static_cast<float>(static_cast<double>(v) * c) gives it.
inline Floats4 timesInDouble(Floats4 v, double c) {
    using quavelet::lanes::Doubles4;
    return __builtin_convertvector(__builtin_convertvector(v, Doubles4) * c, Floats4);
}

// What a drop sets: its place, one resonator's frequency and amplitude.
struct Drop {
    float level, leftGain, rightGain;
    float freq[3], amp[3];
};

// A drop: the level restarts, a place between left and right, then one of
// the three resonators tuned around the base f with spread s and randomness
// q (resonator 1 at (1 - s + qN) f, 2 at (1 + qN) f, 3 at (1 + 2s + 2qN) f)
// and given the amplitude |N'|.
void wuter_drop(Drop* d, float energy, float base, float spread, float randomness) {
    d->level = energy;
    d->leftGain = static_cast<float>(static_cast<double>(static_cast<float>(Random_draw15())) * 3.0519e-05);
    d->rightGain = 1.0f - d->leftGain;
    const int j = (3 * Random_draw15()) >> 15;
    const double f = base, s = spread, q = randomness;
    const float n = Noise_tick();
    if (j == 0) d->freq[0] = static_cast<float>((static_cast<double>(n * randomness) + (1.0 - s)) * f);
    if (j == 1) d->freq[1] = static_cast<float>((static_cast<double>(n * randomness) + 1.0) * f);
    if (j == 2) d->freq[2] = static_cast<float>((static_cast<double>(n) * (2.0 * q) + (1.0 + 2.0 * s)) * f);
    d->amp[j] = std::fabs(Noise_tick());
}

t_int* wuter_perform(t_int* w) {
    auto* x = quavelet::arg<t_wuter>(w, 1);
    t_sample* left = quavelet::arg<t_sample>(w, 2);
    t_sample* right = quavelet::arg<t_sample>(w, 3);
    const int n = quavelet::argCount(w, 4);
    Drop d{x->x_level, x->x_leftGain, x->x_rightGain, {}, {}};
    Resonator res[3];
    for (int k = 0; k < 3; k++) {
        res[k] = x->x_res[k];
        d.freq[k] = x->x_freq[k];
        d.amp[k] = x->x_amp[k];
    }
    OutputDelay delay = x->x_delay;

    // a new count gives resonator 1 a loud amplitude, gliding from where it is
    if (Shaker_noticeCount(&x->x_count, &x->x_countCopy))
        d.amp[0] = Shaker_gainLn(static_cast<double>(x->x_count), 30.0);
    Shaker_notice(x->x_res_freq, &x->x_resFreqCopy);  // drops read the base frequency
    if (Shaker_notice(x->x_shake_dump, &x->x_shakeDumpCopy)) x->x_spread = x->x_shake_dump;
    if (Shaker_notice(x->x_shake_max, &x->x_shakeMaxCopy)) x->x_randomness = x->x_shake_max;

    const std::int64_t count = x->x_count;
    const float energy = x->x_energy, base = x->x_res_freq, spread = x->x_spread, randomness = x->x_randomness;
    const float soundDecay = x->x_soundDecay, sr = x->x_sr;
    // In chunks, three passes: the drops, draws, decays and glides sample
    // by sample, the three resonators in lanes (the fourth idle); the
    // coefficients of the gliding centres over the chunk, in lanes; then the
    // resonators and the output. Every value is computed as in one pass, in
    // the same order.
    constexpr int kChunk = 64;
    alignas(16) float freqAt[kChunk + 1][4];
    alignas(16) float inputAt[kChunk][4];
    alignas(16) std::int32_t glidesAt[kChunk][4];
    float coefficientAt[3][kChunk + 1], leftAt[kChunk], rightAt[kChunk];
    for (int start = 0; start < n; start += kChunk) {
        const int m = n - start < kChunk ? n - start : kChunk;
        Floats4 amp = {d.amp[0], d.amp[1], d.amp[2], 0.0f}, freq = {d.freq[0], d.freq[1], d.freq[2], 0.0f};
        Ints4 gliding = {0, 0, 0, 0};
        for (int i = 0; i < m; i++) {
            // a drop when the count exceeds floor(r * 32767 / 32768), that is r <= count
            if (count > (Random_draw15() * 32767) / 32768) {
                for (int k = 0; k < 3; k++) d.amp[k] = amp[k], d.freq[k] = freq[k];
                wuter_drop(&d, energy, base, spread, randomness);
                amp = Floats4{d.amp[0], d.amp[1], d.amp[2], 0.0f};
                freq = Floats4{d.freq[0], d.freq[1], d.freq[2], 0.0f};
            }
            amp = timesInDouble(amp, 0.9985);
            const Ints4 glides = amp > kAudibleAbove;
            gliding -= glides;
            freq = glides ? timesInDouble(freq, 1.0001) : freq;
            __builtin_memcpy(freqAt[i], &freq, sizeof freq);
            __builtin_memcpy(glidesAt[i], &glides, sizeof glides);
            d.level = soundDecay * d.level;
            const Floats4 input = amp * (Noise_tick() * d.level);
            __builtin_memcpy(inputAt[i], &input, sizeof input);
            leftAt[i] = d.leftGain;
            rightAt[i] = d.rightGain;
        }
        for (int k = 0; k < 3; k++) d.amp[k] = amp[k], d.freq[k] = freq[k];
        __builtin_memcpy(freqAt[m], freqAt[m - 1], sizeof freqAt[m]);  // read when m is odd
        for (int k = 0; k < 3; k++)
            res[k].a1 = Resonator_glidingCoefficients<4>(&freqAt[0][k], &glidesAt[0][k], m, gliding[k], sr, -1.997,
                                                         res[k].a1, coefficientAt[k]);
        for (int i = 0; i < m; i++) {
            float y[3];
            for (int k = 0; k < 3; k++) {
                res[k].a1 = coefficientAt[k][i];
                y[k] = Resonator_tick(&res[k], inputAt[i][k], kDropsRest);
            }
            const float s = (y[2] + (y[1] + y[0])) * 4.0f;
            const float out = OutputDelay_push(&delay, s) - s;
            left[start + i] = leftAt[i] * out;
            right[start + i] = out * rightAt[i];
        }
    }
    // the drops go on falling: each new one rings from rest
    if (Voice_restAbove(std::span(res), &delay, kDropsRest)) d.level = d.amp[0] = d.amp[1] = d.amp[2] = 0.0f;
    OutputDelay_recover(&delay);
    quavelet::settle(d.level, d.leftGain, d.rightGain);
    for (int k = 0; k < 3; k++) {
        Resonator_recover(&res[k]);
        quavelet::settle(d.freq[k], d.amp[k]);
        x->x_res[k] = res[k];
        x->x_freq[k] = d.freq[k];
        x->x_amp[k] = d.amp[k];
    }
    x->x_level = d.level;
    x->x_leftGain = d.leftGain;
    x->x_rightGain = d.rightGain;
    x->x_delay = delay;
    return w + 5;
}

void wuter_dsp(t_wuter* x, t_signal** sp) {
    x->x_sr = quavelet::single(sp[0]->s_sr);
    dsp_add(wuter_perform, 4, x, sp[0]->s_vec, sp[1]->s_vec, static_cast<t_int>(sp[0]->s_n));
}

}  // namespace

QUAVELET_EXPORT void wuter_tilde_setup() {
    wuter_class = quavelet::newClass<t_wuter>("wuter~", wuter_new, nullptr, A_DEFFLOAT);
    quavelet::addMethod(wuter_class, "dsp", wuter_dsp);
    quavelet::addMethod(wuter_class, "float", wuter_float);
    quavelet::addMethod(wuter_class, "bang", wuter_bang);
    quavelet::addSetter<&t_wuter::x_res_freq>(wuter_class, "res_freq");
    quavelet::addSetter<&t_wuter::x_shake_dump>(wuter_class, "shake_dump");
    quavelet::addSetter<&t_wuter::x_shake_max>(wuter_class, "shake_max");
}
