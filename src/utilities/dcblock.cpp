// dcblock~: removes the constant component of a signal.
// y[n] = x[n] - x[n-1] + 0.99 y[n-1], state in single precision, each
// step's multiply-add in double. Each channel of a multichannel input is
// filtered on its own, with its own state.
#include "frame/multichannel.hpp"
#include "units/finite.hpp"

namespace {

t_class* dcblock_class;

struct t_dcstate {
    float xm1;  // previous input
    float ym1;  // previous output
};

struct t_dcblock {
    t_object x_obj;
    t_float x_in;      // constant of the main inlet while nothing is connected
    quavelet::ChannelStates<t_dcstate> x_state;  // per channel
};

void* dcblock_new() {
    auto* x = reinterpret_cast<t_dcblock*>(pd_new(dcblock_class));
    x->x_state.first = {0, 0};
    quavelet::addSignalOutlet(&x->x_obj);
    return x;
}

void dcblock_free(t_dcblock* x) { quavelet::ChannelStates_free(x->x_state); }

// Arguments as quavelet::addChannelPerform lays them out: one input, one output.
t_int* dcblock_perform(t_int* w) {
    auto* x = quavelet::arg<t_dcblock>(w, 1);
    return quavelet::forEachChannel<1, 1>(w, [x](int c, const auto& ins, const auto& outs, int n) {
        const t_sample* in = ins[0];
        t_sample* out = outs[0];
        t_dcstate& s = x->x_state[c];
        float xm1 = s.xm1, ym1 = s.ym1;
        for (int i = 0; i < n; i++) {
            const float in_i = quavelet::single(in[i]);  // read before writing: in and out may share a vector
            const float d = in_i - xm1;
            ym1 = static_cast<float>(static_cast<double>(ym1) * 0.99 + static_cast<double>(d));
            xm1 = in_i;
            out[i] = ym1;
        }
        quavelet::settle(xm1, ym1);
        s.xm1 = xm1;
        s.ym1 = ym1;
    });
}

void dcblock_dsp(t_dcblock* x, t_signal** sp) {
    const int channels = quavelet::channelCount(sp[0]);
    const int processed = quavelet::ChannelStates_resize(x->x_state, channels, t_dcstate{0, 0}, &x->x_obj);
    quavelet::setOutputChannels(sp + 1, 1, channels);
    quavelet::addChannelPerform<1, 1>(dcblock_perform, x, channels, processed, sp[0]->s_n, {{{sp[0]->s_vec, channels}}},
                                      {sp[1]->s_vec});
}

}  // namespace

QUAVELET_EXPORT void dcblock_tilde_setup() {
    dcblock_class = quavelet::newMultichannelClass<t_dcblock>("dcblock~", reinterpret_cast<t_newmethod>(dcblock_new),
                                                              quavelet::asMethod(dcblock_free));
    QUAVELET_MAIN_SIGNAL_INLET(dcblock_class, t_dcblock, x_in);
    quavelet::addDsp(dcblock_class, reinterpret_cast<t_method>(dcblock_dsp));
    quavelet::setHelp(dcblock_class, "dcblock~");
}
