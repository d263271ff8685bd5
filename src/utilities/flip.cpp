// flip~: reflects a signal at a threshold. Where the input's magnitude
// exceeds the magnitude of the threshold signal, the excess is folded back
// below it, once. Multichannel signals are reflected channel by channel; a
// threshold of fewer channels serves the input's channels in turn, as the
// host's arithmetic objects combine channel counts.
#include <cmath>

#include "frame/multichannel.hpp"
#include "utilities/utilities.hpp"

namespace {

t_class* sigflip_class;

struct t_sigflip {
    t_object x_obj;
};

// The creation argument and floats at the left inlet are accepted and have
// no effect.
void* sigflip_new(t_floatarg) {
    auto* x = reinterpret_cast<t_sigflip*>(pd_new(sigflip_class));
    quavelet::addSignalInlet(&x->x_obj);
    quavelet::addSignalOutlet(&x->x_obj);
    post("flip~: folds back what passes the threshold");
    return x;
}

void sigflip_float(t_sigflip*, t_floatarg) {}

// Both reflections are computed and one is chosen by bits, so that a group
// of samples takes no branches.
inline float sigflip_step(float a, float threshold) {
    const float b = std::fabs(threshold);
    const float m = std::fabs(a);
    const float above = (b - a) + b;  // a reflected at +b
    const auto below = static_cast<float>((static_cast<double>(m) - static_cast<double>(b)) +
                                            (0.0 - static_cast<double>(b)));  // at -b
    const float reflected = quavelet::selectBits(a >= 0.0f, above, below);
    return quavelet::selectBits(m > b, reflected, a);  // within the threshold, or a NaN: the input
}

// Samples are taken in groups of a fixed size so that the compiler can do a
// group with vector instructions; each group is read before it is written,
// so an input may also be the output vector.
constexpr int kGroup = 8;

// Arguments as quavelet::addChannelPerform lays them out: input and
// threshold, one output.
t_int* sigflip2_perform(t_int* w) {
    return quavelet::forEachChannel<2, 1>(w, [](int, const auto& ins, const auto& outs, int n) {
        const t_sample* in = ins[0];
        const t_sample* threshold = ins[1];
        t_sample* out = outs[0];
        int i = 0;
        for (; i + kGroup <= n; i += kGroup) {
            float a[kGroup], t[kGroup];
            for (int k = 0; k < kGroup; k++) a[k] = quavelet::single(in[i + k]), t[k] = quavelet::single(threshold[i + k]);
            for (int k = 0; k < kGroup; k++) out[i + k] = sigflip_step(a[k], t[k]);
        }
        for (; i < n; i++) out[i] = sigflip_step(quavelet::single(in[i]), quavelet::single(threshold[i]));
    });
}

void sigflip_dsp(t_sigflip*, t_signal** sp) {
    const int channels = quavelet::combinedChannels({sp[0], sp[1]});
    quavelet::setOutputChannels(sp + 2, 1, channels);
    quavelet::addChannelPerform<2, 1>(
        sigflip2_perform, nullptr, channels, channels, sp[0]->s_n,
        {{{sp[0]->s_vec, quavelet::channelCount(sp[0])}, {sp[1]->s_vec, quavelet::channelCount(sp[1])}}}, {sp[2]->s_vec});
}

}  // namespace

QUAVELET_EXPORT void flip_tilde_setup() {
    sigflip_class = quavelet::newMultichannelClass<t_sigflip>("flip~", sigflip_new, nullptr, A_DEFFLOAT);
    quavelet::addMainSignalInlet(sigflip_class);
    quavelet::addMethod(sigflip_class, "dsp", sigflip_dsp);
    quavelet::addMethod(sigflip_class, "float", sigflip_float);
}
