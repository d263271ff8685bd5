// waffle~: a signal-controlled switch. The left input goes to the left
// outlet while the middle input is greater than the right one, and to the
// right outlet otherwise; the other outlet carries 0.
#include "utilities/utilities.hpp"

namespace {

t_class* waffle_class;

struct t_waffle {
    t_object x_obj;
    t_float x_in;  // constant of the main inlet while nothing is connected
};

void* waffle_new() {
    auto* x = reinterpret_cast<t_waffle*>(pd_new(waffle_class));
    quavelet::addSignalOutlet(&x->x_obj);
    quavelet::addSignalOutlet(&x->x_obj);
    quavelet::addSignalInlet(&x->x_obj);
    quavelet::addSignalInlet(&x->x_obj);
    post("waffle waffle waffle...");
    return x;
}

// Arguments: object, inputs s, a, b, outputs left, right, block size. All
// inputs of a sample are read before its outputs are written: any input may
// share its vector with an output.
t_int* waffle_perform(t_int* w) {
    const t_sample* s = quavelet::arg<t_sample>(w, 2);
    const t_sample* a = quavelet::arg<t_sample>(w, 3);
    const t_sample* b = quavelet::arg<t_sample>(w, 4);
    t_sample* left = quavelet::arg<t_sample>(w, 5);
    t_sample* right = quavelet::arg<t_sample>(w, 6);
    const int n = quavelet::argCount(w, 7);
    for (int i = 0; i < n; i++) {
        const float v = quavelet::single(s[i]);
        const bool toLeft = quavelet::single(a[i]) > quavelet::single(b[i]);  // equality and NaN: not
        left[i] = toLeft ? v : 0.0f;
        right[i] = toLeft ? 0.0f : v;
    }
    return w + 8;
}

void waffle_dsp(t_waffle* x, t_signal** sp) {
    dsp_add(waffle_perform, 7, x, sp[0]->s_vec, sp[1]->s_vec, sp[2]->s_vec, sp[3]->s_vec, sp[4]->s_vec,
            static_cast<t_int>(sp[0]->s_n));
}

}  // namespace

QUAVELET_EXPORT void waffle_tilde_setup() {
    waffle_class = quavelet::newClass<t_waffle>("waffle~", quavelet::asNew(waffle_new), nullptr);
    QUAVELET_MAIN_SIGNAL_INLET(waffle_class, t_waffle, x_in);
    quavelet::addDsp(waffle_class, quavelet::asMethod(waffle_dsp));
    quavelet::setHelp(waffle_class, "help-waffle~.pd");
}
