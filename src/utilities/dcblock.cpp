// dcblock~: removes the constant component of a signal.
// y[n] = x[n] - x[n-1] + 0.99 y[n-1], state in single precision, each
// step's multiply-add in double. Each channel of a multichannel input is
// filtered on its own, with its own state.
#include "frame/lanes.hpp"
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

// Channels run in groups of up to eight, as two sets of four lanes: each
// sample's step waits for the one before it (a float rounding each way), and
// the two sets' steps fill each other's waits. Every lane does a single
// object's arithmetic, in the same order and roundings.
constexpr int kGroup = 8;

using quavelet::lanes::Doubles2;
using quavelet::lanes::Floats2;
using quavelet::lanes::Floats4;

struct Lanes {
    Floats4 xm1, ym1;
};

inline void dcblock_laneStep(Lanes& l, Floats4 in) {
    const Floats4 d = in - l.xm1;
    const Doubles2 y01 = __builtin_convertvector(Floats2{l.ym1[0], l.ym1[1]}, Doubles2) * 0.99 +
                         __builtin_convertvector(Floats2{d[0], d[1]}, Doubles2);
    const Doubles2 y23 = __builtin_convertvector(Floats2{l.ym1[2], l.ym1[3]}, Doubles2) * 0.99 +
                         __builtin_convertvector(Floats2{d[2], d[3]}, Doubles2);
    const Floats2 f01 = __builtin_convertvector(y01, Floats2), f23 = __builtin_convertvector(y23, Floats2);
    l.ym1 = Floats4{f01[0], f01[1], f23[0], f23[1]};
    l.xm1 = in;
}

// `count` channels from `first`; lanes beyond them read the last one and
// write nowhere.
void dcblock_channels(t_dcblock* x, int first, int count, const t_sample* const* in, t_sample* const* out, int n) {
    Lanes a{}, b{};
    const t_sample* src[kGroup];
    for (int g = 0; g < kGroup; g++) {
        const int k = g < count ? g : count - 1;
        src[g] = in[k];
        const t_dcstate s = x->x_state[first + k];
        (g < 4 ? a : b).xm1[g % 4] = s.xm1;
        (g < 4 ? a : b).ym1[g % 4] = s.ym1;
    }
    for (int i = 0; i < n; i++) {
        // every input of the sample read before an output is written: in and out may share a vector
        const Floats4 va{quavelet::single(src[0][i]), quavelet::single(src[1][i]), quavelet::single(src[2][i]),
                         quavelet::single(src[3][i])};
        const Floats4 vb{quavelet::single(src[4][i]), quavelet::single(src[5][i]), quavelet::single(src[6][i]),
                         quavelet::single(src[7][i])};
        dcblock_laneStep(a, va);
        dcblock_laneStep(b, vb);
        for (int g = 0; g < count; g++) out[g][i] = g < 4 ? a.ym1[g] : b.ym1[g - 4];
    }
    for (int g = 0; g < count; g++) {
        float xm1 = g < 4 ? a.xm1[g] : b.xm1[g - 4], ym1 = g < 4 ? a.ym1[g] : b.ym1[g - 4];
        quavelet::settle(xm1, ym1);
        x->x_state[first + g] = {xm1, ym1};
    }
}

// One channel, as a single object runs.
void dcblock_channel(t_dcstate& s, const t_sample* in, t_sample* out, int n) {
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
}

// Arguments as quavelet::addChannelPerform lays them out: one input, one output.
t_int* dcblock_perform(t_int* w) {
    auto* x = quavelet::arg<t_dcblock>(w, 1);
    return quavelet::forEachChannelGroup<1, 1, kGroup>(w, [x](int first, int count, const auto& ins, const auto& outs, int n) {
        if (count == 1)
            dcblock_channel(x->x_state[first], ins[0][0], outs[0][0], n);
        else
            dcblock_channels(x, first, count, ins[0].data(), outs[0].data(), n);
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
    dcblock_class = quavelet::newMultichannelClass<t_dcblock>("dcblock~", dcblock_new, dcblock_free);
    quavelet::addMainSignalInlet<&t_dcblock::x_in>(dcblock_class);
    quavelet::addMethod(dcblock_class, "dsp", dcblock_dsp);
}
