// chase~: how far each of two signals lies from a reference signal; the
// larger distance goes to the left outlet, the smaller to the right.
// Multichannel signals are measured channel by channel; an input of fewer
// channels serves the others' channels in turn (one channel serves them
// all), as the host's arithmetic objects combine channel counts.
#include <cmath>

#include "frame/multichannel.hpp"
#include "utilities/utilities.hpp"

namespace {

t_class* chase_class;

struct t_chase {
    t_object x_obj;
    t_float x_in;  // constant of the main inlet while nothing is connected
};

void* chase_new() {
    auto* x = reinterpret_cast<t_chase*>(pd_new(chase_class));
    quavelet::addSignalInlet(&x->x_obj);
    quavelet::addSignalInlet(&x->x_obj);
    quavelet::addSignalOutlet(&x->x_obj);
    quavelet::addSignalOutlet(&x->x_obj);
    post("chase chase chase...");
    return x;
}

// Arguments as quavelet::addChannelPerform lays them out: inputs p, q,
// reference r; outputs larger, smaller. All inputs of a sample are read
// before its outputs are written: any input may share its vector with an
// output.
t_int* chase_perform(t_int* w) {
    return quavelet::forEachChannel<3, 2>(w, [](int, const auto& ins, const auto& outs, int n) {
        const t_sample* p = ins[0];
        const t_sample* q = ins[1];
        const t_sample* r = ins[2];
        t_sample* larger = outs[0];
        t_sample* smaller = outs[1];
        for (int i = 0; i < n; i++) {
            const float ref = quavelet::single(r[i]);
            const float d1 = std::fabs(quavelet::single(p[i]) - ref), d2 = std::fabs(quavelet::single(q[i]) - ref);
            const bool first = d1 > d2;  // equality and NaN: not
            larger[i] = first ? d1 : d2;
            smaller[i] = first ? d2 : d1;
        }
    });
}

void chase_dsp(t_chase* x, t_signal** sp) {
    const int channels = quavelet::combinedChannels({sp[0], sp[1], sp[2]});
    quavelet::setOutputChannels(sp + 3, 2, channels);
    quavelet::addChannelPerform<3, 2>(chase_perform, x, channels, channels, sp[0]->s_n,
                                      {{{sp[0]->s_vec, quavelet::channelCount(sp[0])},
                                        {sp[1]->s_vec, quavelet::channelCount(sp[1])},
                                        {sp[2]->s_vec, quavelet::channelCount(sp[2])}}},
                                      {sp[3]->s_vec, sp[4]->s_vec});
}

}  // namespace

QUAVELET_EXPORT void chase_tilde_setup() {
    chase_class = quavelet::newMultichannelClass<t_chase>("chase~", chase_new, nullptr);
    quavelet::addMainSignalInlet<&t_chase::x_in>(chase_class);
    quavelet::addMethod(chase_class, "dsp", chase_dsp);
}
