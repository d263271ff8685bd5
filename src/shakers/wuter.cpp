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

struct t_wuter {
    t_object x_obj;
    float x_energy;  // the sound level each drop starts at; never changes
    Resonator x_res[3];
    CoefficientGlide x_glide[3];  // each resonator's coefficient as its centre glides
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
        CoefficientGlide_clear(&x->x_glide[k]);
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
    CoefficientGlide glide[3];
    for (int k = 0; k < 3; k++) {
        res[k] = x->x_res[k];
        glide[k] = x->x_glide[k];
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
    // In chunks, three passes: the drops, draws and glides sample by sample;
    // each resonator's coefficients over the chunk, its glide alone in the
    // registers; then the resonators and the output. Every value is
    // computed as in one pass, in the same order.
    constexpr int kChunk = 64;
    float freqAt[3][kChunk], coefficientAt[3][kChunk], inputAt[3][kChunk], leftAt[kChunk], rightAt[kChunk];
    bool glidesAt[3][kChunk];
    for (int start = 0; start < n; start += kChunk) {
        const int m = n - start < kChunk ? n - start : kChunk;
        for (int i = 0; i < m; i++) {
            // a drop when the count exceeds floor(r * 32767 / 32768), that is r <= count
            if (count > (Random_draw15() * 32767) / 32768) wuter_drop(&d, energy, base, spread, randomness);
            for (int k = 0; k < 3; k++) {
                d.amp[k] = static_cast<float>(static_cast<double>(d.amp[k]) * 0.9985);
                glidesAt[k][i] = static_cast<double>(d.amp[k]) > 0.001;
                if (glidesAt[k][i]) d.freq[k] = static_cast<float>(static_cast<double>(d.freq[k]) * 1.0001);
                freqAt[k][i] = d.freq[k];
            }
            d.level = soundDecay * d.level;
            const float in = Noise_tick() * d.level;
            for (int k = 0; k < 3; k++) inputAt[k][i] = d.amp[k] * in;
            leftAt[i] = d.leftGain;
            rightAt[i] = d.rightGain;
        }
        for (int k = 0; k < 3; k++) {
            CoefficientGlide g = glide[k];
            float a1 = res[k].a1;
            for (int i = 0; i < m; i++) {
                if (glidesAt[k][i]) a1 = CoefficientGlide_next(&g, freqAt[k][i], sr, -1.997);
                coefficientAt[k][i] = a1;
            }
            glide[k] = g;
        }
        for (int i = 0; i < m; i++) {
            float y[3];
            for (int k = 0; k < 3; k++) {
                res[k].a1 = coefficientAt[k][i];
                y[k] = Resonator_tick(&res[k], inputAt[k][i], kDropsRest);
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
        x->x_glide[k] = glide[k];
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
