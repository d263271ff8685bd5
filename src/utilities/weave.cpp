// weave~: a two-level signal (+1 or -1) driven by counting the input's zero
// crossings: high until the input has risen through zero `high count` times,
// then low until it has fallen through zero `low count` times. Fed with a
// periodic signal it gives a square wave at a subharmonic. Each channel of a
// multichannel input is counted on its own; the two counts serve them all.
#include <cstdint>

#include "frame/multichannel.hpp"
#include "utilities/utilities.hpp"

namespace {

t_class* weave_class;

// What one channel counts.
struct t_weavestate {
    std::int64_t level;     // 1 while high (+1), 0 while low (-1)
    std::int64_t prevSign;  // 1 if the last sample was above 0
    std::int64_t highCounter;
    std::int64_t lowCounter;
};

struct t_weave {
    t_object x_obj;
    std::int64_t x_lowCount;   // falling crossings that end a low phase; at least 1
    std::int64_t x_highCount;  // rising crossings that end a high phase; at least 1
    quavelet::ChannelStates<t_weavestate> x_state;  // per channel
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
    quavelet::addFloatInlets(&x->x_obj, {"ft1"});
    quavelet::addSignalOutlet(&x->x_obj);
    x->x_lowCount = x->x_highCount = 2;
    if (second != 0.0f) weave_in2(x, second);
    if (first != 0.0f) weave_in1(x, first);
    x->x_state.first = {0, 0, 0, 0};
    post("weave~: counts zero crossings");
    return x;
}

void weave_free(t_weave* x) { quavelet::ChannelStates_free(x->x_state); }

// One sample's sign (above 0 or not) through the counts.
inline void weave_step(t_weavestate& st, std::int64_t s, std::int64_t lowCount, std::int64_t highCount) {
    if (s != st.prevSign) {
        if (st.level && s) {  // rising while high
            if (st.highCounter >= highCount) {
                st.level = 0;
                st.highCounter = 0;
                st.lowCounter++;
            } else {
                st.highCounter++;
            }
        } else if (!st.level && !s) {  // falling while low
            if (st.lowCounter >= lowCount) {
                st.level = 1;
                st.lowCounter = 0;
                st.highCounter++;
            } else {
                st.lowCounter++;
            }
        }
    }
    st.prevSign = s;
}

// Between crossings nothing changes but the output, so samples go in groups
// of a fixed size: a group whose signs all equal the last sample's (most
// groups, for a signal well below half the sample rate) is only written,
// with vector instructions; a group with a crossing is stepped through.
// Each group is read before it is written: the input may be the output.
constexpr int kGroup = 8;

// Arguments as quavelet::addChannelPerform lays them out: one input, one output.
t_int* weave_perform(t_int* w) {
    auto* x = quavelet::arg<t_weave>(w, 1);
    return quavelet::forEachChannel<1, 1>(w, [x](int c, const auto& ins, const auto& outs, int n) {
        const t_sample* in = ins[0];
        t_sample* out = outs[0];
        const std::int64_t lowCount = x->x_lowCount, highCount = x->x_highCount;
        t_weavestate st = x->x_state[c];
        int i = 0;
        for (; i + kGroup <= n; i += kGroup) {
            int above[kGroup];
            for (int k = 0; k < kGroup; k++) above[k] = quavelet::single(in[i + k]) > 0.0f ? 1 : 0;  // 0 and NaN are not
            const int last = static_cast<int>(st.prevSign);
            int crossings = 0;
            for (int k = 0; k < kGroup; k++) crossings |= above[k] ^ last;
            if (crossings == 0) {
                const float level = st.level ? 1.0f : -1.0f;
                for (int k = 0; k < kGroup; k++) out[i + k] = level;
                continue;
            }
            for (int k = 0; k < kGroup; k++) {
                weave_step(st, above[k], lowCount, highCount);
                out[i + k] = st.level ? 1.0f : -1.0f;
            }
        }
        for (; i < n; i++) {
            weave_step(st, quavelet::single(in[i]) > 0.0f ? 1 : 0, lowCount, highCount);
            out[i] = st.level ? 1.0f : -1.0f;
        }
        x->x_state[c] = st;
    });
}

void weave_dsp(t_weave* x, t_signal** sp) {
    const int channels = quavelet::channelCount(sp[0]);
    const int processed = quavelet::ChannelStates_resize(x->x_state, channels, t_weavestate{0, 0, 0, 0}, &x->x_obj);
    quavelet::setOutputChannels(sp + 1, 1, channels);
    quavelet::addChannelPerform<1, 1>(weave_perform, x, channels, processed, sp[0]->s_n, {{{sp[0]->s_vec, channels}}},
                                      {sp[1]->s_vec});
}

}  // namespace

QUAVELET_EXPORT void weave_tilde_setup() {
    weave_class = quavelet::newMultichannelClass<t_weave>("weave~", weave_new, weave_free, A_DEFFLOAT, A_DEFFLOAT);
    quavelet::addMainSignalInlet(weave_class);
    quavelet::addMethod(weave_class, "dsp", weave_dsp);
    quavelet::addMethod(weave_class, "float", weave_in1);
    quavelet::addMethod(weave_class, "ft1", weave_in2);
}
