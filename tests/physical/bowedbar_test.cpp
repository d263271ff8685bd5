#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "host/testhost.hpp"
#include "physical/support.hpp"
#include "physical/sustained.hpp"
#include "units/units.hpp"

using namespace testhost;
using physical_test::Event;
using physical_test::peak;

namespace {

// The bowed bar written out from its description on the same units: the
// reference for exact comparisons.
struct BowedBarModel {
    float sr, slope = 0.5f, bpos = 0.15f, bv = 0.5f, G = 0.999f, q = 0, freq = 440, applied = 440;
    float ratio[4] = {1.0f, 2.756f, 5.404f, 8.933f}, gain[4] = {1, 0.9f, 0.81f, 0.729f}, u = 0;
    int period = 100, active = 0;
    DLineN delay[4]{};
    BiQuad bp[4]{};
    BowTabl bow{};

    explicit BowedBarModel(float rate) : sr(rate) {
        for (int i = 0; i < 4; i++) {
            DLineN_alloc(&delay[i], 2408);
            DLineN_setDelay(&delay[i], static_cast<float>(static_cast<int>(100.0f / ratio[i])));
            DLineN_clear(&delay[i]);
            BiQuad_init(&bp[i]);
        }
        BowTabl_init(&bow);
    }
    ~BowedBarModel() {
        for (auto& d : delay) DLineN_free(&d);
    }
    void setup() {
        const float f = std::min(1568.0f, std::max(20.0f, freq));
        freq = f;
        period = static_cast<int>(sr / f);
        int d[4];
        active = 0;
        while (active < 4 && (d[active] = static_cast<int>(period / ratio[active])) >= 5) active++;
        for (int i = 0; i < active; i++) {
            DLineN_setDelay(&delay[i], static_cast<float>(d[i]));
            DLineN_clear(&delay[i]);
            BiQuad_clear(&bp[i]);
        }
        for (int i = 0; i < active; i++) {
            const float r = static_cast<float>(1.0 - ((f * 6.28318530718) * ratio[i] / sr) * 0.5);
            BiQuad_setFreqAndReson(&bp[i], f * ratio[i], r, sr);
            BiQuad_setEqualGainZeroes(&bp[i]);
            BiQuad_setGain(&bp[i], static_cast<float>((1.0 - r * r) * 0.5));
            DLineN_clear(&delay[i]);
        }
    }
    void send(const std::string& sel, float v) {
        if (sel == "float") slope = v;
        else if (sel == "bpos") bpos = v;
        else if (sel == "bv") bv = v;
        else if (sel == "GAIN") G = v;
        else if (sel == "integration_const_") q = v;
        else if (sel == "freq") freq = v;
        else if (sel == "dsp") sr = v;
    }
    void block(std::vector<float>& out, int n) {
        physical_test::HostFloatMode mode;
        const float f = freq;
        if (f != applied) {
            setup();
            applied = f;
        }
        bow.slope = slope;
        const float t = static_cast<float>(bpos * 6.283185307 * 0.5);
        const double a0 = t * 0.5f, a1 = t, a2 = (3 * t) * 0.5f, a3 = t + t;  // in float, the sines in double
        gain[0] = std::fabs(static_cast<float>(std::sin(a0)));
        gain[1] = std::fabs(static_cast<float>(0.9 * std::sin(a1)));
        gain[2] = std::fabs(static_cast<float>(0.81 * std::sin(a2)));
        gain[3] = std::fabs(static_cast<float>(0.729 * std::sin(a3)));
        for (int k = 0; k < n; k++) {
            u = q * u;
            for (int i = 0; i < active; i++) u = u + G * delay[i].lastOutput;
            const float delta = bv - u;
            const float friction = BowTabl_lookup(&bow, delta);
            float sum = 0;
            if (active > 0) {
                const float force = (delta * friction) / active;
                for (int i = 0; i < active; i++) {
                    const float y = BiQuad_tick(&bp[i], delay[i].lastOutput * G + gain[i] * force);
                    DLineN_tick(&delay[i], y);
                    sum += y;
                }
            }
            out.push_back(4 * sum);
        }
    }
};

std::vector<float> playObject(const std::vector<Event>& events, int blocks) {
    return physical_test::playObject("bowedbar~", events, blocks);
}

std::vector<float> playModel(const std::vector<Event>& events, int blocks, float sr, int blockSize) {
    return physical_test::playModel<BowedBarModel>(events, blocks, sr, blockSize);
}

}  // namespace

TEST(BowedBar, ShapeAndCreationMessage) {
    physical_test::expectShape("bowedbar~", "some people do this for a living...");
}

TEST(BowedBar, InletsSendTheirControls) {
    physical_test::expectInletsSend<BowedBarModel>("bowedbar~", {"bpos", "bv", "GAIN", "integration_const_", "freq"},
                                                   {0.3f, 0.4f, 0.995f, 0.1f, 330}, 200);
}

// Silent from creation, and 440 (the applied frequency) changes nothing:
// only another frequency sets up the modes.
TEST(BowedBar, SilentUntilAnotherFrequency) {
    Host host;
    EXPECT_EQ(playObject({}, 100), std::vector<float>(6400, 0.0f));
    EXPECT_EQ(playObject({{0, "freq", 440}, {0, "bv", 0.8f}}, 100), std::vector<float>(6400, 0.0f));
    EXPECT_GT(peak(playObject({{0, "freq", 441}}, 200)), 0.001f);
}

TEST(BowedBar, ExactlyAsDescribed) {
    const std::vector<physical_test::ExactCase> cases = {
        {"a note", 44100, 64, 300, {{0, "freq", 441}}},
        {"notes, bow moved, slope, loop gain, integration, limits, bow stops",
         44100,
         64,
         500,
         {{0, "freq", 523},
          {0, "float", 1},
          {60, "bpos", 0.5f},
          {100, "freq", 2000},
          {140, "freq", 1568},
          {160, "freq", 196},
          {200, "GAIN", 0.99f},
          {220, "integration_const_", 0.3f},
          {260, "freq", 10},
          {300, "freq", 880},
          {340, "bpos", 0},
          {360, "bpos", 0.7f},
          {400, "bv", 0}}},
        {"one-sample blocks at 48 kHz", 48000, 1, 8000,
         {{0, "freq", 330}, {0, "bv", 0.3f}, {4000, "freq", 660}, {6000, "bpos", 0.4f}}},
    };
    physical_test::expectExact<BowedBarModel>("bowedbar~", cases, 0.001f);
}

// A frequency above 1568 Hz is written back as 1568: the setup runs at that
// block and once more at the next (the applied value is first 2000, then
// 1568). Every frequency below 20 Hz (NaN too) plays as 10 Hz does: 20 Hz,
// set up twice in the same way.
TEST(BowedBar, FrequencyLimits) {
    Host host;
    const auto high = playObject({{0, "freq", 2000}}, 200);
    EXPECT_GT(peak(high), 0.001f);
    EXPECT_EQ(high, playModel({{0, "freq", 2000}}, 200, 44100, 64));
    EXPECT_NE(high, playObject({{0, "freq", 1568}}, 200));
    const auto low = playObject({{0, "freq", 10}}, 200);
    EXPECT_EQ(low, playModel({{0, "freq", 10}}, 200, 44100, 64));
    for (float f : {0.0f, -5.0f, std::nanf("")}) EXPECT_EQ(playObject({{0, "freq", f}}, 200), low) << f;
}

// The bow gives no force at position 0; a bow at rest leaves a bar at rest,
// and a ringing bar rings down once the bow stops.
TEST(BowedBar, BowForce) {
    Host host;
    EXPECT_EQ(playObject({{0, "freq", 441}, {0, "bpos", 0}}, 100), std::vector<float>(6400, 0.0f));
    EXPECT_EQ(playObject({{0, "freq", 441}, {0, "bv", 0}}, 100), std::vector<float>(6400, 0.0f));
    const auto y = playObject({{0, "freq", 441}, {200, "bv", 0}}, 1000);
    EXPECT_GT(peak(y, 190 * 64), 0.001f);
    EXPECT_LT(peak(y, 980 * 64), peak(y, 190 * 64) * 0.05f);
}

// The bar sounds at its frequency.
TEST(BowedBar, SoundsAtItsFrequency) {
    Host host;
    auto tone = playObject({{0, "freq", 441}}, 1400);
    tone.erase(tone.begin(), tone.begin() + 44100);
    EXPECT_NEAR(physical_test::cents(physical_test::strongestPeak(tone, 44100, 100, 1000), 441), 0, 40);
}

// A new rate at a dsp restart reaches the modes at the next setup.
TEST(BowedBar, DspRestartRetunesAtTheNextFreq) {
    physical_test::expectDspRestart<BowedBarModel>("bowedbar~", {{0, "freq", 330}, {100, "freq", 262}}, 200);
}

// A NaN or infinite control leaves the output NaN at most while it is in
// force; an ordinary value again brings the instrument back at once.
TEST(BowedBar, RecoversFromNonFiniteControls) {
    physical_test::expectRecovers("bowedbar~", {{0, "freq", 441}},
                                  {"float", "bpos", "bv", "GAIN", "integration_const_", "freq"});
}

// With no friction slope and an integration constant near 1 the bar runs
// away: it grows to the bar limit (a bar velocity of 5, some 8 out) and
// starts again from rest, over and over, never infinite. A limit a hundred
// times higher or lower gives out a hundred times more or less.
TEST(BowedBar, RunawayBarRestartsFromRestAtItsLimit) {
    Host host;
    const auto y = playObject({{0, "freq", 441}, {0, "float", 0}, {0, "integration_const_", 0.99f}, {0, "GAIN", 0.99f}},
                              16 * 12);
    for (float s : y) ASSERT_TRUE(std::isfinite(s));
    EXPECT_GT(peak(y), 5.0f);
    EXPECT_LT(peak(y), 100.0f);
    // from rest every runaway runs the same course: each stretch of 16
    // blocks that reaches the limit peaks at the very same sample value
    std::vector<float> loud;
    for (size_t from = 0; from + 16 * 64 <= y.size(); from += 16 * 64) {
        const float p = peak(std::vector<float>(y.begin() + static_cast<long>(from), y.begin() + static_cast<long>(from + 16 * 64)));
        if (p > 5.0f) loud.push_back(p);
    }
    ASSERT_GE(loud.size(), 6u);
    for (float p : loud) EXPECT_EQ(p, loud[0]);
}
