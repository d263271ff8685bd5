// absmin~: passes on whichever operand has the smaller magnitude; a signal
// operand keeps its sign, the number operand comes out as its magnitude.
#include "utilities/magnitude.hpp"

namespace {

using namespace quavelet::magnitude;

t_class* sigabsmin_class;

t_int* offset_perform(t_int* w) { return numberPerform<Wins::Smaller>(w); }
t_int* sigabsmin2_perform(t_int* w) { return signalPerform<Wins::Smaller>(w); }

void* sigabsmin_new(t_floatarg f) {
    void* x = create(sigabsmin_class, f);
    post("absmin~: the smaller magnitude wins");
    return x;
}

void sigabsmin_dsp(t_magnitude* x, t_signal** sp) { addPerform(x, sp, offset_perform, sigabsmin2_perform); }

}  // namespace

QUAVELET_EXPORT void absmin_tilde_setup() {
    sigabsmin_class = registerClass("absmin~", sigabsmin_new, sigabsmin_dsp);
}
