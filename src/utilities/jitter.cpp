// jitter~: adds random jitter to its input, either fresh noise on every
// sample or an offset drawn by a bang and held. Each channel of a
// multichannel input gets its own jitter, drawn channel after channel, and
// its own held offset.
#include <cstdint>

#include "frame/multichannel.hpp"
#include "utilities/utilities.hpp"

namespace {

t_class* jitter_class;

constexpr float kMaxRange = 65535.0f;

struct t_jitter {
    t_object x_obj;
    t_float x_in;           // constant of the main inlet while nothing is connected
    float x_range;        // jitter amplitude, 0 .. 65535
    std::int64_t x_manual;  // 0: fresh jitter every sample; 1: the held offset
    quavelet::ChannelStates<float> x_held;  // the offset of manual mode, per channel
    int x_channels;  // channels at the last dsp call (0 before any: one)
};

void jitter_range(t_jitter* x, t_floatarg f) { x->x_range = quavelet::clampFloat(quavelet::single(f), 0.0f, kMaxRange); }
void jitter_manual(t_jitter* x, t_floatarg f) { x->x_manual = quavelet::truncateClamped<std::int64_t>(f, 0, 1); }

// From -range up to +range.
inline float jitter_offset(float range) { return ((quavelet::unitValue(Random_full()) * range) * 2.0f) - range; }

// One draw for each channel the last dsp call gave the object, in channel order.
void jitter_bang(t_jitter* x) {
    const int channels = x->x_channels < 1 ? 1 : x->x_channels;
    for (int c = 0; c < channels; c++) x->x_held[c] = jitter_offset(x->x_range);
}

void jitter_free(t_jitter* x) { quavelet::ChannelStates_free(x->x_held); }

void* jitter_new(t_floatarg range, t_floatarg manual) {
    auto* x = reinterpret_cast<t_jitter*>(pd_new(jitter_class));
    quavelet::addSignalOutlet(&x->x_obj);
    if (range != 0.0f) jitter_range(x, range);
    if (manual != 0.0f) jitter_manual(x, manual);
    return x;
}

// Arguments as quavelet::addChannelPerform lays them out: one input, one output.
t_int* jitter_perform(t_int* w) {
    auto* x = quavelet::arg<t_jitter>(w, 1);
    return quavelet::forEachChannel<1, 1>(w, [x](int c, const auto& ins, const auto& outs, int n) {
        const t_sample* in = ins[0];
        t_sample* out = outs[0];
        const float range = x->x_range;
        if (x->x_manual) {
            const float held = x->x_held[c];
            for (int i = 0; i < n; i++) out[i] = quavelet::single(in[i]) + held;
        } else {
            // one draw per sample, in sample order
            int draws[64];
            for (int start = 0; start < n; start += 64) {
                const int m = n - start < 64 ? n - start : 64;
                Random_fill(draws, m);
                for (int i = 0; i < m; i++)
                    out[start + i] = ((quavelet::unitValue(draws[i]) * range) * 2.0f + quavelet::single(in[start + i])) - range;
            }
        }
    });
}

void jitter_dsp(t_jitter* x, t_signal** sp) {
    const int channels = quavelet::channelCount(sp[0]);
    const int processed = quavelet::ChannelStates_resize(x->x_held, channels, 0.0f, &x->x_obj);
    x->x_channels = processed;
    quavelet::setOutputChannels(sp + 1, 1, channels);
    quavelet::addChannelPerform<1, 1>(jitter_perform, x, channels, processed, sp[0]->s_n, {{{sp[0]->s_vec, channels}}},
                                      {sp[1]->s_vec});
}

}  // namespace

QUAVELET_EXPORT void jitter_tilde_setup() {
    jitter_class = quavelet::newMultichannelClass<t_jitter>("jitter~", jitter_new, jitter_free, A_DEFFLOAT, A_DEFFLOAT);
    quavelet::addMainSignalInlet<&t_jitter::x_in>(jitter_class);
    quavelet::addMethod(jitter_class, "dsp", jitter_dsp);
    quavelet::addMethod(jitter_class, "range", jitter_range);
    quavelet::addMethod(jitter_class, "manual", jitter_manual);
    quavelet::addMethod(jitter_class, "bang", jitter_bang);
}
