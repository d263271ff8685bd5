// dcblock~: removes the constant component of a signal.
// y[n] = x[n] - x[n-1] + 0.99 y[n-1], state in single precision, each
// step's multiply-add in double. Each channel of a multichannel input is
// filtered on its own, with its own state.
#include "frame/multichannel.hpp"
#include "units/recovery.hpp"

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
    float x_sr;      // sample rate
    float x_period;  // 1 / sample rate
};

void* dcblock_new() {
    auto* x = reinterpret_cast<t_dcblock*>(pd_new(dcblock_class));
    x->x_sr = x->x_period = 0;
    x->x_state.first = {0, 0};
    quavelet::addSignalOutlet(&x->x_obj);
    x->x_sr = quavelet::single(sys_getsr());
    x->x_period = 1.0f / x->x_sr;
    x->x_state.first = {0, 0};
    return x;
}

void dcblock_free(t_dcblock* x) { quavelet::ChannelStates_free(x->x_state); }

// Up to Group channels at once: each sample's step waits for the one
// before it, and the channels' steps fill each other's waits.
constexpr int kGroup = 4;

template <int G>
void dcblock_channels(t_dcblock* x, int first, const t_sample* const* in, t_sample* const* out, int n) {
    float xm1[G], ym1[G];
    for (int g = 0; g < G; g++) {
        xm1[g] = x->x_state[first + g].xm1;
        ym1[g] = x->x_state[first + g].ym1;
    }
    for (int i = 0; i < n; i++) {
        float v[G];
        for (int g = 0; g < G; g++) v[g] = quavelet::single(in[g][i]);  // read before writing: in and out may share a vector
        for (int g = 0; g < G; g++) {
            const float d = v[g] - xm1[g];
            ym1[g] = static_cast<float>(static_cast<double>(ym1[g]) * 0.99 + static_cast<double>(d));
            xm1[g] = v[g];
        }
        for (int g = 0; g < G; g++) out[g][i] = ym1[g];
    }
    for (int g = 0; g < G; g++) {
        quavelet::settle(xm1[g], ym1[g]);
        x->x_state[first + g] = {xm1[g], ym1[g]};
    }
}

// Arguments as quavelet::addChannelPerform lays them out: one input, one output.
t_int* dcblock_perform(t_int* w) {
    auto* x = quavelet::arg<t_dcblock>(w, 1);
    return quavelet::forEachChannelGroup<1, 1, kGroup>(w, [x](int first, int count, const auto& ins, const auto& outs, int n) {
        const t_sample* const* in = ins[0].data();
        t_sample* const* out = outs[0].data();
        switch (count) {
            case 1: dcblock_channels<1>(x, first, in, out, n); break;
            case 2: dcblock_channels<2>(x, first, in, out, n); break;
            case 3: dcblock_channels<3>(x, first, in, out, n); break;
            default: dcblock_channels<kGroup>(x, first, in, out, n); break;
        }
    });
}

void dcblock_dsp(t_dcblock* x, t_signal** sp) {
    x->x_sr = quavelet::single(sp[0]->s_sr);
    x->x_period = 1.0f / x->x_sr;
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
