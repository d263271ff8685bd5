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

// The brass written out from its description on the same units, the
// vibrato with its wrap loops as stated: the reference for exact comparisons.
struct BrassModel {
    float sr, period, tension = 0.5f, slide = 0.5f, vg = 0.5f, pressure = 0.05f, vf = 5, freq = 440;
    float appliedTension = 0.5f, appliedSlide = 0.5f, appliedFreq = 440, lipTarget = 440, slideTarget = 0;
    float phase = 0, table[1024];
    DLineA bore{};
    LipFilt lips{};
    DCBlock dc{};

    explicit BrassModel(float rate) : sr(rate), period(1.0f / rate) {
        DLineA_alloc(&bore, 22050);
        for (int i = 0; i < 1024; i++) table[i] = static_cast<float>(std::sin(i * 6.283185307 * 0.0009765625));
        DLineA_clear(&bore);
        LipFilt_init(&lips);
        DLineA_setDelay(&bore, 100);
        targets(freq);
        DLineA_setDelay(&bore, slideTarget);
        LipFilt_setFreq(&lips, lipTarget, sr);
    }
    ~BrassModel() { DLineA_free(&bore); }
    void targets(float f) {
        lipTarget = std::max(20.0f, f);
        const float q = sr / lipTarget;
        slideTarget = static_cast<float>(q * 2.0 + 3);
    }
    void send(const std::string& sel, float v) {
        if (sel == "float") tension = v;
        else if (sel == "slideTargetMult") slide = v;
        else if (sel == "vibrGain") vg = v;
        else if (sel == "maxPressure") pressure = v;
        else if (sel == "vf") vf = v;
        else if (sel == "freq") freq = v;
        else if (sel == "dsp") sr = v, period = 1.0f / v;
    }
    void block(std::vector<float>& out, int n) {
        physical_test::HostFloatMode mode;
        if (freq != appliedFreq) {
            targets(freq);
            LipFilt_setFreq(&lips, tension * lipTarget, sr);
            DLineA_setDelay(&bore, slideTarget * slide);
            appliedFreq = lipTarget;
        }
        if (tension != appliedTension) {
            LipFilt_setFreq(&lips, lipTarget * tension, sr);
            appliedTension = tension;
        }
        if (slide != appliedSlide) {
            DLineA_setDelay(&bore, slideTarget * slide);
            appliedSlide = slide;
        }
        const float increment = vf * (period * 1024);
        for (int i = 0; i < n; i++) {
            phase += increment;
            while (phase >= 1024) phase -= 1024;
            while (phase < 0) phase += 1024;
            const int j = static_cast<int>(phase);
            const float w = table[j] + (table[(j + 1) % 1024] - table[j]) * (phase - j);
            const float mouth = w * vg + pressure;
            const float l = LipFilt_tick(&lips, static_cast<float>(mouth * 0.3),
                                         static_cast<float>(bore.lastOutput * 0.85));
            out.push_back(DLineA_tick(&bore, DCBlock_tick(&dc, l)));
        }
    }
};

std::vector<float> playObject(const std::vector<Event>& events, int blocks) {
    return physical_test::playObject("brass~", events, blocks);
}

// A steady note: pressure without vibrato, lips at twice the note.
const std::vector<Event> note = {{0, "vibrGain", 0}, {0, "maxPressure", 0.8f}, {0, "float", 2}, {0, "freq", 220}};

}  // namespace

TEST(Brass, ShapeAndCreationMessage) { physical_test::expectShape("brass~", "what exactly is that sound?"); }

TEST(Brass, InletsSendTheirControls) {
    physical_test::expectInletsSend<BrassModel>("brass~", {"slideTargetMult", "vibrGain", "maxPressure", "vf", "freq"},
                                                {0.6f, 0.05f, 0.7f, 6, 330}, 100);
}

TEST(Brass, ExactlyAsDescribed) {
    const std::vector<physical_test::ExactCase> cases = {
        {"defaults", 44100, 64, 200, {}},
        {"a note, retuned, tension, slide, fast vibrato, below 20 Hz, pressure stops",
         44100,
         64,
         400,
         [] {
             auto e = note;
             e.insert(e.end(), {{60, "freq", 330},
                                {80, "float", 1.5f},
                                {100, "slideTargetMult", 1},
                                {120, "vibrGain", 0.1f},
                                {120, "vf", 9000},
                                {140, "vf", -7000},
                                {160, "freq", 10},
                                {200, "freq", 110},
                                {220, "slideTargetMult", 0.5f},
                                {300, "maxPressure", 0},
                                {300, "vibrGain", 0}});
             return e;
         }()},
        // below 20 Hz the bore is set again every block; with a slide that
        // leaves a fraction, write index minus lag rounds by where the write
        // index stands, so its allpass changes in the last bits from block
        // to block
        {"below 20 Hz with an inexact slide", 44100, 64, 300,
         [] {
             auto e = note;
             e.insert(e.end(), {{0, "slideTargetMult", 0.37f}, {40, "freq", 12}, {200, "float", 1.3f},
                                {250, "freq", 20.5f}});
             return e;
         }()},
        {"one-sample blocks at 48 kHz", 48000, 1, 6000,
         [] {
             auto e = note;
             e.insert(e.end(), {{3000, "freq", 294}, {4000, "float", 2.5f}});
             return e;
         }()},
    };
    physical_test::expectExact<BrassModel>("brass~", cases, 0.01f);
}

// The lip tension and slide act only from their first change or the first
// change of freq: sending their creation values changes nothing.
TEST(Brass, TensionAndSlideWaitForAChange) {
    Host host;
    const auto base = playObject({}, 100);
    EXPECT_EQ(playObject({{0, "float", 0.5f}, {0, "slideTargetMult", 0.5f}}, 100), base);
    EXPECT_NE(playObject({{0, "float", 0.6f}}, 100), base);
    EXPECT_NE(playObject({{0, "slideTargetMult", 0.6f}}, 100), base);
}

// The pitch follows the lips, pulled a little by the bore: blown at
// creation (lips at 440 Hz, a bore of two periods of it) and after a freq
// with the lips at twice the note, it sounds near the lips' frequency. Every
// frequency below 20 Hz plays as 20 Hz.
TEST(Brass, TunesBoreAndLips) {
    Host host;
    const struct {
        std::vector<Event> events;
        double lips;
    } cases[] = {{{}, 440}, {{{0, "float", 2}, {0, "freq", 220}}, 440}, {{{0, "float", 2}, {0, "freq", 330}}, 660}};
    for (auto& c : cases) {
        auto events = c.events;
        events.insert(events.begin(), {{0, "vibrGain", 0}, {0, "maxPressure", 0.5f}});
        auto tone = playObject(events, 1400);
        tone.erase(tone.begin(), tone.begin() + 44100);
        EXPECT_NEAR(physical_test::cents(physical_test::strongestPeak(tone, 44100, 50, 2000), c.lips), 0, 100)
            << c.lips;
    }

    const auto at20 = playObject({{0, "maxPressure", 0.8f}, {0, "freq", 20}}, 100);
    for (float f : {10.0f, 0.0f, -5.0f, std::nanf("")})
        EXPECT_EQ(playObject({{0, "maxPressure", 0.8f}, {0, "freq", f}}, 100), at20) << f;
    EXPECT_NE(playObject({{0, "maxPressure", 0.8f}, {0, "freq", 20.5f}}, 100), at20);
}

TEST(Brass, SilentWithoutPressure) {
    Host host;
    EXPECT_EQ(playObject({{0, "maxPressure", 0}, {0, "vibrGain", 0}}, 100), std::vector<float>(6400, 0.0f));
}

// A new rate at a dsp restart reaches bore and lips with the next freq.
TEST(Brass, DspRestartRetunesAtTheNextFreq) {
    physical_test::expectDspRestart<BrassModel>("brass~", {{80, "freq", 330}}, 120);
}

// An infinite tension or frequency names no lip resonance: the lips keep
// their tuning rather than turn NaN. Every non-finite control leaves the
// output finite once an ordinary value follows.
TEST(Brass, RecoversFromNonFiniteControls) {
    physical_test::expectRecovers("brass~", {{0, "maxPressure", 0.8f}},
                                  {"float", "slideTargetMult", "vibrGain", "maxPressure", "vf", "freq"});
    Host host;
    auto y = playObject({{0, "maxPressure", 0.8f}, {0, "float", INFINITY}}, 40);
    for (float v : y) ASSERT_TRUE(std::isfinite(v));
    EXPECT_EQ(y, playObject({{0, "maxPressure", 0.8f}}, 40));
}
