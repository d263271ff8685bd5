// sekere~: a gourd in a net of beads. The cabasa's engine with a wider
// resonance, fewer beads and a slower system decay; the output is
// y[n-1] - y[n-3] of the resonance.
#include "shakers/models.hpp"

namespace {

t_class* sekere_class;

struct t_sekere {
    t_object x_obj;
    Particles x_shake;  // energy, sound level, gain, sound and system decay
    Resonator x_shell;
    std::int64_t x_count;  // beads
    float x_shake_dump;
    float x_shake_max;  // every change shakes
    float x_res_freq;
    std::int64_t x_countCopy;
    float x_resFreqCopy;
    float x_shakeDumpCopy;
    float x_shakeMaxCopy;
    OutputDelay x_delay;  // the two resonator outputs before the last
    float x_sr;
};

// The creation argument is taken and ignored.
void* sekere_new(t_floatarg) {
    auto* x = reinterpret_cast<t_sekere*>(pd_new(sekere_class));
    quavelet::addSignalOutlet(&x->x_obj);
    quavelet::addFloatInlets(&x->x_obj, {"res_coeff", "shake_dump", "shake_max"});
    x->x_sr = quavelet::single(sys_getsr());
    x->x_shake.energy = 0.0f;
    Resonator_clear(&x->x_shell);
    OutputDelay_clear(&x->x_delay);
    x->x_count = x->x_countCopy = 64;
    // the copies equal their parameters: the shell stays at 5500 Hz and the
    // system decay at 0.999 until res_coeff or shake_dump change
    x->x_shell.a1 = Resonator_coefficient(5500.0f, x->x_sr, -1.2);
    x->x_shell.a2 = 0.36f;
    x->x_shake.gain = 1.875f;
    x->x_shake.soundDecay = 0.96f;
    x->x_shake.systemDecay = 0.999f;
    x->x_shake_dump = x->x_shakeDumpCopy = 0.9f;
    x->x_shake_max = x->x_shakeMaxCopy = 0.9f;
    x->x_res_freq = x->x_resFreqCopy = 3000.0f;
    Random_seed(0);
    return x;
}

void sekere_float(t_sekere* x, t_floatarg f) { x->x_count = Shaker_count(f); }

void sekere_bang(t_sekere* x) {
    post("sekere: zeroing delay lines");
    Resonator_clear(&x->x_shell);
    OutputDelay_clear(&x->x_delay);
}

// Tunes at once with the stored rate; the next block tunes again, as the
// copy still differs.
void sekere_res_coeff(t_sekere* x, t_floatarg f) {
    x->x_res_freq = quavelet::single(f);
    x->x_shell.a1 = Resonator_coefficient(x->x_res_freq, x->x_sr, -1.2);
}

t_int* sekere_perform(t_int* w) {
    auto* x = quavelet::arg<t_sekere>(w, 1);
    t_sample* out = quavelet::arg<t_sample>(w, 2);
    const int n = quavelet::argCount(w, 3);
    Particles shake = x->x_shake;
    Resonator shell = x->x_shell;
    OutputDelay delay = x->x_delay;

    if (Shaker_noticeCount(&x->x_count, &x->x_countCopy))
        shake.gain = Shaker_gainLog4(static_cast<double>(x->x_count), 40.0);
    if (Shaker_notice(x->x_res_freq, &x->x_resFreqCopy))
        shell.a1 = Resonator_coefficient(x->x_res_freq, x->x_sr, -1.2);
    if (Shaker_notice(x->x_shake_dump, &x->x_shakeDumpCopy)) shake.systemDecay = Shaker_systemDecay(x->x_shake_dump);
    if (Shaker_notice(x->x_shake_max, &x->x_shakeMaxCopy)) Particles_shake(&shake, x->x_shake_max);

    const std::int64_t count = x->x_count;
    for (int i = 0; i < n; i++) {
        float before;
        Beads_tick(&shake, &shell, count, &before);
        out[i] = before - OutputDelay_push(&delay, before);
    }
    Particles_recover(&shake);
    Resonator_recover(&shell);
    OutputDelay_recover(&delay);
    x->x_shake = shake;
    x->x_shell = shell;
    x->x_delay = delay;
    return w + 4;
}

void sekere_dsp(t_sekere* x, t_signal** sp) {
    x->x_sr = quavelet::single(sp[0]->s_sr);
    dsp_add(sekere_perform, 3, x, sp[0]->s_vec, static_cast<t_int>(sp[0]->s_n));
}

}  // namespace

QUAVELET_EXPORT void sekere_tilde_setup() {
    sekere_class =
        quavelet::newClass<t_sekere>("sekere~", sekere_new, nullptr, A_DEFFLOAT);
    quavelet::addMethod(sekere_class, "dsp", sekere_dsp);
    quavelet::addMethod(sekere_class, "float", sekere_float);
    quavelet::addMethod(sekere_class, "bang", sekere_bang);
    quavelet::addMethod(sekere_class, "res_coeff", sekere_res_coeff);
    quavelet::addSetter<&t_sekere::x_shake_dump>(sekere_class, "shake_dump");
    quavelet::addSetter<&t_sekere::x_shake_max>(sekere_class, "shake_max");
}
