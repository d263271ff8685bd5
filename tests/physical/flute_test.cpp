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

// The flute written out from its description on the same units, the vibrato
// with its wrap loops as stated, and the jet-delay ratio starting at 0.32:
// the reference for exact comparisons.
struct FluteModel {
    float sr, period, pressure = 0.5f, jd = 0.32f, ng = 0.15f, vf = 0.5f, va = 0.05f, freq = 440;
    float appliedJd = 0.32f, appliedFreq = 440, er = 0.5f, jr = 0.5f, ratio = 0.32f, sounding = 0;
    float phase = 0, table[1024];
    DLineL bore{}, jet{};
    OnePole loss{};
    DCBlock dc{};

    explicit FluteModel(float rate) : sr(rate), period(1.0f / rate) {
        DLineL_alloc(&bore, 882);
        DLineL_alloc(&jet, 441);
        for (int i = 0; i < 1024; i++) table[i] = static_cast<float>(std::sin(i * 6.283185307 * 0.0009765625));
        DLineL_clear(&bore);
        DLineL_clear(&jet);
        OnePole_init(&loss);
        OnePole_setPole(&loss, static_cast<float>(-2205.0 / sr + 0.7));
        OnePole_setGain(&loss, -1.0f);
        tune(freq);
    }
    ~FluteModel() {
        DLineL_free(&bore);
        DLineL_free(&jet);
    }
    void tune(float f) {
        sounding = static_cast<float>(f * 0.66666);
        if (static_cast<double>(sounding) < 0.00001) sounding = 0.00001f;
        const float d = sr / sounding - 2;
        DLineL_setDelay(&bore, d);
        DLineL_setDelay(&jet, d * ratio);
    }
    void send(const std::string& sel, float v) {
        if (sel == "float") pressure = v;
        else if (sel == "jd") jd = v;
        else if (sel == "ng") ng = v;
        else if (sel == "vf") vf = v;
        else if (sel == "va") va = v;
        else if (sel == "freq") freq = v;
        else if (sel == "dsp") {
            sr = v;
            period = 1.0f / v;
            OnePole_setPole(&loss, static_cast<float>(-2205.0 / sr + 0.7));
        }
    }
    void block(std::vector<float>& out, int n) {
        physical_test::HostFloatMode mode;
        if (freq != appliedFreq) {
            tune(freq);
            appliedFreq = freq;
        }
        const float increment = vf * (period * 1024);
        if (jd != appliedJd) {
            const float d = sr / sounding - 2;
            ratio = jd;
            DLineL_setDelay(&jet, d * ratio);
            appliedJd = jd;
        }
        for (int i = 0; i < n; i++) {
            const float noise = Noise_tick();
            phase += increment;
            while (phase >= 1024) phase -= 1024;
            while (phase < 0) phase += 1024;
            const int j = static_cast<int>(phase);
            const float w = table[j] + (table[(j + 1) % 1024] - table[j]) * (phase - j);
            const float q = (noise * ng + w * va) * pressure;
            const float t = DCBlock_tick(&dc, OnePole_tick(&loss, bore.lastOutput));
            const float p = (q + pressure) - jr * t;
            const float jo = JetTabl_lookup(DLineL_tick(&jet, p));
            out.push_back(DLineL_tick(&bore, t * er + jo));
        }
    }
};

std::vector<float> playObject(const std::vector<Event>& events, int blocks, unsigned seed = 7) {
    Random_seed(seed);
    return physical_test::playObject("flute~", events, blocks);
}

}  // namespace

TEST(Flute, ShapeAndCreationMessage) { physical_test::expectShape("flute~", "you can play the flute too"); }

TEST(Flute, InletsSendTheirControls) {
    physical_test::expectInletsSend<FluteModel>("flute~", {"jd", "ng", "vf", "va", "freq"}, {0.4f, 0.05f, 6, 0.1f, 330},
                                                100, 7);
}

TEST(Flute, ExactlyAsDescribed) {
    const std::vector<physical_test::ExactCase> cases = {
        {"defaults", 44100, 64, 200, {}},
        {"without noise, retuned, jet moved, fast vibrato, breath stops",
         44100,
         64,
         320,
         {{0, "ng", 0},
          {0, "float", 0.9f},
          {40, "freq", 660},
          {80, "jd", 0.5f},
          {100, "vf", 6000},
          {120, "vf", -5000},
          {140, "va", 0},
          {160, "freq", 0},
          {200, "freq", 20000},
          {240, "jd", 3},
          {260, "float", 0}}},
        {"one-sample blocks at 48 kHz", 48000, 1, 6000,
         {{0, "float", 0.8f}, {0, "ng", 0.05f}, {3000, "freq", 523}, {4000, "jd", 0.25f}}},
    };
    physical_test::expectExact<FluteModel>("flute~", cases, 0.01f, 7);
}

// The stored jet-delay ratio starts at the 0.32 in force: sending 0.32
// changes nothing, while 0 (where a cleared record would start) shortens the
// jet to nothing.
TEST(Flute, JetRatioStartsAgreeing) {
    Host host;
    const auto base = playObject({}, 100);
    EXPECT_EQ(playObject({{0, "jd", 0.32f}}, 100), base);
    EXPECT_NE(playObject({{0, "jd", 0}}, 100), base);
}

// The bore takes two thirds of the frequency: the flute overblows to its
// octave and sounds about at the frequency asked for. NaN, 0 and negative
// frequencies give the longest delays the lines hold.
TEST(Flute, TunesTheBore) {
    Host host;
    auto tone = playObject({{0, "ng", 0}, {0, "va", 0}, {0, "float", 0.9f}, {0, "freq", 600}}, 1400);
    tone.erase(tone.begin(), tone.begin() + 44100);
    EXPECT_NEAR(physical_test::cents(physical_test::strongestPeak(tone, 44100, 300, 2000), 600), 0, 60);

    const auto at0 = playObject({{0, "float", 0.9f}, {0, "freq", 0}}, 100);
    for (float f : {-100.0f, std::nanf("")})
        EXPECT_EQ(playObject({{0, "float", 0.9f}, {0, "freq", f}}, 100), at0) << f;
}

TEST(Flute, SilentWithoutBreath) {
    Host host;
    EXPECT_EQ(playObject({{0, "float", 0}, {0, "va", 1}, {0, "ng", 1}, {0, "vf", 5}}, 100),
              std::vector<float>(6400, 0.0f));
}

// A new rate at a dsp restart moves the loss filter at once; the delays
// follow it with the next jd or freq.
TEST(Flute, DspRestartTakesTheNewRate) {
    physical_test::expectDspRestart<FluteModel>("flute~", {{80, "jd", 0.3f}, {100, "freq", 330}}, 120, 2);
}

// A NaN or infinite control leaves the output NaN at most while it is in
// force; an ordinary value again brings the instrument back at once.
TEST(Flute, RecoversFromNonFiniteControls) {
    physical_test::expectRecovers("flute~", {{0, "float", 0.9f}}, {"float", "jd", "ng", "vf", "va", "freq"});
}
