// absmax~ and absmin~, written once: they differ only in which magnitude
// wins. The second operand is a number (creation argument nonzero) or a
// second signal (argument 0 or absent), chosen at creation.
#pragma once

#include <cmath>
#include <cstdint>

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

// Arguments: input, output, object, block size.
template <Wins w>
t_int* numberPerform(t_int* args) {
    const t_sample* in = arg<t_sample>(args, 1);
    t_sample* out = arg<t_sample>(args, 2);
    const auto* x = arg<t_magnitude>(args, 3);
    const int n = argCount(args, 4);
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
    return args + 5;
}

// Arguments: first input, second input, output, block size.
template <Wins w>
t_int* signalPerform(t_int* args) {
    const t_sample* a = arg<t_sample>(args, 1);
    const t_sample* b = arg<t_sample>(args, 2);
    t_sample* out = arg<t_sample>(args, 3);
    const int n = argCount(args, 4);
    int i = 0;
    for (; i + group <= n; i += group) {
        float va[group], vb[group];
        for (int k = 0; k < group; k++) va[k] = single(a[i + k]), vb[k] = single(b[i + k]);
        for (int k = 0; k < group; k++) out[i + k] = keepFirst<w>(std::fabs(va[k]), std::fabs(vb[k])) ? va[k] : vb[k];
    }
    for (; i < n; i++) {
        const float va = single(a[i]), vb = single(b[i]);
        out[i] = keepFirst<w>(std::fabs(va), std::fabs(vb)) ? va : vb;
    }
    return args + 5;
}

inline void* create(t_class* c, t_floatarg value) {
    auto* x = reinterpret_cast<t_magnitude*>(pd_new(c));
    addSignalOutlet(&x->x_obj);
    x->x_value = quavelet::single(value);
    if (value != 0.0f) {
        x->x_mode = numberMode;
        addFloatInlet(&x->x_obj, "value");
    } else {
        x->x_mode = signalMode;
        addSignalInlet(&x->x_obj);
    }
    return x;
}

inline void setValue(t_magnitude* x, t_floatarg f) { x->x_value = quavelet::single(f); }

inline void addPerform(t_magnitude* x, t_signal** sp, t_perfroutine numberRoutine, t_perfroutine signalRoutine) {
    if (x->x_mode == numberMode)
        dsp_add(numberRoutine, 4, sp[0]->s_vec, sp[1]->s_vec, x, static_cast<t_int>(sp[0]->s_n));
    else
        dsp_add(signalRoutine, 4, sp[0]->s_vec, sp[1]->s_vec, sp[2]->s_vec, static_cast<t_int>(sp[0]->s_n));
}

// Registration common to both classes: name, constructor, float method
// (the main inlet's and `value`), dsp method, help symbol.
inline t_class* registerClass(const char* name, t_newmethod ctor, t_method floatMethod, t_method dsp,
                              const char* help) {
    t_class* c = newClass<t_magnitude>(name, ctor, nullptr, A_DEFFLOAT);
    addSignalMethod(c);
    addDsp(c, dsp);
    class_addfloat(c, floatMethod);
    class_addmethod(c, floatMethod, gensym("value"), A_FLOAT, A_NULL);
    setHelp(c, help);
    return c;
}

}  // namespace quavelet::magnitude
