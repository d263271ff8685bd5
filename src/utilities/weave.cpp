// weave~: a two-level signal (+1 or -1) driven by counting the input's zero
// crossings: high until the input has risen through zero `high count` times,
// then low until it has fallen through zero `low count` times. Fed with a
// periodic signal it gives a square wave at a subharmonic.
#include <cstdint>

#include "utilities/utilities.hpp"

namespace {

t_class* weave_class;

struct t_weave {
    t_object x_obj;
    std::int64_t x_lowCount;   // falling crossings that end a low phase; at least 1
    std::int64_t x_highCount;  // rising crossings that end a high phase; at least 1
    std::int64_t x_level;      // 1 while high (+1), 0 while low (-1)
    std::int64_t x_prevSign;   // 1 if the last sample was above 0
    std::int64_t x_highCounter;
    std::int64_t x_lowCounter;
};

// Truncated toward zero; 0 or less gives 1.
std::int64_t weave_countFrom(t_floatarg f) {
    const auto n = quavelet::truncateTo<std::int64_t>(f);
    return n <= 0 ? 1 : n;
}

void weave_in1(t_weave* x, t_floatarg f) { x->x_lowCount = weave_countFrom(f); }
void weave_in2(t_weave* x, t_floatarg f) { x->x_highCount = weave_countFrom(f); }

void* weave_new(t_floatarg first, t_floatarg second) {
    auto* x = reinterpret_cast<t_weave*>(pd_new(weave_class));
    quavelet::addFloatInlet(&x->x_obj, "ft1");
    quavelet::addSignalOutlet(&x->x_obj);
    x->x_lowCount = x->x_highCount = 2;
    if (second != 0.0f) weave_in2(x, second);
    if (first != 0.0f) weave_in1(x, first);
    x->x_level = x->x_prevSign = x->x_highCounter = x->x_lowCounter = 0;
    post("weave~: counts zero crossings");
    return x;
}

// Arguments: object, input, output, block size.
t_int* weave_perform(t_int* w) {
    auto* x = quavelet::arg<t_weave>(w, 1);
    const t_sample* in = quavelet::arg<t_sample>(w, 2);
    t_sample* out = quavelet::arg<t_sample>(w, 3);
    const int n = quavelet::argCount(w, 4);
    const std::int64_t lowCount = x->x_lowCount, highCount = x->x_highCount;
    std::int64_t level = x->x_level, prev = x->x_prevSign;
    std::int64_t highCounter = x->x_highCounter, lowCounter = x->x_lowCounter;
    for (int i = 0; i < n; i++) {
        const std::int64_t s = quavelet::single(in[i]) > 0.0f ? 1 : 0;  // 0 and NaN are not above 0
        if (s != prev) {
            if (level && s) {  // rising while high
                if (highCounter >= highCount) {
                    level = 0;
                    highCounter = 0;
                    lowCounter++;
                } else {
                    highCounter++;
                }
            } else if (!level && !s) {  // falling while low
                if (lowCounter >= lowCount) {
                    level = 1;
                    lowCounter = 0;
                    highCounter++;
                } else {
                    lowCounter++;
                }
            }
        }
        out[i] = level ? 1.0f : -1.0f;
        prev = s;
    }
    x->x_level = level;
    x->x_prevSign = prev;
    x->x_highCounter = highCounter;
    x->x_lowCounter = lowCounter;
    return w + 5;
}

void weave_dsp(t_weave* x, t_signal** sp) {
    dsp_add(weave_perform, 4, x, sp[0]->s_vec, sp[1]->s_vec, static_cast<t_int>(sp[0]->s_n));
}

}  // namespace

QUAVELET_EXPORT void weave_tilde_setup() {
    weave_class = quavelet::newClass<t_weave>("weave~", quavelet::asNew(weave_new), nullptr, A_DEFFLOAT, A_DEFFLOAT);
    quavelet::addSignalMethod(weave_class);
    quavelet::addDsp(weave_class, quavelet::asMethod(weave_dsp));
    class_addfloat(weave_class, quavelet::asMethod(weave_in1));
    class_addmethod(weave_class, quavelet::asMethod(weave_in2), gensym("ft1"), A_FLOAT, A_NULL);
    quavelet::setHelp(weave_class, "help-weave~.pd");
}
