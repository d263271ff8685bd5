// marimba~: a wooden bar struck with a mallet. Its third mode is set far
// above the others (ratio 2443, folded below half the sample rate), its
// hardness speeds the strike up by powers of two, and one strike in sixteen
// is doubled, as a mallet bouncing on the bar.
#include <cmath>

#include "modal/percussion.hpp"
#include "modal/strike_tables.hpp"

namespace {

using quavelet::modal::Instrument;

t_class* marimba_class;

constexpr Instrument kMarimba{
    .name = "marimba~",
    .creation = "marimba...",
    .strikeTable = quavelet::strike::marmstk1.data(),
    .strikeLength = quavelet::strike::kMarimbaLength,
    .strikeRate = 0.5f,
    .ratios = {1.0f, 3.99f, 10.65f, 2443.0f},
    .resonances = {0.9996f, 0.9994f, 0.9994f, 0.999f},
    .gains = {0.04f, 0.01f, 0.01f, 0.008f},
    .masterGain = 1.0f,
    .directGain = 0.1f,
    .rateFromHardness = [](double h) { return 0.25 * quavelet::math::exp2(2.0 * h); },
    .masterFromHardness = [](double h) { return 0.1 + 1.8 * h; },
    .positionGains = {{0.12, 1.0, 0.0}, {-0.03, 3.9, 0.05}, {0.11, 11.0, -0.05}},
    .multiStrike = true,
    // loudest ordinary mode: 6.1 (any note, hardness and amplitude at their ends,
    // struck twenty times over)
    .modeRest = 50.0f,
};

void* marimba_new() { return quavelet::modal::modal_new(marimba_class, kMarimba); }

}  // namespace

QUAVELET_EXPORT void marimba_tilde_setup() {
    marimba_class = quavelet::modal::modal_setup(kMarimba, marimba_new);
}
