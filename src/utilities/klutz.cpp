// klutz~: reverses every block of a signal in time, each channel of a
// multichannel signal on its own.
#include <algorithm>

#include "frame/multichannel.hpp"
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

// Arguments as quavelet::addChannelPerform lays them out: one input, one
// output. When the host hands the same vector for input and output it is
// reversed in place, pairs swapped from both ends inwards, so no sample is
// overwritten before it is read.
t_int* klutz_perform(t_int* w) {
    return quavelet::forEachChannel<1, 1>(w, [](int, const auto& ins, const auto& outs, int n) {
        const t_sample* in = ins[0];
        t_sample* out = outs[0];
        if (in == out) {
            std::reverse(out, out + n);
        } else {
            for (int k = 0; k < n; k++) out[k] = in[n - 1 - k];
        }
    });
}

void klutz_dsp(t_klutz* x, t_signal** sp) {
    const int channels = quavelet::channelCount(sp[0]);
    quavelet::setOutputChannels(sp + 1, 1, channels);
    quavelet::addChannelPerform<1, 1>(klutz_perform, x, channels, channels, sp[0]->s_n, {{{sp[0]->s_vec, channels}}},
                                      {sp[1]->s_vec});
}

}  // namespace

QUAVELET_EXPORT void klutz_tilde_setup() {
    klutz_class = quavelet::newMultichannelClass<t_klutz>("klutz~", klutz_new, nullptr, A_DEFFLOAT);
    quavelet::addMainSignalInlet<&t_klutz::x_in>(klutz_class);
    quavelet::addMethod(klutz_class, "dsp", klutz_dsp);
}
