// The blown and bowed instruments at low sample rates, as downsampled
// subpatches run them ([block~ 64 1 0.015625] in a 44.1 kHz patch runs at
// 689 Hz): their loss poles, 0.7 - 2205 / sr and 0.6 - 2205 / sr, once left
// the unit circle below 1297 and 1378 Hz and the loops burst into infinity.
// And a bowed bar whose loops run away (friction slope 0, an integration
// constant near 1) starts again from rest. Their exact tests at the usual
// rates hold as before.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/testhost.hpp"
#include "physical/support.hpp"

using namespace testhost;
using physical_test::Event;

namespace {

struct Played {
    std::string name;
    std::vector<Event> events;
};

void expectFiniteAndBounded(const std::vector<float>& out, float bound) {
    long faults = 0;
    for (float s : out) faults += !std::isfinite(s) || std::fabs(s) > bound;
    EXPECT_EQ(faults, 0);
}

}  // namespace

TEST(LowRates, BlownAndBowedLoopsStayFinite) {
    loadLibrary();
    const std::vector<Played> played = {
        {"flute~", {{0, "float", 0.9f}, {0, "freq", 587}}},
        {"flute~", {{0, "float", 0.5f}}},
        {"blotar~", {{0, "bp", 0.9f}, {0, "jd", 440}, {0, "freq", 220}, {0, "jr", 0.5f}, {0, "er", 0.5f}, {0, "bang"}}},
        {"bowed~", {{0, "float", 2}, {0, "bv", 0.5f}, {0, "freq", 392}}},
        {"bowed~", {{0, "bv", 1}, {0, "freq", 100}}},
    };
    for (float sr : {1297.0f, 1000.0f, 689.0625f, 300.0f}) {
        for (const auto& p : played) {
            SCOPED_TRACE(p.name + " at " + std::to_string(sr) + " Hz");
            Host host(sr, 64);
            const int blocks = static_cast<int>(30 * sr / 64);  // 30 s
            // the jet and the bow are bounded: a stable loop stays near 1
            expectFiniteAndBounded(physical_test::playObject(p.name, p.events, blocks), 100.0f);
            host.clearConsole();
        }
    }
    // 1 Hz: a few blocks, nothing but finite
    for (const auto& p : played) {
        Host host(1, 64);
        expectFiniteAndBounded(physical_test::playObject(p.name, p.events, 16), 100.0f);
        host.clearConsole();
    }
}

TEST(LowRates, RunawayBowedBarStartsAgainFromRest) {
    loadLibrary();
    for (float sr : {96000.0f, 44100.0f}) {
        SCOPED_TRACE(sr);
        Host host(sr, 64);
        const std::vector<Event> runaway = {{0, "float", 0},   {0, "GAIN", 0.63f}, {0, "bv", 0.29f},
                                            {0, "freq", 59.2f}, {0, "integration_const_", 0.999f}};
        expectFiniteAndBounded(physical_test::playObject("bowedbar~", runaway, static_cast<int>(20 * sr / 64)), 1e8f);
        host.clearConsole();
    }
}
