// random~: uniform random values from 0 to a settable range (1 to 65535),
// a new one every sample. They are real values, not integers; the range
// itself comes out only for the largest draws. A multichannel signal at the
// (otherwise idle) inlet gives as many channels of values, drawn channel
// after channel.
#include <cstdint>

#include "frame/multichannel.hpp"
#include "utilities/utilities.hpp"

namespace {

t_class* random_class;

struct t_random {
    t_object x_obj;
    std::int64_t x_range;  // 1 .. 65535
};

// n truncated toward zero, limited to 1 .. 65535.
std::int64_t random_rangeFrom(t_floatarg f) { return quavelet::truncateClamped<std::int64_t>(f, 1, 65535); }

void random_range(t_random* x, t_floatarg f) { x->x_range = random_rangeFrom(f); }

void* random_new(t_floatarg f) {
    auto* x = reinterpret_cast<t_random*>(pd_new(random_class));
    quavelet::addSignalOutlet(&x->x_obj);
    // an argument that truncates to 0 (or none) means 1000
    x->x_range = quavelet::truncateTo<std::int64_t>(f) == 0 ? 1000 : random_rangeFrom(f);
    post("random~: uniform values from 0 to the range");
    return x;
}

// Arguments as quavelet::addChannelPerform lays them out: no input, one output.
t_int* random_perform(t_int* w) {
    const auto* x = quavelet::arg<t_random>(w, 1);
    return quavelet::forEachChannel<0, 1>(w, [x](int, const auto&, const auto& outs, int n) {
        t_sample* out = outs[0];
        const auto range = static_cast<float>(x->x_range);
        int draws[64];
        for (int start = 0; start < n; start += 64) {
            const int m = n - start < 64 ? n - start : 64;
            Random_fill(draws, m);
            for (int i = 0; i < m; i++) out[start + i] = quavelet::unitValue(draws[i]) * range;
        }
    });
}

void random_dsp(t_random* x, t_signal** sp) {
    // sp[0] is the main inlet, which plays no part but for its channel count
    const int channels = quavelet::channelCount(sp[0]);
    quavelet::setOutputChannels(sp + 1, 1, channels);
    quavelet::addChannelPerform<0, 1>(random_perform, x, channels, channels, sp[1]->s_n, {}, {sp[1]->s_vec});
}

}  // namespace

QUAVELET_EXPORT void random_tilde_setup() {
    random_class = quavelet::newMultichannelClass<t_random>("random~", random_new, nullptr, A_DEFFLOAT);
    quavelet::addMainSignalInlet(random_class);
    quavelet::addMethod(random_class, "dsp", random_dsp);
    quavelet::addMethod(random_class, "float", random_range);
    quavelet::addMethod(random_class, "range", random_range);
}
