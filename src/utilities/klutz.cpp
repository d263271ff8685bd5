// klutz~: reverses every block of a signal in time.
#include <algorithm>

#include "utilities/utilities.hpp"

namespace {

t_class* klutz_class;

struct t_klutz {
    t_object x_obj;
    t_float x_in;  // constant of the main inlet while nothing is connected
};

void* klutz_new(t_floatarg) {  // the argument is accepted and ignored
    auto* x = reinterpret_cast<t_klutz*>(pd_new(klutz_class));
    quavelet::addSignalOutlet(&x->x_obj);
    post("klutz~: every block backwards");
    return x;
}

// Arguments: object, input, output, block size. When the host hands the
// same vector for input and output it is reversed in place, pairs swapped
// from both ends inwards, so no sample is overwritten before it is read.
t_int* klutz_perform(t_int* w) {
    const t_sample* in = quavelet::arg<t_sample>(w, 2);
    t_sample* out = quavelet::arg<t_sample>(w, 3);
    const int n = quavelet::argCount(w, 4);
    if (in == out) {
        std::reverse(out, out + n);
    } else {
        for (int k = 0; k < n; k++) out[k] = in[n - 1 - k];
    }
    return w + 5;
}

void klutz_dsp(t_klutz* x, t_signal** sp) {
    dsp_add(klutz_perform, 4, x, sp[0]->s_vec, sp[1]->s_vec, static_cast<t_int>(sp[0]->s_n));
}

}  // namespace

QUAVELET_EXPORT void klutz_tilde_setup() {
    klutz_class = quavelet::newClass<t_klutz>("klutz~", quavelet::asNew(klutz_new), nullptr, A_DEFFLOAT);
    QUAVELET_MAIN_SIGNAL_INLET(klutz_class, t_klutz, x_in);
    quavelet::addDsp(klutz_class, quavelet::asMethod(klutz_dsp));
    quavelet::setHelp(klutz_class, "klutz~");
}
