// tamb~: a tambourine. A frame resonance and two jingle resonances; every
// collision moves each jingle at random within 5 % of its frequency. The
// output is s[n-2] - s[n] of the three.
#include "shakers/models.hpp"

namespace {

t_class* tamb_class;
struct t_tamb {
    t_object x_obj;
    Particles x_shake;  // energy, sound level, gain, sound and system decay
    Resonator x_res[3];  // the frame, then the two jingles
    std::int64_t x_count;  // jingles
    float x_shake_dump;
    float x_shake_max;  // every change shakes
    float x_res_freq;   // the frame, Hz
    std::int64_t x_countCopy;
    float x_resFreqCopy;
    float x_shakeDumpCopy;
    float x_shakeMaxCopy;
    float x_res_freq1;  // jingle 2, Hz
    float x_res_freq2;  // jingle 3, Hz
    float x_resFreq1Copy;
    float x_resFreq2Copy;
    OutputDelay x_delay;
    float x_sr;
};

// A jingle's new centre at a collision: within 5 % of its frequency.
float tamb_wander(float noise, float f) { return f + static_cast<float>(static_cast<double>(noise * f) * 0.05); }

// The creation argument is taken and ignored.
void* tamb_new(t_floatarg) {
    auto* x = reinterpret_cast<t_tamb*>(pd_new(tamb_class));
    quavelet::addSignalOutlet(&x->x_obj);
    quavelet::addFloatInlets(&x->x_obj, {"res_freq", "shake_dump", "shake_max", "res_freq1", "res_freq2"});
    x->x_sr = quavelet::single(sys_getsr());
    x->x_shake.energy = 0.0f;
    for (auto& r : x->x_res) Resonator_clear(&r);
    x->x_res[0].a1 = Resonator_coefficient(2300.0f, x->x_sr, -1.92);
    x->x_res[0].a2 = 0.9216f;
    x->x_res[1].a1 = Resonator_coefficient(5600.0f, x->x_sr, -1.98);
    x->x_res[1].a2 = 0.9801f;
    x->x_res[2].a1 = Resonator_coefficient(8100.0f, x->x_sr, -1.98);
    x->x_res[2].a2 = 0.9801f;
    x->x_shake.gain = 0.75f;
    x->x_shake.soundDecay = 0.95f;
    x->x_shake.systemDecay = 0.9985f;
    x->x_count = x->x_countCopy = 32;
    x->x_shake_dump = x->x_shakeDumpCopy = 0.9f;
    x->x_shake_max = x->x_shakeMaxCopy = 0.9f;
    // the copy equals it: the frame stays at 2300 Hz until res_freq changes
    x->x_res_freq = x->x_resFreqCopy = 3000.0f;
    x->x_res_freq1 = x->x_resFreq1Copy = 3000.0f;
    x->x_res_freq2 = x->x_resFreq2Copy = 3000.0f;
    OutputDelay_clear(&x->x_delay);
    Random_seed(0);
    return x;
}

void tamb_float(t_tamb* x, t_floatarg f) { x->x_count = Shaker_count(f); }

void tamb_bang(t_tamb* x) {
    post("tamb: zeroing delay lines");
    OutputDelay_clear(&x->x_delay);
    for (auto& r : x->x_res) Resonator_clear(&r);
}

t_int* tamb_perform(t_int* w) {
    auto* x = quavelet::arg<t_tamb>(w, 1);
    t_sample* out = quavelet::arg<t_sample>(w, 2);
    const int n = quavelet::argCount(w, 3);
    Particles shake = x->x_shake;
    Resonator res[3];
    for (int k = 0; k < 3; k++) res[k] = x->x_res[k];
    OutputDelay delay = x->x_delay;

    if (Shaker_noticeCount(&x->x_count, &x->x_countCopy))
        shake.gain = static_cast<float>(24.0 / static_cast<double>(x->x_count));
    if (Shaker_notice(x->x_res_freq, &x->x_resFreqCopy))
        res[0].a1 = Resonator_coefficient(x->x_res_freq, x->x_sr, -1.92);
    if (Shaker_notice(x->x_shake_dump, &x->x_shakeDumpCopy)) shake.systemDecay = Shaker_systemDecay(x->x_shake_dump);
    if (Shaker_notice(x->x_shake_max, &x->x_shakeMaxCopy)) Particles_shake(&shake, x->x_shake_max);
    // the jingles read their frequencies at collisions
    Shaker_notice(x->x_res_freq1, &x->x_resFreq1Copy);
    Shaker_notice(x->x_res_freq2, &x->x_resFreq2Copy);

    const std::int64_t count = x->x_count;
    for (int i = 0; i < n; i++)
        out[i] = Tambourine_tick(&shake, res, x->x_res_freq1, x->x_res_freq2, x->x_sr, count, tamb_wander, &delay);
    if (Voice_restAbove(std::span(res), &delay, kTambourineRest)) shake.energy = shake.level = 0.0f;
    Particles_recover(&shake);
    OutputDelay_recover(&delay);
    for (int k = 0; k < 3; k++) {
        Resonator_recover(&res[k]);
        x->x_res[k] = res[k];
    }
    x->x_shake = shake;
    x->x_delay = delay;
    return w + 4;
}

void tamb_dsp(t_tamb* x, t_signal** sp) {
    x->x_sr = quavelet::single(sp[0]->s_sr);
    dsp_add(tamb_perform, 3, x, sp[0]->s_vec, static_cast<t_int>(sp[0]->s_n));
}

}  // namespace

QUAVELET_EXPORT void tamb_tilde_setup() {
    tamb_class = quavelet::newClass<t_tamb>("tamb~", tamb_new, nullptr, A_DEFFLOAT);
    quavelet::addMethod(tamb_class, "dsp", tamb_dsp);
    quavelet::addMethod(tamb_class, "float", tamb_float);
    quavelet::addMethod(tamb_class, "bang", tamb_bang);
    quavelet::addSetter<&t_tamb::x_res_freq>(tamb_class, "res_freq");
    quavelet::addSetter<&t_tamb::x_res_freq1>(tamb_class, "res_freq1");
    quavelet::addSetter<&t_tamb::x_res_freq2>(tamb_class, "res_freq2");
    quavelet::addSetter<&t_tamb::x_shake_dump>(tamb_class, "shake_dump");
    quavelet::addSetter<&t_tamb::x_shake_max>(tamb_class, "shake_max");
}
