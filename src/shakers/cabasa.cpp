// cabasa~: beads on a gourd. Shaking (a changed shake_max) puts energy in;
// colliding beads lift the sound level, which scales noise through one
// resonance of the shell; the output is its first difference.
#include "frame/multichannel.hpp"
#include "shakers/models.hpp"

namespace {

t_class* cabasa_class;

struct t_cabasa {
    t_object x_obj;
    Particles x_shake;  // energy, sound level, gain, sound and system decay
    Resonator x_shell;
    std::int64_t x_count;  // beads
    float x_shake_damp;
    float x_shake_max;  // every change shakes
    float x_res_freq;
    std::int64_t x_countCopy;
    float x_resFreqCopy;
    float x_shakeDampCopy;
    float x_shakeMaxCopy;
    float x_sr;
};

void* cabasa_new() {
    auto* x = reinterpret_cast<t_cabasa*>(pd_new(cabasa_class));
    quavelet::addSignalOutlet(&x->x_obj);
    quavelet::addFloatInlets(&x->x_obj, {"res_freq", "shake_damp", "shake_max"});
    x->x_sr = quavelet::single(sys_getsr());
    x->x_shake.energy = 0.0f;
    Resonator_clear(&x->x_shell);
    x->x_count = x->x_countCopy = 512;
    // the copies equal their parameters: the shell stays at 3000 Hz and the
    // system decay at 0.997 until res_freq or shake_damp change
    x->x_shell.a1 = Resonator_coefficient(3000.0f, x->x_sr, -1.4);
    x->x_shell.a2 = 0.49f;
    x->x_shake.gain = 1.0546875f;
    x->x_shake.soundDecay = 0.95f;
    x->x_shake.systemDecay = 0.997f;
    x->x_shake_damp = x->x_shakeDampCopy = 0.9f;
    x->x_shake_max = x->x_shakeMaxCopy = 0.9f;
    x->x_res_freq = x->x_resFreqCopy = 2000.0f;
    Random_seed(0);
    return x;
}

void cabasa_float(t_cabasa* x, t_floatarg f) { x->x_count = Shaker_count(f); }

void cabasa_bang(t_cabasa* x) {
    post("cabasa: zeroing delay lines");
    Resonator_clear(&x->x_shell);
}

t_int* cabasa_perform(t_int* w) {
    auto* x = quavelet::arg<t_cabasa>(w, 1);
    t_sample* out = quavelet::arg<t_sample>(w, 2);
    const int n = quavelet::argCount(w, 3);
    Particles shake = x->x_shake;
    Resonator shell = x->x_shell;

    if (Shaker_noticeCount(&x->x_count, &x->x_countCopy))
        shake.gain = Shaker_gainLog4(static_cast<double>(x->x_count), 120.0);
    if (Shaker_notice(x->x_res_freq, &x->x_resFreqCopy))
        shell.a1 = Resonator_coefficient(x->x_res_freq, x->x_sr, -1.4);
    if (Shaker_notice(x->x_shake_damp, &x->x_shakeDampCopy)) shake.systemDecay = Shaker_systemDecay(x->x_shake_damp);
    if (Shaker_notice(x->x_shake_max, &x->x_shakeMaxCopy)) Particles_shake(&shake, x->x_shake_max);

    const std::int64_t count = x->x_count;
    for (int i = 0; i < n; i++) {
        float before;
        const float y = Beads_tick(&shake, &shell, count, &before);
        out[i] = y - before;
    }
    Particles_recover(&shake);
    Resonator_recover(&shell);
    x->x_shake = shake;
    x->x_shell = shell;
    return w + 4;
}

void cabasa_dsp(t_cabasa* x, t_signal** sp) {
    x->x_sr = quavelet::single(sp[0]->s_sr);
    quavelet::addSingleOutputPerform(cabasa_perform, x, sp);
}

}  // namespace

QUAVELET_EXPORT void cabasa_tilde_setup() {
    cabasa_class = quavelet::newMultichannelClass<t_cabasa>("cabasa~", cabasa_new, nullptr);
    quavelet::addMainSignalInlet(cabasa_class);
    quavelet::addMethod(cabasa_class, "dsp", cabasa_dsp);
    quavelet::addMethod(cabasa_class, "float", cabasa_float);
    quavelet::addMethod(cabasa_class, "bang", cabasa_bang);
    quavelet::addSetter<&t_cabasa::x_res_freq>(cabasa_class, "res_freq");
    quavelet::addSetter<&t_cabasa::x_shake_damp>(cabasa_class, "shake_damp");
    quavelet::addSetter<&t_cabasa::x_shake_max>(cabasa_class, "shake_max");
}
