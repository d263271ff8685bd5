// absmax~: passes on whichever operand has the larger magnitude; a signal
// operand keeps its sign, the number operand comes out as its magnitude.
#include "utilities/magnitude.hpp"

namespace {

using namespace quavelet::magnitude;

t_class* sigabsmax_class;

t_int* offset_perform(t_int* w) { return numberPerform<Wins::Larger>(w); }
t_int* sigabsmax2_perform(t_int* w) { return signalPerform<Wins::Larger>(w); }

void* sigabsmax_new(t_floatarg f) { return create(sigabsmax_class, f); }

void sigabsmax_dsp(t_magnitude* x, t_signal** sp) { addPerform(x, sp, offset_perform, sigabsmax2_perform); }

}  // namespace

QUAVELET_EXPORT void absmax_tilde_setup() {
    sigabsmax_class = registerClass("absmax~", sigabsmax_new, sigabsmax_dsp);
}
