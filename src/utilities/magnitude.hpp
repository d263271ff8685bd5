// absmax~ and absmin~, written once: they differ only in which magnitude
// wins. The second operand is a number (creation argument nonzero) or a
// second signal (argument 0 or absent), chosen at creation. Multichannel
// signals are compared channel by channel; a second signal of fewer
// channels serves the first's channels in turn (and one channel serves
// them all), as the host's arithmetic objects combine channel counts.
#pragma once

#include <cmath>
#include <cstdint>

#include "frame/multichannel.hpp"
#include "utilities/utilities.hpp"

namespace quavelet::magnitude {

struct t_magnitude {
    t_object x_obj;
    float x_value;      // the number operand; its sign stays, only |value| is used
    std::int64_t x_mode;  // numberMode or signalMode, fixed at creation
};

constexpr std::int64_t numberMode = 1, signalMode = 2;

enum class Wins { Larger, Smaller };

// Whether the first operand is passed on, given both magnitudes; ties go to
// the first, and a NaN makes the comparison false.
template <Wins w>
inline bool keepFirst(float first, float second) {
    if constexpr (w == Wins::Larger) return second <= first;
    else return first <= second;
}

// Samples are taken in groups of a fixed size so that the compiler can do a
// group with vector instructions: every input of a group is read before its
// outputs are written, so an input vector may also be the output vector.
constexpr int group = 8;

// Arguments as addChannelPerform lays them out: one input, one output.
template <Wins w>
t_int* numberPerform(t_int* args) {
    const auto* x = arg<t_magnitude>(args, 1);
    return forEachChannel<1, 1>(args, [x](int, const auto& ins, const auto& outs, int n) {
        const t_sample* in = ins[0];
        t_sample* out = outs[0];
        const float m = std::fabs(x->x_value);
        int i = 0;
        for (; i + group <= n; i += group) {
            float v[group];
            for (int k = 0; k < group; k++) v[k] = single(in[i + k]);
            for (int k = 0; k < group; k++) out[i + k] = keepFirst<w>(std::fabs(v[k]), m) ? v[k] : m;
        }
        for (; i < n; i++) {
            const float v = single(in[i]);
            out[i] = keepFirst<w>(std::fabs(v), m) ? v : m;
        }
    });
}

// Arguments as addChannelPerform lays them out: first and second input, one output.
template <Wins w>
t_int* signalPerform(t_int* args) {
    return forEachChannel<2, 1>(args, [](int, const auto& ins, const auto& outs, int n) {
        const t_sample* a = ins[0];
        const t_sample* b = ins[1];
        t_sample* out = outs[0];
        int i = 0;
        for (; i + group <= n; i += group) {
            float va[group], vb[group];
            for (int k = 0; k < group; k++) va[k] = single(a[i + k]), vb[k] = single(b[i + k]);
            for (int k = 0; k < group; k++)
                out[i + k] = keepFirst<w>(std::fabs(va[k]), std::fabs(vb[k])) ? va[k] : vb[k];
        }
        for (; i < n; i++) {
            const float va = single(a[i]), vb = single(b[i]);
            out[i] = keepFirst<w>(std::fabs(va), std::fabs(vb)) ? va : vb;
        }
    });
}

inline void* create(t_class* c, t_floatarg value) {
    auto* x = reinterpret_cast<t_magnitude*>(pd_new(c));
    addSignalOutlet(&x->x_obj);
    x->x_value = quavelet::single(value);
    if (value != 0.0f) {
        x->x_mode = numberMode;
        addFloatInlets(&x->x_obj, {"value"});
    } else {
        x->x_mode = signalMode;
        addSignalInlet(&x->x_obj);
    }
    return x;
}

inline void addPerform(t_magnitude* x, t_signal** sp, t_perfroutine numberRoutine, t_perfroutine signalRoutine) {
    const int n = sp[0]->s_n;
    if (x->x_mode == numberMode) {
        const int channels = channelCount(sp[0]);
        setOutputChannels(sp + 1, 1, channels);
        addChannelPerform<1, 1>(numberRoutine, x, channels, channels, n, {{{sp[0]->s_vec, channels}}}, {sp[1]->s_vec});
    } else {
        const int channels = combinedChannels({sp[0], sp[1]});
        setOutputChannels(sp + 2, 1, channels);
        addChannelPerform<2, 1>(signalRoutine, x, channels, channels, n,
                                {{{sp[0]->s_vec, channelCount(sp[0])}, {sp[1]->s_vec, channelCount(sp[1])}}},
                                {sp[2]->s_vec});
    }
}

// Registration common to both classes: name, constructor, dsp
// method; a float at the main inlet and `value` set the number compared with.
template <class Ctor>
t_class* registerClass(const char* name, Ctor ctor, void (*dsp)(t_magnitude*, t_signal**)) {
    t_class* c = newMultichannelClass<t_magnitude>(name, ctor, nullptr, A_DEFFLOAT);
    addMainSignalInlet(c);
    addMethod(c, "dsp", dsp);
    addSetter<&t_magnitude::x_value>(c, "float");
    addSetter<&t_magnitude::x_value>(c, "value");
    return c;
}

}  // namespace quavelet::magnitude
