// chase~: how far each of two signals lies from a reference signal; the
// larger distance goes to the left outlet, the smaller to the right.
#include <cmath>

#include "utilities/utilities.hpp"

namespace {

t_class* chase_class;

struct t_chase {
    t_object x_obj;
    t_float x_in;  // constant of the main inlet while nothing is connected
};

void* chase_new() {
    auto* x = reinterpret_cast<t_chase*>(pd_new(chase_class));
    quavelet::addSignalInlet(&x->x_obj);
    quavelet::addSignalInlet(&x->x_obj);
    quavelet::addSignalOutlet(&x->x_obj);
    quavelet::addSignalOutlet(&x->x_obj);
    post("chase chase chase...");
    return x;
}

// Arguments: object, inputs p, q, reference r, outputs larger, smaller,
// block size. All inputs of a sample are read before its outputs are
// written: any input may share its vector with an output.
t_int* chase_perform(t_int* w) {
    const t_sample* p = quavelet::arg<t_sample>(w, 2);
    const t_sample* q = quavelet::arg<t_sample>(w, 3);
    const t_sample* r = quavelet::arg<t_sample>(w, 4);
    t_sample* larger = quavelet::arg<t_sample>(w, 5);
    t_sample* smaller = quavelet::arg<t_sample>(w, 6);
    const int n = quavelet::argCount(w, 7);
    for (int i = 0; i < n; i++) {
        const float ref = quavelet::single(r[i]);
        const float d1 = std::fabs(quavelet::single(p[i]) - ref), d2 = std::fabs(quavelet::single(q[i]) - ref);
        const bool first = d1 > d2;  // equality and NaN: not
        larger[i] = first ? d1 : d2;
        smaller[i] = first ? d2 : d1;
    }
    return w + 8;
}

void chase_dsp(t_chase* x, t_signal** sp) {
    dsp_add(chase_perform, 7, x, sp[0]->s_vec, sp[1]->s_vec, sp[2]->s_vec, sp[3]->s_vec, sp[4]->s_vec,
            static_cast<t_int>(sp[0]->s_n));
}

}  // namespace

QUAVELET_EXPORT void chase_tilde_setup() {
    chase_class = quavelet::newClass<t_chase>("chase~", quavelet::asNew(chase_new), nullptr);
    QUAVELET_MAIN_SIGNAL_INLET(chase_class, t_chase, x_in);
    quavelet::addDsp(chase_class, quavelet::asMethod(chase_dsp));
    quavelet::setHelp(chase_class, "help-chase~.pd");
}
