// Settings that ran shakers away to far above their ordinary level: each is
// held near it now, and comes back to it at once with ordinary values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "shakers/models.hpp"
#include "shakers/reference.hpp"

using namespace testhost;
using shakers_test::Event;

namespace {

float peakOf(const std::vector<float>& y, size_t from = 0, size_t to = SIZE_MAX) {
    float p = 0;
    for (size_t i = from; i < std::min(to, y.size()); i++) {
        if (!std::isfinite(y[i])) return INFINITY;
        p = std::max(p, std::fabs(y[i]));
    }
    return p;
}

}  // namespace

// Either past output of a retuned voice above its rest level brings the
// whole voice back to rest; below it nothing changes.
TEST(ShakerRunaway, VoiceRestsWhenEitherStateIsAbove) {
    struct Case {
        const char* what;
        float y1, y2;
        bool rests;
    };
    const Case cases[] = {{"both below", 999, -999, false},
                          {"the last above", 1000, 0, true},
                          {"the one before above", 0, -1000, true},
                          {"a NaN", 0, NAN, true}};
    for (const auto& c : cases) {
        Resonator r[2] = {{0, 0, 0, -1.5f, 0.9f}, {c.y1, c.y1, c.y2, -1.5f, 0.9f}};
        OutputDelay d{3, 4};
        Voice_restAbove(std::span(r), &d, 1000.0f);
        const bool rested = r[1].y1 == 0 && r[1].y2 == 0 && d.e0 == 0 && d.e1 == 0;
        EXPECT_EQ(rested, c.rests) << c.what;
        if (!c.rests) {
            EXPECT_EQ(r[1].y2, c.y2) << c.what;
        }
    }
}

// A resonator at the hard limit in any of its states, or no longer finite,
// rings down from silence; below it nothing changes.
TEST(ShakerRunaway, ResonatorRecoversOnAnyState) {
    struct Case {
        const char* what;
        float y, y1, y2;
        bool cleared;
    };
    const Case cases[] = {{"all below", 1e7f, -1e7f, 1e7f, false},
                          {"the output at the limit", kResonatorLimit, 0, 0, true},
                          {"the last at the limit", 0, -kResonatorLimit, 0, true},
                          {"the one before at the limit", 0, 0, kResonatorLimit, true},
                          {"the one before not finite", 0, 0, INFINITY, true}};
    for (const auto& c : cases) {
        Resonator r{c.y, c.y1, c.y2, -1.5f, 0.9f};
        Resonator_recover(&r);
        EXPECT_EQ(r.y == 0 && r.y1 == 0 && r.y2 == 0, c.cleared) << c.what;
        EXPECT_EQ(r.a1, -1.5f) << c.what;
    }
}

// Each setting ran away (to 1e8 and more at the resonators, up to 4e10 out
// of metashake~'s tambourine) before the voices rested; now the loudest
// sample stays within what the voice's limits let out, and a shaken voice
// brought to rest is damped: shaken once, it is near silent long after.
TEST(ShakerRunaway, RetunedVoicesStayNearTheirLevel) {
    struct Case {
        std::string className;
        float sr;
        std::vector<Event> events;
        float bound;
        bool shakenOnce = true;  // wuter~'s drops go on falling
    };
    const std::vector<Event> wide = {{0, "float", 4096}, {0, "res_freq", 15000}, {0, "res_random", 0.5f},
                                     {0, "shake_max", 1}};
    const std::vector<Case> cases = {
        {"bamboo~", 44100, wide, 3 * kBambooChimesRest},
        {"wuter~", 44100, {{0, "float", 300}, {0, "res_freq", 8000}, {0, "shake_max", 0.8f}}, 3e4f, false},
        {"sleigh~", 22050, {{0, "float", 128}, {0, "res_freq", 11100}, {0, "shake_max", 1}}, kSleighBellsLoudest},
        {"sleigh~", 689.0625f, {{0, "float", 128}, {0, "shake_max", 1}}, kSleighBellsLoudest},
        {"tamb~", 689.0625f, {{0, "float", 128}, {0, "shake_max", 1}}, kTambourineLoudest},
        {"metashake~", 44100,
         {{0, "tambourine"}, {0, "float", 1000}, {0, "res_freq1", 9000}, {0, "res_freq2", 15000}, {0, "res_random", 1},
          {0, "shake_max", 1}},
         100 * kTambourineLoudest},  // its scale of 100
    };
    for (const auto& c : cases) {
        Host host(c.sr, 64);
        const auto y = physical_test::playObject(c.className, c.events, 600);
        EXPECT_LE(peakOf(y), c.bound) << c.className << " at " << c.sr;
        if (c.shakenOnce) {
            EXPECT_LT(peakOf(y, 500 * 64), c.bound * 1e-3f) << c.className << " at " << c.sr;
        }
        host.clearConsole();
    }
}

// A backward scrape speed or a start below 0 no longer lifts the guiro to
// 1e8: the scrape holds still, and a new speed and bang play as usual.
TEST(ShakerRunaway, GuiroNeverScrapesBackwards) {
    Host host;
    const float ordinary = peakOf(physical_test::playObject("guiro~", {{0, "shake_damp", 0.0002f}}, 300));
    for (const auto& hostile : std::vector<std::vector<Event>>{
             {{0, "shake_damp", -0.001f}, {0, "shake_max", 0.5f}}, {{0, "shake_max", -1e6f}}}) {
        auto events = hostile;
        events.push_back({300, "shake_damp", 0.0002f});
        events.push_back({300, "bang"});
        const auto y = physical_test::playObject("guiro~", events, 600);
        EXPECT_LE(peakOf(y, 0, 300 * 64), 2 * ordinary);
        EXPECT_LE(peakOf(y, 300 * 64), 2 * ordinary);
        EXPECT_GT(peakOf(y, 300 * 64), 0.0f);
    }
    host.clearConsole();
}
