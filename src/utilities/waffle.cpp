// waffle~: a signal-controlled switch. The left input goes to the left
// outlet while the middle input is greater than the right one, and to the
// right outlet otherwise; the other outlet carries 0. Multichannel signals
// are switched channel by channel; an input of fewer channels serves the
// others' channels in turn (one channel serves them all), as the host's
// arithmetic objects combine channel counts.
#include "frame/multichannel.hpp"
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

// Arguments as quavelet::addChannelPerform lays them out: inputs s, a, b;
// outputs left, right. All inputs of a sample are read before its outputs
// are written: any input may share its vector with an output.
t_int* waffle_perform(t_int* w) {
    return quavelet::forEachChannel<3, 2>(w, [](int, const auto& ins, const auto& outs, int n) {
        const t_sample* s = ins[0];
        const t_sample* a = ins[1];
        const t_sample* b = ins[2];
        t_sample* left = outs[0];
        t_sample* right = outs[1];
        for (int i = 0; i < n; i++) {
            const float v = quavelet::single(s[i]);
            const bool toLeft = quavelet::single(a[i]) > quavelet::single(b[i]);  // equality and NaN: not
            left[i] = toLeft ? v : 0.0f;
            right[i] = toLeft ? 0.0f : v;
        }
    });
}

void waffle_dsp(t_waffle* x, t_signal** sp) {
    const int channels = quavelet::combinedChannels({sp[0], sp[1], sp[2]});
    quavelet::setOutputChannels(sp + 3, 2, channels);
    quavelet::addChannelPerform<3, 2>(waffle_perform, x, channels, channels, sp[0]->s_n,
                                      {{{sp[0]->s_vec, quavelet::channelCount(sp[0])},
                                        {sp[1]->s_vec, quavelet::channelCount(sp[1])},
                                        {sp[2]->s_vec, quavelet::channelCount(sp[2])}}},
                                      {sp[3]->s_vec, sp[4]->s_vec});
}

}  // namespace

QUAVELET_EXPORT void waffle_tilde_setup() {
    waffle_class = quavelet::newMultichannelClass<t_waffle>("waffle~", waffle_new, nullptr);
    quavelet::addMainSignalInlet<&t_waffle::x_in>(waffle_class);
    quavelet::addMethod(waffle_class, "dsp", waffle_dsp);
}
