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

// The bowed string written out from its description on the same units, the
// vibrato with its wrap loops as stated: the reference for exact comparisons.
struct BowedModel {
    float sr, period, slope = 0.5f, bpos = 0.15f, bv = 0.5f, vf = 0.5f, va = 0.05f, freq = 440, applied = 440;
    float base = 0, ratio = 0, phase = 0, table[1024];
    DLineL neck{}, bridge{};
    OnePole refl{};
    BiQuad body{};
    BowTabl bow{};

    explicit BowedModel(float rate) : sr(rate), period(1.0f / rate) {
        DLineL_alloc(&neck, 882);
        DLineL_alloc(&bridge, 441);
        for (int i = 0; i < 1024; i++) table[i] = static_cast<float>(std::sin(i * 6.283185307 * 0.0009765625));
        DLineL_clear(&neck);
        DLineL_clear(&bridge);
        OnePole_init(&refl);
        OnePole_setPole(&refl, static_cast<float>(-2205.0 / sr + 0.6));
        OnePole_setGain(&refl, 0.95f);
        BiQuad_init(&body);
        BiQuad_setFreqAndReson(&body, 500, 0.85f, sr);
        BiQuad_setEqualGainZeroes(&body);
        BiQuad_setGain(&body, 0.2f);
        base = sr / freq - 4;
        delays();
        ratio = 0.127236f;
    }
    ~BowedModel() {
        DLineL_free(&neck);
        DLineL_free(&bridge);
    }
    void delays() {
        DLineL_setDelay(&bridge, base * ratio);
        DLineL_setDelay(&neck, static_cast<float>((1.0 - ratio) * base));
    }
    void send(const std::string& sel, float v) {
        if (sel == "float") slope = v;
        else if (sel == "bpos") bpos = v;
        else if (sel == "bv") bv = v;
        else if (sel == "vf") vf = v;
        else if (sel == "va") va = v;
        else if (sel == "freq") freq = v;
        else if (sel == "dsp") {
            sr = v;
            period = 1.0f / v;
            OnePole_setPole(&refl, static_cast<float>(-2205.0 / sr + 0.6));
        }
    }
    void block(std::vector<float>& out, int n) {
        physical_test::HostFloatMode mode;
        if (freq != applied) {
            base = sr / std::max(20.0f, freq) - 4;
            delays();
            applied = freq;
        }
        const float increment = vf * (period * 1024);
        bow.slope = slope;
        if (bpos != ratio) {
            ratio = bpos;
            delays();
        }
        const float gain = va;
        for (int i = 0; i < n; i++) {
            const float r = OnePole_tick(&refl, bridge.lastOutput);
            const float nut = neck.lastOutput;
            const float delta = bv - (nut - r);
            const float v = BowTabl_lookup(&bow, delta) * delta;
            DLineL_tick(&neck, v - r);
            DLineL_tick(&bridge, v + nut);
            if (gain > 0) {
                phase += increment;
                while (phase >= 1024) phase -= 1024;
                while (phase < 0) phase += 1024;
                const int j = static_cast<int>(phase);
                const float w = table[j] + (table[(j + 1) % 1024] - table[j]) * (phase - j);
                DLineL_setDelay(&neck, static_cast<float>((1.0 - ratio) * base + base * gain * w));
            }
            out.push_back(BiQuad_tick(&body, bridge.lastOutput));
        }
    }
};

std::vector<float> playObject(const std::vector<Event>& events, int blocks) {
    return physical_test::playObject("bowed~", events, blocks);
}

}  // namespace

TEST(Bowed, ShapeAndCreationMessage) { physical_test::expectShape("bowed~", "scritch, scritch, SCRITCH..."); }

TEST(Bowed, InletsSendTheirControls) {
    physical_test::expectInletsSend<BowedModel>("bowed~", {"bpos", "bv", "vf", "va", "freq"},
                                                {0.2f, 0.4f, 6, 0.01f, 330}, 100);
}

TEST(Bowed, ExactlyAsDescribed) {
    const std::vector<physical_test::ExactCase> cases = {
        {"defaults", 44100, 64, 200, {}},
        {"retuned, bow moved, slope, fast vibrato, vibrato off, bow stops",
         44100,
         64,
         400,
         {{0, "float", 3},
          {40, "freq", 220},
          {60, "bpos", 0.3f},
          {80, "vf", 9000},
          {100, "vf", -7000},
          {120, "va", 0},
          {140, "va", 0.02f},
          {160, "freq", 30},
          {200, "bpos", 0},
          {220, "freq", 10},
          {260, "freq", 900},
          {280, "va", -1},
          {300, "bv", 0}}},
        {"one-sample blocks at 48 kHz", 48000, 1, 6000,
         {{0, "bv", 0.3f}, {0, "float", 2}, {3000, "freq", 523}, {4000, "bpos", 0.1f}}},
    };
    physical_test::expectExact<BowedModel>("bowed~", cases, 0.01f);
}

// The string's loop is the base delay, sr / freq, with one inversion (the
// nut reflects without one): without vibrato it sounds an octave below freq.
// Below 20 Hz it sounds as at 20 Hz.
TEST(Bowed, TunesTheString) {
    Host host;
    auto tone = playObject({{0, "va", 0}, {0, "float", 3}, {0, "freq", 330}}, 1400);
    tone.erase(tone.begin(), tone.begin() + 44100);
    EXPECT_NEAR(physical_test::cents(physical_test::strongestPeak(tone, 44100, 100, 250), 165), 0, 30);

    const auto at20 = playObject({{0, "freq", 20}}, 100);
    for (float f : {10.0f, 0.0f, -5.0f, std::nanf("")}) EXPECT_EQ(playObject({{0, "freq", f}}, 100), at20) << f;
}

// A bow at rest leaves a silent string silent; a sounding one decays once
// the bow stops.
TEST(Bowed, StillBowLetsTheStringDecay) {
    Host host;
    EXPECT_EQ(playObject({{0, "bv", 0}}, 100), std::vector<float>(6400, 0.0f));
    const auto y = playObject({{0, "float", 3}, {100, "bv", 0}}, 400);
    EXPECT_GT(peak(y, 90 * 64), 0.01f);
    EXPECT_LT(peak(y, 380 * 64), peak(y, 90 * 64) * 0.01f);
}

// A new rate at a dsp restart moves the reflection filter at once; the base
// delay follows with the next freq.
TEST(Bowed, DspRestartTakesTheNewRate) {
    physical_test::expectDspRestart<BowedModel>("bowed~", {{80, "freq", 330}}, 120);
}

// A NaN or infinite control leaves the output NaN at most while it is in
// force; an ordinary value again brings the instrument back at once.
TEST(Bowed, RecoversFromNonFiniteControls) {
    physical_test::expectRecovers("bowed~", {}, {"float", "bpos", "bv", "vf", "va", "freq"});
}
