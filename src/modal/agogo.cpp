// agogo~: a small bell struck by a hard beater. Three modes follow the
// frequency; the fourth rings at 3725 Hz whatever the frequency (a negative
// ratio), and the hardness only speeds the bright strike up.
#include "modal/percussion.hpp"
#include "modal/strike_tables.hpp"

namespace {

using quavelet::modal::Instrument;

t_class* agogo_class;

constexpr Instrument kAgogo{
    .name = "agogo~",
    .creation = "agogo...",
    .strikeTable = quavelet::strike::britestk.data(),
    .strikeLength = quavelet::strike::kBellLength,
    .strikeRate = 7.0f,
    .ratios = {1.0f, 4.08f, 6.669f, -3725.0f},
    .resonances = {0.999f, 0.999f, 0.999f, 0.999f},
    .gains = {0.06f, 0.05f, 0.03f, 0.02f},
    .masterGain = 1.0f,
    .directGain = 0.25f,
    .rateFromHardness = [](double h) { return 3.0 + 8.0 * h; },
    .masterFromHardness = [](double) { return 1.0; },
    .positionGains = {{0.08, 0.7, 0.0}, {0.07, 5.0, 0.1}, {0.04, 7.0, 0.2}},
    .multiStrike = false,
    // loudest ordinary mode: 0.84 (any note, hardness and amplitude at their ends,
    // struck twenty times over)
    .modeRest = 8.0f,
};

void* agogo_new() { return quavelet::modal::modal_new(agogo_class, kAgogo); }

}  // namespace

QUAVELET_EXPORT void agogo_tilde_setup() {
    agogo_class = quavelet::modal::modal_setup(kAgogo, agogo_new);
}
