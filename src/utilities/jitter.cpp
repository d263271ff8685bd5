// jitter~: adds random jitter to its input, either fresh noise on every
// sample or an offset drawn by a bang and held.
#include <cstdint>

#include "utilities/utilities.hpp"

namespace {

t_class* jitter_class;

constexpr float kMaxRange = 65535.0f;

struct t_jitter {
    t_object x_obj;
    t_float x_in;           // constant of the main inlet while nothing is connected
    float x_range;        // jitter amplitude, 0 .. 65535
    std::int64_t x_manual;  // 0: fresh jitter every sample; 1: the held offset
    float x_held;         // the offset of manual mode
};

void jitter_range(t_jitter* x, t_floatarg f) { x->x_range = quavelet::clampFloat(quavelet::single(f), 0.0f, kMaxRange); }
void jitter_manual(t_jitter* x, t_floatarg f) { x->x_manual = quavelet::truncateClamped<std::int64_t>(f, 0, 1); }

// From -range up to +range.
inline float jitter_offset(float range) { return ((quavelet::unitValue(Random_full()) * range) * 2.0f) - range; }

void jitter_bang(t_jitter* x) { x->x_held = jitter_offset(x->x_range); }

void* jitter_new(t_floatarg range, t_floatarg manual) {
    auto* x = reinterpret_cast<t_jitter*>(pd_new(jitter_class));
    quavelet::addSignalOutlet(&x->x_obj);
    if (range != 0.0f) jitter_range(x, range);
    if (manual != 0.0f) jitter_manual(x, manual);
    return x;
}

// Arguments: object, input, output, block size.
t_int* jitter_perform(t_int* w) {
    const auto* x = quavelet::arg<t_jitter>(w, 1);
    const t_sample* in = quavelet::arg<t_sample>(w, 2);
    t_sample* out = quavelet::arg<t_sample>(w, 3);
    const int n = quavelet::argCount(w, 4);
    const float range = x->x_range;
    if (x->x_manual) {
        const float held = x->x_held;
        for (int i = 0; i < n; i++) out[i] = quavelet::single(in[i]) + held;
    } else {
        // one draw per sample, in sample order
        for (int i = 0; i < n; i++) out[i] = ((quavelet::unitValue(Random_full()) * range) * 2.0f + quavelet::single(in[i])) - range;
    }
    return w + 5;
}

void jitter_dsp(t_jitter* x, t_signal** sp) {
    dsp_add(jitter_perform, 4, x, sp[0]->s_vec, sp[1]->s_vec, static_cast<t_int>(sp[0]->s_n));
}

}  // namespace

QUAVELET_EXPORT void jitter_tilde_setup() {
    jitter_class =
        quavelet::newClass<t_jitter>("jitter~", quavelet::asNew(jitter_new), nullptr, A_DEFFLOAT, A_DEFFLOAT);
    QUAVELET_MAIN_SIGNAL_INLET(jitter_class, t_jitter, x_in);
    quavelet::addDsp(jitter_class, quavelet::asMethod(jitter_dsp));
    class_addmethod(jitter_class, quavelet::asMethod(jitter_range), gensym("range"), A_FLOAT, A_NULL);
    class_addmethod(jitter_class, quavelet::asMethod(jitter_manual), gensym("manual"), A_FLOAT, A_NULL);
    class_addbang(jitter_class, quavelet::asMethod(jitter_bang));
    quavelet::setHelp(jitter_class, "help-jitter~.pd");
}
