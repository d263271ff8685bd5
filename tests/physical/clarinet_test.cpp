/*
 * Checks clarinet~ against ClarinetModel, a second implementation built on the same unit
 * generators, and against properties of the sound such as pitch, silence and recovery. The model
 * takes control changes through send, which only stores them; block then picks them up once and
 * computes its samples in a loop from breath through reed to bore and back. Noise comes from a
 * shared random generator, so runs are comparable only when each starts from the same seed.
 */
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

// The clarinet written out from its description on the same units, the
// vibrato with its wrap loops as stated: the reference for exact comparisons.
struct ClarinetModel {
    // applied starts at 0, unlike freq, so the first block replaces the constructor's 20 Hz tuning
    // with the one for 500 Hz.
    float sr, period, slope = 0.5f, ng = 0.2f, vg = 0.1f, pressure = 0.05f, vf = 5, freq = 500, applied = 0;
    float phase = 0, table[1024];
    DLineL bore{};
    ReedTabl reed{};
    OneZero end{};

    explicit ClarinetModel(float rate) : sr(rate), period(1.0f / rate) {
        DLineL_alloc(&bore, 2205);
        for (int i = 0; i < 1024; i++) table[i] = static_cast<float>(std::sin(i * 6.283185307 * 0.0009765625));
        DLineL_clear(&bore);
        ReedTabl_init(&reed);
        OneZero_init(&end);
        tune(0);
    }
    ~ClarinetModel() { DLineL_free(&bore); }
    // At 44100 Hz, 300 Hz gives 147 samples a period and a delay of 72; the 20 Hz floor gives
    // 1101, which fits the 2205 allocated.
    void tune(float f) {
        const float g = f < 20 ? 20 : f;
        const float q = sr / g;
        DLineL_setDelay(&bore, static_cast<float>(q * 0.5 - 1.5));
    }
    // A dsp message changes the rate but leaves the bore delay alone; block retunes only when freq
    // differs from the value last applied.
    void send(const std::string& sel, float v) {
        if (sel == "float") slope = v;
        else if (sel == "noiseGain") ng = v;
        else if (sel == "vibrGain") vg = v;
        else if (sel == "maxPressure") pressure = v;
        else if (sel == "vf") vf = v;
        else if (sel == "freq") freq = v;
        else if (sel == "dsp") sr = v, period = 1.0f / v;
    }
    void block(std::vector<float>& out, int n) {
        physical_test::HostFloatMode mode;
        if (freq != applied) {
            tune(freq);
            applied = freq;
        }
        reed.slope = slope;
        // Table steps per sample: vf 5 at 44100 Hz gives about 0.116. Keep the grouping of the
        // products here and below, since regrouping can change the last bits.
        const float increment = vf * (period * 1024);
        const float k = ng * pressure;
        for (int i = 0; i < n; i++) {
            // Drawn even when the noise gain is 0, so the random sequence advances by one per
            // sample whatever the controls are.
            const float noise = Noise_tick() * k;
            phase += increment;
            while (phase >= 1024) phase -= 1024;
            while (phase < 0) phase += 1024;
            const float b = noise + pressure;
            const int j = static_cast<int>(phase);
            const float v = table[j] + (table[(j + 1) % 1024] - table[j]) * (phase - j);
            // Noise and vibrato both scale with pressure, so zero pressure leaves no breath at
            // all.
            const float breath = b + (vg * b) * v;
            // lastOutput is still the previous sample's here, because the bore ticks only at the
            // end of the pass; that closes the loop.
            const float r = OneZero_tick(&end, bore.lastOutput);
            const float d = static_cast<float>(r * -0.95 - breath);
            const float g = ReedTabl_lookup(&reed, d);
            out.push_back(DLineL_tick(&bore, g * d + breath));
        }
    }
};

std::vector<float> playObject(const std::vector<Event>& events, int blocks, unsigned seed = 3) {
    // Seeding on every call lets two runs with noise be compared for equality.
    Random_seed(seed);
    return physical_test::playObject("clarinet~", events, blocks);
}

const std::vector<Event> blown = {{0, "maxPressure", 0.7f}, {0, "float", -0.3f}};

}  // namespace

TEST(Clarinet, ShapeAndCreationMessage) {
    physical_test::expectShape("clarinet~", "just try to sound like Wobbleton!");
}

TEST(Clarinet, InletsSendTheirControls) {
    physical_test::expectInletsSend<ClarinetModel>("clarinet~", {"noiseGain", "vibrGain", "maxPressure", "vf", "freq"},
                                                   {0.05f, 0.3f, 0.8f, 7, 330}, 100, 3);
}

TEST(Clarinet, ExactlyAsDescribed) {
    // The extreme vf values move the phase about 93 steps forward and 70 back per sample, so both
    // wrap loops run; freq 10 meets the floor and 3000 shortens the delay to 5.85 samples.
    const std::vector<physical_test::ExactCase> cases = {
        {"defaults", 44100, 64, 100, {}},
        {"blown with noise and vibrato", 44100, 64, 200, blown},
        {"without noise, retuned, fast vibrato, breath stops",
         44100,
         64,
         300,
         {{0, "noiseGain", 0},
          {0, "maxPressure", 0.8f},
          {0, "float", -0.3f},
          {60, "freq", 220},
          {100, "vf", 4000},
          {120, "vf", -3000},
          {140, "vibrGain", 0},
          {160, "freq", 10},
          {180, "freq", 3000},
          {200, "maxPressure", 0}}},
        {"one-sample blocks at 48 kHz", 48000, 1, 6000,
         {{0, "maxPressure", 0.6f}, {0, "float", -0.4f}, {3000, "freq", 700}, {4000, "vf", 43}}},
    };
    physical_test::expectExact<ClarinetModel>("clarinet~", cases, 0.01f, 3);
}

// The bore is half a period less 1.5 samples: a blown clarinet sounds at its
// frequency, and any frequency below 20 Hz sounds as 20 Hz does.
TEST(Clarinet, TunesTheBore) {
    Host host;
    auto tone = playObject({{0, "noiseGain", 0}, {0, "vibrGain", 0}, {0, "maxPressure", 0.8f}, {0, "float", -0.3f},
                            {0, "freq", 300}},
                           1400);
    // Drops the first second of the 89600 samples so the attack does not affect the peak.
    tone.erase(tone.begin(), tone.begin() + 44100);
    EXPECT_NEAR(physical_test::cents(physical_test::strongestPeak(tone, 44100), 300), 0, 20);

    const auto at20 = playObject({{0, "maxPressure", 0.8f}, {0, "freq", 20}}, 100);
    for (float f : {10.0f, 0.0f, -5.0f, std::nanf("")})
        EXPECT_EQ(playObject({{0, "maxPressure", 0.8f}, {0, "freq", f}}, 100), at20) << f;
}

TEST(Clarinet, SilentWithoutBreath) {
    Host host;
    // Full gains show that neither noise nor vibrato sounds by itself; 100 blocks of 64 make the
    // 6400 zeros.
    EXPECT_EQ(playObject({{0, "maxPressure", 0}, {0, "vibrGain", 1}, {0, "noiseGain", 1}}, 100),
              std::vector<float>(6400, 0.0f));
}

// A new rate at a dsp restart reaches the bore only with the next freq.
TEST(Clarinet, DspRestartRetunesAtTheNextFreq) {
    physical_test::expectDspRestart<ClarinetModel>("clarinet~", {{0, "maxPressure", 0.7f}, {80, "freq", 330}}, 120, 4);
}

// A NaN or infinite control leaves the output NaN at most while it is in
// force; an ordinary value again brings the instrument back at once.
TEST(Clarinet, RecoversFromNonFiniteControls) {
    physical_test::expectRecovers("clarinet~", {{0, "maxPressure", 0.7f}},
                                  {"maxPressure", "float", "noiseGain", "vibrGain", "vf", "freq"});
}
