// bamboo~: bamboo wind chimes. Three chime resonances, all retuned at random
// around the centre frequency at every collision, with a spread between them
// and a randomness of their tuning. The output is the chimes' sum.
#include "frame/multichannel.hpp"
#include "shakers/models.hpp"

namespace {

t_class* bamboo_class;

struct t_bamboo {
    t_object x_obj;
    Particles x_shake;  // energy, sound level, gain, sound and system decay
    Resonator x_chimes[3];
    std::int64_t x_count;  // chimes
    float x_shake_damp;
    float x_shake_max;  // every change shakes
    float x_res_freq;   // centre, Hz
    std::int64_t x_countCopy;
    float x_resFreqCopy;
    float x_shakeDampCopy;
    float x_shakeMaxCopy;
    float x_res_spread;
    float x_res_random;
    float x_resSpreadCopy;
    float x_resRandomCopy;
    float x_sr;
};

constexpr float kChimeFrequencies[3] = {2800.0f, 2240.0f, 3360.0f};

void* bamboo_new() {
    auto* x = reinterpret_cast<t_bamboo*>(pd_new(bamboo_class));
    quavelet::addSignalOutlet(&x->x_obj);
    quavelet::addFloatInlets(&x->x_obj, {"res_freq", "shake_damp", "shake_max", "res_spread", "res_random"});
    x->x_sr = quavelet::single(sys_getsr());
    x->x_shake.energy = 0.0f;
    for (int k = 0; k < 3; k++) {
        Resonator_clear(&x->x_chimes[k]);
        x->x_chimes[k].a1 = Resonator_coefficient(kChimeFrequencies[k], x->x_sr, -1.99);
        x->x_chimes[k].a2 = 0.990025f;
    }
    x->x_shake.gain = 0.8f;
    x->x_shake.soundDecay = 0.95f;
    x->x_shake.systemDecay = 0.99995f;
    x->x_count = x->x_countCopy = 5;
    x->x_shake_damp = x->x_shakeDampCopy = 0.9f;
    x->x_shake_max = x->x_shakeMaxCopy = 0.0f;
    // the copy equals it: the chimes keep their creation tuning until the
    // first collision retunes them around 4000 Hz
    x->x_res_freq = x->x_resFreqCopy = 4000.0f;
    x->x_res_spread = x->x_resSpreadCopy = 0.0f;
    x->x_res_random = x->x_resRandomCopy = 0.0f;
    Random_seed(0);
    return x;
}

void bamboo_float(t_bamboo* x, t_floatarg f) { x->x_count = Shaker_count(f); }

// Clears the chimes and restores 5 chimes and their gain; the copy of the
// count stays, so a count other than 5 before makes the next block
// recompute the gain for 5. The energy stays.
void bamboo_bang(t_bamboo* x) {
    post("bamboo: zeroing delay lines");
    for (auto& chime : x->x_chimes) Resonator_clear(&chime);
    x->x_count = 5;
    x->x_shake.level = 0.0f;
    x->x_shake.gain = 0.8f;
}

t_int* bamboo_perform(t_int* w) {
    auto* x = quavelet::arg<t_bamboo>(w, 1);
    t_sample* out = quavelet::arg<t_sample>(w, 2);
    const int n = quavelet::argCount(w, 3);
    Particles shake = x->x_shake;
    Resonator chimes[3];
    for (int k = 0; k < 3; k++) chimes[k] = x->x_chimes[k];

    if (Shaker_noticeCount(&x->x_count, &x->x_countCopy))
        shake.gain = Shaker_gainLn(static_cast<double>(x->x_count), 30.0);
    // the centre, spread and randomness are read at every collision
    Shaker_notice(x->x_res_freq, &x->x_resFreqCopy);
    if (Shaker_notice(x->x_shake_damp, &x->x_shakeDampCopy)) shake.systemDecay = Shaker_systemDecay(x->x_shake_damp);
    if (Shaker_notice(x->x_shake_max, &x->x_shakeMaxCopy)) Particles_shake(&shake, x->x_shake_max);
    Shaker_notice(x->x_res_spread, &x->x_resSpreadCopy);
    Shaker_notice(x->x_res_random, &x->x_resRandomCopy);

    const std::int64_t count = x->x_count;
    const float centre = x->x_res_freq, spread = x->x_res_spread, randomness = x->x_res_random;
    for (int i = 0; i < n; i++)
        out[i] = BambooChimes_tick(&shake, chimes, centre, spread, randomness, x->x_sr, count);
    if (Voice_restAbove(std::span(chimes), nullptr, kBambooChimesRest)) shake.energy = shake.level = 0.0f;
    Particles_recover(&shake);
    for (int k = 0; k < 3; k++) {
        Resonator_recover(&chimes[k]);
        x->x_chimes[k] = chimes[k];
    }
    x->x_shake = shake;
    return w + 4;
}

void bamboo_dsp(t_bamboo* x, t_signal** sp) {
    x->x_sr = quavelet::single(sp[0]->s_sr);
    quavelet::addSingleOutputPerform(bamboo_perform, x, sp);
}

}  // namespace

QUAVELET_EXPORT void bamboo_tilde_setup() {
    bamboo_class = quavelet::newMultichannelClass<t_bamboo>("bamboo~", bamboo_new, nullptr);
    quavelet::addMainSignalInlet(bamboo_class);
    quavelet::addMethod(bamboo_class, "dsp", bamboo_dsp);
    quavelet::addMethod(bamboo_class, "float", bamboo_float);
    quavelet::addMethod(bamboo_class, "bang", bamboo_bang);
    quavelet::addSetter<&t_bamboo::x_res_freq>(bamboo_class, "res_freq");
    quavelet::addSetter<&t_bamboo::x_shake_damp>(bamboo_class, "shake_damp");
    quavelet::addSetter<&t_bamboo::x_shake_max>(bamboo_class, "shake_max");
    quavelet::addSetter<&t_bamboo::x_res_spread>(bamboo_class, "res_spread");
    quavelet::addSetter<&t_bamboo::x_res_random>(bamboo_class, "res_random");
}
