// escalator~: quantises a signal to whole numbers, a staircase. Mode -1
// truncates toward zero, mode 0 rounds halves up and mode 1 (the default)
// raises every non-integer by one above its truncation; for negative inputs
// the modes are not mirrored (-2.7 gives -2 in modes -1 and 0, -2.3 gives -1
// in mode 1). Each channel of a multichannel input is quantised alike.
#include <cmath>
#include <cstdint>

#include "frame/multichannel.hpp"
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
// so the sum is exact in single as in double precision. t is never a negative
// zero (the 32-bit truncation gives +0), so adding 0 where nothing is added
// leaves it as it is. Every choice is made by bits, so that the compiler
// does four or more samples at a time with vector instructions.
template <std::int64_t mode>
inline float escal_step(float v) {
    using quavelet::selectBits;
    constexpr float wholeFrom = 8388608.0f, limit = 9223372036854775808.0f;  // 2^23, 2^63
    const bool small = std::fabs(v) < wholeFrom;                             // false for NaN
    // truncated within the 32-bit range (+0 for the rest)
    const auto truncated = static_cast<float>(static_cast<std::int32_t>(selectBits(small, v, 0.0f)));
    const float whole = selectBits(small, truncated, v);
    const float phi = v - whole;
    const float known = selectBits(whole == whole, whole, 0.0f);  // NaN truncates to 0
    const float t = selectBits(known < -limit, -limit, selectBits(known > limit, limit, known));
    bool up = false;
    if constexpr (mode == 0) up = phi >= 0.5f;
    if constexpr (mode == 1) up = phi != 0.0f;
    return t + selectBits(up, 1.0f, 0.0f);
}

// Each output sample depends on the input sample of the same index alone,
// which is read before it is written: the input may also be the output
// vector (the compiler's vector loop takes that case too).
template <std::int64_t mode>
void escal_block(const t_sample* in, t_sample* out, int n) {
    for (int i = 0; i < n; i++) out[i] = escal_step<mode>(quavelet::single(in[i]));
}

// Arguments as quavelet::addChannelPerform lays them out: one input, one output.
t_int* escal_perform(t_int* w) {
    const auto* x = quavelet::arg<t_escal>(w, 1);
    return quavelet::forEachChannel<1, 1>(w, [x](int, const auto& ins, const auto& outs, int n) {
        const t_sample* in = ins[0];
        t_sample* out = outs[0];
        switch (x->x_mode) {
            case -1: escal_block<-1>(in, out, n); break;
            case 0: escal_block<0>(in, out, n); break;
            default: escal_block<1>(in, out, n); break;
        }
    });
}

void escal_dsp(t_escal* x, t_signal** sp) {
    // inputs: the main and the idle second inlet (whose channels play no
    // part either); then the output
    const int channels = quavelet::channelCount(sp[0]);
    quavelet::setOutputChannels(sp + 2, 1, channels);
    quavelet::addChannelPerform<1, 1>(escal_perform, x, channels, channels, sp[0]->s_n, {{{sp[0]->s_vec, channels}}},
                                      {sp[2]->s_vec});
}

// Registers the class once, whichever entry comes first: a second
// registration would make a second class of the same name and leave the
// first one unreachable.
void escal_register() {
    if (escal_class) return;
    escal_class = quavelet::newMultichannelClass<t_escal>("escalator~", escal_new, nullptr, A_DEFFLOAT);
    quavelet::addMainSignalInlet(escal_class);
    quavelet::addMethod(escal_class, "dsp", escal_dsp);
    quavelet::addMethod(escal_class, "float", escal_float);
}

}  // namespace

QUAVELET_EXPORT void escalator_tilde_setup() { escal_register(); }

// A second entry to the same registration (a host may call it after the
// library has loaded); the loader does not call it.
QUAVELET_EXPORT void escal_tilde_setup() { escal_register(); }
