// escalator~: quantises a signal to whole numbers, a staircase. Mode -1
// truncates toward zero, mode 0 rounds halves up and mode 1 (the default)
// raises every non-integer by one above its truncation; for negative inputs
// the modes are not mirrored (-2.7 gives -2 in modes -1 and 0, -2.3 gives -1
// in mode 1).
#include <cmath>
#include <cstdint>

#include "utilities/utilities.hpp"

namespace {

t_class* escal_class;

struct t_escal {
    t_object x_obj;
    std::int64_t x_mode;  // -1, 0 or 1
};

std::int64_t escal_modeFrom(t_float f) { return quavelet::truncateClamped<std::int64_t>(f, -1, 1); }

void* escal_new(t_floatarg f) {
    auto* x = reinterpret_cast<t_escal*>(pd_new(escal_class));
    quavelet::addSignalInlet(&x->x_obj);  // takes a signal and plays no part
    quavelet::addSignalOutlet(&x->x_obj);
    x->x_mode = f == 0.0f ? 1 : escal_modeFrom(f);
    post("escalator~: whole numbers, step by step");
    return x;
}

void escal_float(t_escal* x, t_floatarg f) { x->x_mode = escal_modeFrom(f); }

// One sample. t is v truncated toward zero to a 64-bit integer: NaN gives 0,
// values beyond that range (the infinities too) its nearest limit. phi, the
// remainder of v by 1, carries the sign of v; it is NaN for NaN and the
// infinities, which no mode's test lets through, except mode 1's "phi is not
// 0": NaN gives 1 there.
inline t_float escal_step(t_float in, std::int64_t mode) {
    const double v = in;
    const std::int64_t t = quavelet::truncateTo<std::int64_t>(v);
    const double phi = std::fmod(v, 1.0);
    const bool up = mode == 0 ? phi >= 0.5 : (mode == 1 && phi != 0.0);
    return up ? static_cast<t_float>(static_cast<double>(t) + 1.0) : static_cast<t_float>(t);
}

// Arguments: object, input, output, block size.
t_int* escal_perform(t_int* w) {
    const auto* x = quavelet::arg<t_escal>(w, 1);
    const t_sample* in = quavelet::arg<t_sample>(w, 2);
    t_sample* out = quavelet::arg<t_sample>(w, 3);
    const int n = quavelet::argCount(w, 4);
    const std::int64_t mode = x->x_mode;
    for (int i = 0; i < n; i++) out[i] = escal_step(in[i], mode);
    return w + 5;
}

void escal_dsp(t_escal* x, t_signal** sp) {
    // inputs: the main and the idle second inlet; then the output
    dsp_add(escal_perform, 4, x, sp[0]->s_vec, sp[2]->s_vec, static_cast<t_int>(sp[0]->s_n));
}

void escal_register() {
    escal_class = quavelet::newClass<t_escal>("escalator~", quavelet::asNew(escal_new), nullptr, A_DEFFLOAT);
    quavelet::addSignalMethod(escal_class);
    quavelet::addDsp(escal_class, quavelet::asMethod(escal_dsp));
    class_addfloat(escal_class, quavelet::asMethod(escal_float));
    quavelet::setHelp(escal_class, "help-escalator~.pd");
}

}  // namespace

QUAVELET_EXPORT void escalator_tilde_setup() { escal_register(); }

// A second entry that makes the same registration; the loader does not call it.
QUAVELET_EXPORT void escal_tilde_setup() { escal_register(); }
