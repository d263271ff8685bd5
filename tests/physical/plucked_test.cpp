/*
 * Checks plucked~ against PluckedModel, a reference that repeats its arithmetic step by step, and
 * against itself under different messages. A pluck runs 1024 noise samples through the string
 * within one block, and the string then feeds itself through an averaging filter and a gain. The
 * noise comes from one shared random source, so two runs can be equal only if each starts from the
 * same seed and plucks at the same points.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "host/testhost.hpp"
#include "physical/support.hpp"
#include "units/units.hpp"

using namespace testhost;
using physical_test::cents;
using physical_test::Event;
using physical_test::strongestPeak;

namespace {

// The string written out from its description, block by block, on the same
// units: the reference for exact comparisons.
struct PluckedModel {
    // For amp and freq, 0 stands for unset and is read as 1.0 and 440 Hz. applied starts at 0,
    // which the frequency in use never is, so the first block always tunes.
    float sr, amp = 0, freq = 0, applied = 0, gain = 0.999f;
    bool pluck = false;
    DLineA line{};
    OneZero loopFilter{};
    OnePole excitation{};

    explicit PluckedModel(float rate) : sr(rate) {
        DLineA_alloc(&line, 1024);
        DLineA_clear(&line);
        OnePole_init(&excitation);
        OneZero_init(&loopFilter);
        DLineA_setDelay(&line, 100);
        tune(20);
    }
    ~PluckedModel() { DLineA_free(&line); }

    void tune(float f) {
        // At 44100 Hz and 440 Hz this is 100.23 - 1.5 = 98.73 samples.
        DLineA_setDelay(&line, sr / f - 1.5f);
        const float g = static_cast<float>(f * 5e-06 + 0.995);
        // 440 Hz gives 0.9972. 1000 Hz rounds to exactly 1, which is not above 1 and stays; 1500
        // Hz would give 1.0025 and becomes 0.99999.
        gain = g > 1.0f ? 0.99999f : g;
    }
    void block(std::vector<float>& out, int n) {
        physical_test::HostFloatMode mode;
        const float f = freq == 0 ? 440.0f : freq;
        // Retuning comes before the pluck, so the noise enters a string of the new length. A NaN
        // frequency never equals applied and tunes to 20 Hz at every block.
        if (f != applied) {
            tune(f > 20 ? f : 20);
            applied = f;
        }
        if (pluck) {
            const float a = amp == 0 ? 1.0f : amp;
            // A harder pluck is brighter as well as louder: amplitude 0.5 gives pole 0.924 and
            // gain 0.25, amplitude 1 gives 0.849 and 0.5.
            OnePole_setPole(&excitation, static_cast<float>(a * -0.15 + 0.999));
            OnePole_setGain(&excitation, 0.5f * a);
            for (int i = 0; i < 1024; i++) {
                // The string's own output is added back to the noise, so a note still ringing
                // carries on under the new pluck. These ticks produce no output samples.
                const float s = line.lastOutput;
                DLineA_tick(&line, OnePole_tick(&excitation, Noise_tick()) + s);
            }
            pluck = false;
        }
        // The factor 3 applies to the output only; the loop feeds back the unscaled lastOutput.
        for (int i = 0; i < n; i++)
            out.push_back(DLineA_tick(&line, OneZero_tick(&loopFilter, line.lastOutput * gain)) * 3.0f);
    }
};

struct Script {
    const char* name;
    float sr;
    int blockSize;
    int blocks;
    std::vector<Event> events;
};

std::vector<float> playObject(const Script& s, unsigned seed) {
    Random_seed(seed);
    return physical_test::playObject("plucked~", s.events, s.blocks);
}

std::vector<float> playModel(const Script& s, unsigned seed) {
    PluckedModel m(s.sr);
    Random_seed(seed);
    std::vector<float> out;
    for (int b = 0; b < s.blocks; b++) {
        for (auto& e : s.events) {
            if (e.block != b) continue;
            // Any selector other than bang and float sets the frequency, so a misspelt one would
            // go unnoticed here.
            if (e.selector == "bang") m.pluck = true;
            else if (e.selector == "float") m.amp = e.value;
            else m.freq = e.value;
        }
        m.block(out, s.blockSize);
    }
    return out;
}

// The fixed default seed gives two renders the same noise, so a difference between them comes from
// their events.
std::vector<float> render(std::vector<Event> events, int blocks, unsigned seed = 3) {
    return playObject({"", 44100, 64, blocks, std::move(events)}, seed);
}

}  // namespace

TEST(Plucked, ShapeAndCreationMessage) {
    Host host;
    {
        Object o("plucked~");
        ASSERT_TRUE(o.valid());
        EXPECT_EQ(o.inlets(), 2);
        EXPECT_TRUE(o.inletIsSignal(0));
        EXPECT_FALSE(o.inletIsSignal(1));
        EXPECT_EQ(o.signalOutlets(), 1);
        EXPECT_EQ(host.consoleText(), std::vector<std::string>{"oh karplus strong, the..."});
    }
    EXPECT_EQ(host.liveBytes(), 0);
}

TEST(Plucked, ExactlyAsDescribed) {
    // These reach the branches of the model: gains at and above 1, amplitudes below and above 1,
    // the 20 Hz floor, and 0 read as 440. With one-sample blocks, messages can take effect at any
    // sample.
    const std::vector<Script> scripts = {
        {"a first bang plays 440 Hz", 44100, 64, 120, {{0, "bang"}}},
        {"retuned and replucked while sounding, 1000 Hz and above",
         44100,
         64,
         200,
         {{0, "freq", 220}, {0, "bang"}, {40, "freq", 1000}, {60, "float", 0.5f}, {60, "bang"}, {100, "freq", 1500},
          {150, "float", 2}, {150, "bang"}}},
        {"floors and the 0 -> 440 rule, one-sample blocks at 48 kHz",
         48000,
         1,
         4000,
         {{0, "freq", 10}, {0, "bang"}, {1500, "freq", -5}, {2000, "freq", 0}, {2500, "bang"}, {3000, "freq", 5000}}},
        {"the lowest pitch fills the whole string", 96000, 64, 60, {{0, "freq", 30}, {0, "bang"}}},
    };
    for (auto& s : scripts) {
        Host host(s.sr, s.blockSize);
        // Each call reseeds the source itself, so neither run depends on how much noise the other
        // drew.
        const auto got = playObject(s, 11);
        const auto want = playModel(s, 11);
        EXPECT_EQ(got, want) << s.name;
        EXPECT_EQ(host.liveBytes(), 0);
        EXPECT_TRUE(host.violations().empty());
    }
}

TEST(Plucked, SilentUntilBangedAndAFloatNeverPlucks) {
    Host host;
    Object o("plucked~");
    o.send("freq", {330.0f});
    o.sendFloat(0.7f);
    for (float v : o.run1(40)) ASSERT_EQ(v, 0.0f);
    o.bang();
    auto y = o.run1(2);
    // The whole burst is already in the string before the block's first sample, so that sample is
    // not 0.
    EXPECT_NE(y[0], 0.0f);
}

TEST(Plucked, PluckRules) {
    Host host;
    // two bangs within a block are one pluck
    EXPECT_EQ(render({{0, "bang"}, {0, "bang"}}, 50), render({{0, "bang"}}, 50));
    // amplitude 0 plucks at 1.0
    EXPECT_EQ(render({{0, "float", 0}, {0, "bang"}}, 50), render({{0, "float", 1}, {0, "bang"}}, 50));
    // frequency 0 plays 440; below 20 Hz (and NaN) tunes as 20 Hz
    EXPECT_EQ(render({{0, "freq", 0}, {0, "bang"}}, 50), render({{0, "freq", 440}, {0, "bang"}}, 50));
    const auto at20 = render({{0, "freq", 20}, {0, "bang"}}, 50);
    for (float f : {10.0f, -5.0f, std::nanf("")}) EXPECT_EQ(render({{0, "freq", f}, {0, "bang"}}, 50), at20) << f;
    // 21 Hz must not fall under the floor: its loop gain is 0.995105 against 0.9951 at 20 Hz.
    EXPECT_NE(render({{0, "freq", 21}, {0, "bang"}}, 50), at20);
    EXPECT_TRUE(host.violations().empty());
}

// The loop holds the delay line, half a sample of averaging and the sample
// by which the fed-back output is old: tuned for all three, the note sounds
// at the frequency asked for.
TEST(Plucked, SoundsAtTheRequestedPitch) {
    for (float f : {220.0f, 440.0f, 880.0f}) {
        Host host;
        const auto y = render({{0, "freq", f}, {0, "bang"}}, 512);
        const double measured = strongestPeak(y, 44100);
        EXPECT_NEAR(cents(measured, f), 0.0, 2.0) << f << " Hz sounds at " << measured;
    }
}

// The rate is read at creation only: after a dsp restart at another rate a
// new frequency is still tuned for the rate the object was made at.
TEST(Plucked, TuningKeepsTheRateOfCreation) {
    Host host(44100, 64);
    Object o("plucked~");
    Random_seed(4);
    std::vector<float> got;
    for (int b = 0; b < 80; b++) {
        if (b == 0) o.bang();
        if (b == 20) {
            host.setSampleRate(22050);
            o.startDsp();
        }
        if (b == 40) o.send("freq", {330.0f});
        if (b == 40) o.bang();
        auto y = o.run1(1);
        got.insert(got.end(), y.begin(), y.end());
    }
    // The model is told nothing of the restart and tunes 330 Hz to a period of 133.6 samples; at
    // 22050 Hz it would be 66.8.
    EXPECT_EQ(got, playModel({"", 44100, 64, 80, {{0, "bang"}, {40, "freq", 330}, {40, "bang"}}}, 4));
}
