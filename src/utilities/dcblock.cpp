// dcblock~: removes the constant component of a signal.
// y[n] = x[n] - x[n-1] + 0.99 y[n-1], state in single precision, each
// step's multiply-add in double.
#include "frame/host.hpp"
#include "units/recovery.hpp"

namespace {

t_class* dcblock_class;

struct t_dcblock {
    t_object x_obj;
    t_float x_in;      // constant of the main inlet while nothing is connected
    float x_xm1;     // previous input
    float x_ym1;     // previous output
    float x_sr;      // sample rate
    float x_period;  // 1 / sample rate
};

void* dcblock_new() {
    auto* x = reinterpret_cast<t_dcblock*>(pd_new(dcblock_class));
    x->x_sr = x->x_period = 0;
    x->x_xm1 = x->x_ym1 = 0;
    quavelet::addSignalOutlet(&x->x_obj);
    x->x_sr = quavelet::single(sys_getsr());
    x->x_period = 1.0f / x->x_sr;
    x->x_xm1 = x->x_ym1 = 0;
    return x;
}

t_int* dcblock_perform(t_int* w) {
    auto* x = quavelet::arg<t_dcblock>(w, 1);
    const t_sample* in = quavelet::arg<t_sample>(w, 2);
    t_sample* out = quavelet::arg<t_sample>(w, 3);
    const int n = quavelet::argCount(w, 4);
    float xm1 = x->x_xm1, ym1 = x->x_ym1;
    for (int i = 0; i < n; i++) {
        const float in_i = quavelet::single(in[i]);  // read before writing: in and out may share a vector
        const float d = in_i - xm1;
        ym1 = static_cast<float>(static_cast<double>(ym1) * 0.99 + static_cast<double>(d));
        xm1 = in_i;
        out[i] = ym1;
    }
    quavelet::settle(xm1, ym1);
    x->x_xm1 = xm1;
    x->x_ym1 = ym1;
    return w + 5;
}

void dcblock_dsp(t_dcblock* x, t_signal** sp) {
    x->x_sr = quavelet::single(sp[0]->s_sr);
    x->x_period = 1.0f / x->x_sr;
    dsp_add(dcblock_perform, 4, x, sp[0]->s_vec, sp[1]->s_vec, static_cast<t_int>(sp[0]->s_n));
}

}  // namespace

QUAVELET_EXPORT void dcblock_tilde_setup() {
    dcblock_class = quavelet::newClass<t_dcblock>("dcblock~", reinterpret_cast<t_newmethod>(dcblock_new), nullptr);
    QUAVELET_MAIN_SIGNAL_INLET(dcblock_class, t_dcblock, x_in);
    quavelet::addDsp(dcblock_class, reinterpret_cast<t_method>(dcblock_dsp));
    quavelet::setHelp(dcblock_class, "help-dcblock~.pd");
}
