// vibraphone~: a metal bar struck by a mallet, its modes ringing long and
// its amplitude swung by the vibrato. The strike is the marimba's, played
// some 27 times faster: a short click.
#include "modal/percussion.hpp"
#include "modal/strike_tables.hpp"

namespace {

using quavelet::modal::Instrument;

t_class* vibraphone_class;

constexpr Instrument kVibraphone{
    .name = "vibraphone~",
    .creation = "vibraphone...",
    .strikeTable = quavelet::strike::vibrastk1.data(),
    .strikeLength = quavelet::strike::kMarimbaLength,
    .strikeRate = 13.33f,
    .ratios = {1.0f, 2.01f, 3.9f, 14.37f},
    .resonances = {0.99995f, 0.99991f, 0.99992f, 0.9999f},
    .gains = {0.025f, 0.015f, 0.015f, 0.015f},
    .masterGain = 1.0f,
    .directGain = 0.0f,
    .rateFromHardness = [](double h) { return 2.0 + 22.66 * h; },
    .masterFromHardness = [](double h) { return 0.2 + 1.6 * h; },
    .positionGains = {{0.025, 1.0, 0.0}, {0.015, 2.01, 0.1}, {0.015, 3.95, 0.0}},
    .multiStrike = false,
    // loudest ordinary mode: 0.44 (any note, hardness and amplitude at their ends,
    // struck twenty times over)
    .modeRest = 4.0f,
};

void* vibraphone_new() { return quavelet::modal::modal_new(vibraphone_class, kVibraphone); }

}  // namespace

QUAVELET_EXPORT void vibraphone_tilde_setup() {
    vibraphone_class = quavelet::modal::modal_setup(kVibraphone, vibraphone_new);
}
