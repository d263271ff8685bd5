// sleigh~: sleigh bells. Five bell resonances; every collision retunes each
// bell at random around its frequency (the first by up to 5 %, the others by
// up to 3 %). The output is s[n-2] - s[n] of the bells' sum.
#include "frame/multichannel.hpp"
#include "shakers/models.hpp"

namespace {

t_class* sleigh_class;
struct t_sleigh {
    t_object x_obj;
    Particles x_shake;  // energy, sound level, gain, sound and system decay
    Resonator x_bells[5];
    std::int64_t x_count;  // bells
    float x_shake_damp;
    float x_shake_max;  // every change shakes
    float x_res_freq[5];  // res_freq, res_freq1 .. res_freq4: bells 1 to 5, Hz
    // The copies hold the values the last block acted on. A setter writes only the parameter, and
    // the next block finds the difference.
    std::int64_t x_countCopy;
    float x_shakeDampCopy;
    float x_shakeMaxCopy;
    float x_resFreqCopy[5];
    OutputDelay x_delay;
    float x_sr;
    // Seconds per sample, the reciprocal of x_sr. The two must change together, since
    // SleighBells_run gets only this one.
    float x_period;
};

constexpr float kBellFrequencies[5] = {2500.0f, 5300.0f, 6500.0f, 8300.0f, 9800.0f};

void* sleigh_new() {
    auto* x = reinterpret_cast<t_sleigh*>(pd_new(sleigh_class));
    quavelet::addSignalOutlet(&x->x_obj);
    // Patch cords are stored by inlet position, so this order must stay: shake_damp and shake_max
    // sit between the first bell's frequency and the other four.
    quavelet::addFloatInlets(&x->x_obj,
                          {"res_freq", "shake_damp", "shake_max", "res_freq1", "res_freq2", "res_freq3", "res_freq4"});
    x->x_sr = quavelet::single(sys_getsr());
    x->x_period = 1.0f / x->x_sr;
    x->x_shake.energy = 0.0f;
    for (int k = 0; k < 5; k++) {
        Resonator_clear(&x->x_bells[k]);
        // The pair 1.98 = 2 * 0.99 and 0.9801 = 0.99 * 0.99 puts the poles at radius 0.99. A new
        // centre needs only a new a1; a2 sets the ring time and stays.
        x->x_bells[k].a1 = Resonator_coefficient(kBellFrequencies[k], x->x_sr, -1.98);
        x->x_bells[k].a2 = 0.9801f;
        x->x_res_freq[k] = x->x_resFreqCopy[k] = kBellFrequencies[k];
    }
    x->x_shake.gain = 0.25f;
    x->x_shake.soundDecay = 0.97f;
    x->x_shake.systemDecay = 0.9994f;
    // Parameters and copies start equal, so the first block neither shakes nor replaces the gain
    // and system decay set above.
    x->x_count = x->x_countCopy = 32;
    x->x_shake_damp = x->x_shakeDampCopy = 0.9f;
    x->x_shake_max = x->x_shakeMaxCopy = 0.9f;
    OutputDelay_clear(&x->x_delay);
    Random_seed(0);
    return x;
}

void sleigh_float(t_sleigh* x, t_floatarg f) { x->x_count = Shaker_count(f); }

// Silences the ringing only: energy, sound level and tuning stay, so a shake under way goes on
// exciting the bells.
void sleigh_bang(t_sleigh* x) {
    post("sleigh: zeroing delay lines");
    OutputDelay_clear(&x->x_delay);
    for (auto& bell : x->x_bells) Resonator_clear(&bell);
}

t_int* sleigh_perform(t_int* w) {
    auto* x = quavelet::arg<t_sleigh>(w, 1);
    t_sample* out = quavelet::arg<t_sample>(w, 2);
    const int n = quavelet::argCount(w, 3);
    // The block works on local copies and stores them at the end; a change made to the object's
    // own state in between would be overwritten.
    Particles shake = x->x_shake;
    Resonator bells[5];
    for (int k = 0; k < 5; k++) bells[k] = x->x_bells[k];
    OutputDelay delay = x->x_delay;

    if (Shaker_noticeCount(&x->x_count, &x->x_countCopy))
        shake.gain = Shaker_gainLn(static_cast<double>(x->x_count), 30.0);
    Shaker_notice(x->x_res_freq[0], &x->x_resFreqCopy[0]);  // the bells read their frequencies at collisions
    if (Shaker_notice(x->x_shake_damp, &x->x_shakeDampCopy)) shake.systemDecay = Shaker_systemDecay(x->x_shake_damp);
    if (Shaker_notice(x->x_shake_max, &x->x_shakeMaxCopy)) Particles_shake(&shake, x->x_shake_max);
    for (int k = 1; k < 5; k++) Shaker_notice(x->x_res_freq[k], &x->x_resFreqCopy[k]);

    // Read after the notice above, which gets x_count by address.
    const std::int64_t count = x->x_count;
    SleighBells_run(&shake, std::span(bells), x->x_res_freq, x->x_period, count, &delay, out, n);
    // Bells that ring past the limit are put to rest. The energy and level go to 0 with them, or
    // the same shake would drive them up again.
    if (Voice_restAbove(std::span(bells), &delay, kSleighBellsRest)) shake.energy = shake.level = 0.0f;
    Particles_recover(&shake);
    OutputDelay_recover(&delay);
    for (int k = 0; k < 5; k++) {
        Resonator_recover(&bells[k]);
        x->x_bells[k] = bells[k];
    }
    x->x_shake = shake;
    x->x_delay = delay;
    return w + 4;
}

void sleigh_dsp(t_sleigh* x, t_signal** sp) {
    x->x_sr = quavelet::single(sp[0]->s_sr);
    // The bells keep their old a1 here; the new period reaches them when collisions retune them.
    x->x_period = 1.0f / x->x_sr;
    quavelet::addSingleOutputPerform(sleigh_perform, x, sp);
}

}  // namespace

QUAVELET_EXPORT void sleigh_tilde_setup() {
    sleigh_class = quavelet::newMultichannelClass<t_sleigh>("sleigh~", sleigh_new, nullptr);
    quavelet::addMainSignalInlet(sleigh_class);
    quavelet::addMethod(sleigh_class, "dsp", sleigh_dsp);
    quavelet::addMethod(sleigh_class, "float", sleigh_float);
    quavelet::addMethod(sleigh_class, "bang", sleigh_bang);
    // The selector's number is the array index, one less than the bell's: res_freq4 sets
    // x_res_freq[4], the fifth bell, which starts at 9800 Hz.
    quavelet::addSetter<&t_sleigh::x_res_freq, 0>(sleigh_class, "res_freq");
    quavelet::addSetter<&t_sleigh::x_shake_damp>(sleigh_class, "shake_damp");
    quavelet::addSetter<&t_sleigh::x_shake_max>(sleigh_class, "shake_max");
    quavelet::addSetter<&t_sleigh::x_res_freq, 1>(sleigh_class, "res_freq1");
    quavelet::addSetter<&t_sleigh::x_res_freq, 2>(sleigh_class, "res_freq2");
    quavelet::addSetter<&t_sleigh::x_res_freq, 3>(sleigh_class, "res_freq3");
    quavelet::addSetter<&t_sleigh::x_res_freq, 4>(sleigh_class, "res_freq4");
}
