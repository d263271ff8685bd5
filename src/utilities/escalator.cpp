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

std::int64_t escal_modeFrom(t_floatarg f) { return quavelet::truncateClamped<std::int64_t>(f, -1, 1); }

void* escal_new(t_floatarg f) {
    auto* x = reinterpret_cast<t_escal*>(pd_new(escal_class));
    quavelet::addSignalInlet(&x->x_obj);  // takes a signal and plays no part
    quavelet::addSignalOutlet(&x->x_obj);
    x->x_mode = f == 0.0f ? 1 : escal_modeFrom(f);
    post("escalator~: whole numbers, step by step");
    return x;
}

void escal_float(t_escal* x, t_floatarg f) { x->x_mode = escal_modeFrom(f); }

// One sample, as defined: t is v truncated toward zero to a 64-bit integer
// (NaN gives 0, values beyond that range, the infinities too, its nearest
// limit) and phi the remainder of v by 1, with the sign of v; phi is NaN for
// NaN and the infinities, which no mode's test lets through but mode 1's
// "phi is not 0": NaN gives 1 there.
//
// Computed in single precision, without the 64-bit integer and fmod, with the
// same result for every input: below 2^23 a float truncates exactly through a
// 32-bit integer, and its remainder v - trunc(v) is exact (equal to the
// remainder by fmod up to the sign of a zero, which no test sees); from 2^23
// on every float is a whole number, so t is v itself, limited to +-2^63 (the
// floats nearest to the 64-bit limits), and phi is 0 (NaN for infinities).
// Where 1 is added, t is below 2^23 (or at a limit, which 1 does not move),
// so the sum is exact in single as in double precision.
template <std::int64_t mode>
inline float escal_step(float v) {
    constexpr float wholeFrom = 8388608.0f, limit = 9223372036854775808.0f;  // 2^23, 2^63
    const bool small = std::fabs(v) < wholeFrom;                               // false for NaN
    const float below = quavelet::selectBits(small, v, 0.0f);                        // within the 32-bit range
    const auto truncated = static_cast<float>(static_cast<std::int32_t>(below));
    const float whole = quavelet::selectBits(small, truncated, v);
    const float phi = v - whole;
    // limited to +-2^63 (a NaN stays NaN here), and no zero keeps a sign
    const float limited = quavelet::selectBits(whole < -limit, -limit, quavelet::selectBits(whole > limit, limit, whole)) + 0.0f;
    const float t = quavelet::selectBits(limited == limited, limited, 0.0f);  // NaN truncates to 0
    bool up = false;
    if constexpr (mode == 0) up = phi >= 0.5f;
    if constexpr (mode == 1) up = phi != 0.0f;
    return quavelet::selectBits(up, t + 1.0f, t);
}

// Samples are taken in groups of a fixed size so that the compiler can do a
// group with vector instructions; each group is read before it is written,
// so the input may also be the output vector.
constexpr int kGroup = 8;

template <std::int64_t mode>
void escal_block(const t_sample* in, t_sample* out, int n) {
    int i = 0;
    for (; i + kGroup <= n; i += kGroup) {
        float v[kGroup];
        for (int k = 0; k < kGroup; k++) v[k] = quavelet::single(in[i + k]);
        for (int k = 0; k < kGroup; k++) out[i + k] = escal_step<mode>(v[k]);
    }
    for (; i < n; i++) out[i] = escal_step<mode>(quavelet::single(in[i]));
}

// Arguments: object, input, output, block size.
t_int* escal_perform(t_int* w) {
    const auto* x = quavelet::arg<t_escal>(w, 1);
    const t_sample* in = quavelet::arg<t_sample>(w, 2);
    t_sample* out = quavelet::arg<t_sample>(w, 3);
    const int n = quavelet::argCount(w, 4);
    switch (x->x_mode) {
        case -1: escal_block<-1>(in, out, n); break;
        case 0: escal_block<0>(in, out, n); break;
        default: escal_block<1>(in, out, n); break;
    }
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
