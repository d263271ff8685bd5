/*
 * Plays mandolin~ in the in-process host and MandoModel, a plain reference for it, from the same
 * events and compares the samples exactly. In the model a message only stores its value; the next
 * block applies it before making samples, so a block's events must be sent before that block is
 * run. A body response, less a delayed copy of itself, excites two detuned strings whose sum is
 * the output. The other tests check inlets, silence, mic numbers, pitch and a change of sample
 * rate.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "host/testhost.hpp"
#include "physical/body_tables.hpp"
#include "physical/support.hpp"
#include "units/units.hpp"

using namespace testhost;
using physical_test::cents;
using physical_test::deliver;
using physical_test::Event;
using physical_test::strongestPeak;

namespace {

// The two strings written out from their description on the same units:
// the reference for exact comparisons.
struct MandoModel {
    float sr, amp = 0.3f, pos = 0.4f, damping = 0, detuning = 0.995f, bodySize = 0, freq = 440;
    int mic = 0;
    // The applied values are those last tuned for; when freq or detuning differs from them, the
    // next block retunes. length is one period in samples before detuning.
    float appliedFreq = 0, appliedDetuning = 0, loopGain = 0.999f, base = 0.995f, inUse = 0, length = 0;
    bool pluck = false;
    // Samples left with the 0.7 feedback of a fresh pluck; below 0 the strings use loopGain.
    std::int64_t count = 0;
    DLineA s1{}, s2{};
    DLineL comb{};
    HeaderSnd body[12]{};
    OneZero f1{}, f2{};

    explicit MandoModel(float rate) : sr(rate) {
        DLineA_alloc(&s1, 2048);
        DLineA_alloc(&s2, 2048);
        DLineL_alloc(&comb, 2048);
        DLineA_clear(&s1);
        DLineA_clear(&s2);
        DLineL_clear(&comb);
        OneZero_init(&f1);
        OneZero_init(&f2);
        // Twelve responses of 721 samples lie end to end, so number 11 starts at 7931.
        for (int k = 0; k < 12; k++) HeaderSnd_alloc(&body[k], quavelet::body::mand.data() + 721 * k, 721, "oneshot");
        tune(freq, detuning);
        // Marks the defaults as applied, so the first block retunes only if a message changed
        // them.
        appliedFreq = freq;
        appliedDetuning = detuning;
    }
    ~MandoModel() {
        DLineA_free(&s1);
        DLineA_free(&s2);
        DLineL_free(&comb);
        for (auto& b : body) HeaderSnd_free(&b);
    }
    void delays(float d) {
        // Avoids dividing by 0: both delays stay as they were, even when a new frequency changes
        // length and gain.
        if (d == 0) return;
        // The 1.5 samples are the rest of the loop: half a sample of averaging and one because the
        // output is fed back a sample late. At 44100 / 440 = 100.23 and detuning 0.995 the delays
        // are 99.23 and 98.23, so one string is flat and the other sharp.
        DLineA_setDelay(&s1, length / d - 1.5f);
        DLineA_setDelay(&s2, length * d - 1.5f);
    }
    void gain() {
        // With damping 0.99 at 440 Hz the gain is 0.9922. Damping 1 would give 1.0022, which
        // becomes 0.99999 so that the strings still decay.
        const float g = static_cast<float>(static_cast<double>(inUse) * 5e-06 + base);
        loopGain = g > 1.0f ? 0.99999f : g;
    }
    void tune(float f, float d) {
        // NaN fails the comparison too and so tunes as 20 Hz.
        inUse = f > 20 ? f : 20;
        length = sr / inUse;
        delays(d);
        gain();
    }
    void send(const std::string& sel, float v) {
        // Several bangs before a block make one pluck. For setmic, % keeps the sign, hence the
        // added 12: -1 stays -1, then becomes 11.
        if (sel == "bang") pluck = true;
        else if (sel == "float") amp = v;
        else if (sel == "pluckPos") pos = v;
        else if (sel == "stringDamping") damping = v;
        else if (sel == "detuning") detuning = v;
        else if (sel == "bodySize") bodySize = v;
        else if (sel == "freq") freq = v;
        else if (sel == "setmic") mic = ((static_cast<int>(v) % 12) + 12) % 12;
        else if (sel == "dsp") sr = v;
    }
    void block(std::vector<float>& out, int n) {
        physical_test::HostFloatMode mode;
        // NaN is unequal even to itself, so a NaN frequency retunes at every block.
        if (freq != appliedFreq) {
            tune(freq, detuning);
            appliedFreq = freq;
        }
        for (auto& b : body) HeaderSnd_setRate(&b, bodySize);
        // Any retuning above used the old base, so the gain is worked out again here, before a
        // sample is made.
        base = damping;
        gain();
        if (detuning != appliedDetuning) {
            delays(detuning);
            appliedDetuning = detuning;
        }
        if (pluck) {
            HeaderSnd_reset(&body[mic]);
            // Must follow the retuning, as it uses length. For 100.23 samples and pos 0.4 the comb
            // delay is 20.05 and count is 100, which gives 101 samples at 0.7 because 0 counts
            // too.
            DLineL_setDelay(&comb, static_cast<float>(static_cast<double>(length) * (pos * 0.5)));
            count = static_cast<std::int64_t>(length);
            pluck = false;
        }
        for (int i = 0; i < n; i++) {
            // Only the chosen response is ticked, while all twelve get the rate above, so a mic
            // chosen later already has the current one.
            HeaderSnd_informTick(&body[mic]);
            const float e = body[mic].lastOutput * amp;
            const float t = e - DLineL_tick(&comb, e);
            float in1, in2;
            if (count >= 0) {
                count--;
                // This branch multiplies in double and the other in float; mixing them up could
                // change the last bits and break the exact comparisons.
                in1 = static_cast<float>(s1.lastOutput * 0.7 + t);
                in2 = static_cast<float>(s2.lastOutput * 0.7 + t);
            } else {
                in1 = s1.lastOutput * loopGain + t;
                in2 = s2.lastOutput * loopGain + t;
            }
            const float y1 = DLineA_tick(&s1, OneZero_tick(&f1, in1));
            const float y2 = DLineA_tick(&s2, OneZero_tick(&f2, in2));
            out.push_back(y2 + y1);
        }
    }
};

std::vector<float> playObject(const std::vector<Event>& events, int blocks) {
    return physical_test::playObject("mandolin~", events, blocks);
}

std::vector<float> playModel(const std::vector<Event>& events, int blocks, float sr, int blockSize) {
    MandoModel m(sr);
    std::vector<float> out;
    for (int b = 0; b < blocks; b++) {
        for (auto& e : events)
            if (e.block == b) m.send(e.selector, e.value);
        m.block(out, blockSize);
    }
    return out;
}

// Damping and body size default to 0: the body would stand still, and the gain at 440 Hz would be
// only 0.0022.
const std::vector<Event> sounding = {{0, "stringDamping", 0.99f}, {0, "bodySize", 1}, {0, "bang"}};

}  // namespace

TEST(Mandolin, ShapeAndCreationMessage) {
    Host host;
    {
        Object o("mandolin~");
        ASSERT_TRUE(o.valid());
        EXPECT_EQ(o.inlets(), 6);
        EXPECT_TRUE(o.inletIsSignal(0));
        for (int i = 1; i < 6; i++) EXPECT_FALSE(o.inletIsSignal(i));
        EXPECT_EQ(o.signalOutlets(), 1);
        EXPECT_EQ(host.consoleText(),
                  std::vector<std::string>{"if you believe the mandolin is linear, i've got another one for ya..."});
    }
    EXPECT_EQ(host.liveBytes(), 0);
}

TEST(Mandolin, ExactlyAsDescribed) {
    struct Case {
        const char* name;
        float sr;
        int blockSize, blocks;
        std::vector<Event> events;
    };
    // In the second case detuning is 0 from block 50 to 190, so new frequencies reach the comb,
    // the count and the gain but not the string delays. At 190, 2000 Hz with detuning 0.5 sets
    // them to 42.6 and 9.525.
    const std::vector<Case> cases = {
        {"a sounding pluck", 44100, 64, 150, sounding},
        {"half-speed body, detuning, retuning, mic switches, frequencies that are no numbers",
         44100,
         64,
         220,
         {{0, "stringDamping", 0.98f}, {0, "bodySize", 0.5f}, {0, "bang"}, {30, "detuning", 1.01f},
          {50, "detuning", 0}, {60, "freq", 300}, {70, "setmic", 5}, {80, "bang"}, {100, "pluckPos", 0.9f},
          {100, "float", 1}, {100, "bang"}, {100, "setmic", -1}, {130, "freq", 10}, {160, "freq", 2000},
          {160, "bang"}, {190, "detuning", 0.5f}, {200, "freq", std::nanf("")}, {200, "bang"},
          {205, "detuning", std::nanf("")}, {210, "freq", INFINITY}, {210, "detuning", 1}, {210, "bang"}}},
        {"one-sample blocks at 48 kHz, fast and backwards bodies",
         48000,
         1,
         6000,
         {{0, "stringDamping", 1.0f}, {0, "bodySize", 2}, {0, "setmic", 13}, {0, "bang"}, {2000, "bodySize", -1.5f},
          {2000, "bang"}, {4000, "freq", 20}, {4000, "bodySize", 1}, {4000, "bang"}}},
    };
    for (auto& c : cases) {
        Host host(c.sr, c.blockSize);
        EXPECT_EQ(playObject(c.events, c.blocks), playModel(c.events, c.blocks, c.sr, c.blockSize)) << c.name;
        EXPECT_EQ(host.liveBytes(), 0);
        EXPECT_TRUE(host.violations().empty());
    }
}

// A dsp restart stores the new rate; the strings follow it at the next
// change of frequency.
TEST(Mandolin, DspRestartRetunesAtTheNextFrequency) {
    Host host(44100, 64);
    Object o("mandolin~");
    std::vector<float> got;
    for (int b = 0; b < 120; b++) {
        if (b == 0)
            for (auto& e : sounding) deliver(o, e);
        if (b == 40) {
            host.setSampleRate(22050);
            o.startDsp();
        }
        if (b == 80) o.send("freq", {330.0f});
        if (b == 80) o.bang();
        auto y = o.run1(1);
        got.insert(got.end(), y.begin(), y.end());
    }
    auto events = sounding;
    // The model reads sr only when it tunes, so nothing changes at block 40; at 80 the length
    // becomes 22050 / 330 = 66.8 samples.
    events.insert(events.end(), {{40, "dsp", 22050}, {80, "freq", 330}, {80, "bang"}});
    EXPECT_EQ(got, playModel(events, 120, 44100, 64));
}

// The body responses begin with 0, so a fresh object whose body stands still
// (body size 0) gives nothing even when banged.
TEST(Mandolin, DefaultObjectStaysSilent) {
    Host host;
    Object o("mandolin~");
    o.bang();
    for (float v : o.run1(100)) ASSERT_EQ(v, 0.0f);
}

TEST(Mandolin, SetmicSelectsWithinTwelve) {
    // The 7 expected for 1e30 is the remainder of 2147483647, the largest 32-bit int, divided by
    // 12.
    const struct {
        float arg;
        int mic;
    } cases[] = {{13, 1}, {2.9f, 2}, {-1, 11}, {-13, 11}, {-12, 0}, {11, 11}, {std::nanf(""), 0}, {1e30f, 7}};
    for (auto& c : cases) {
        Host host;
        // mic k plays response k: compare with a model on that mic
        std::vector<Event> events = sounding;
        events.insert(events.begin(), {0, "setmic", c.arg});
        Object o("mandolin~");
        std::vector<float> got;
        for (int b = 0; b < 30; b++) {
            for (auto& e : events)
                if (e.block == b) deliver(o, e);
            auto y = o.run1(1);
            got.insert(got.end(), y.begin(), y.end());
        }
        // The model gets the expected mic itself, so its own conversion to int never meets NaN or
        // 1e30.
        std::vector<Event> direct = sounding;
        direct.insert(direct.begin(), {0, "setmic", static_cast<float>(c.mic)});
        EXPECT_EQ(got, playModel(direct, 30, 44100, 64)) << c.arg;
        ASSERT_EQ(host.consoleText().size(), 2u);
        EXPECT_EQ(host.consoleText()[1], "mando: setting mic: " + std::to_string(c.mic)) << c.arg;
    }
}

TEST(Mandolin, SoundsAtTheRequestedPitch) {
    for (float f : {220.0f, 440.0f, 880.0f}) {
        Host host;
        std::vector<Event> events = sounding;
        events.push_back({0, "freq", f});
        // With detuning 1 both strings have the same delay, which leaves a single pitch to
        // measure.
        events.push_back({0, "detuning", 1});
        const auto y = playObject(events, 512);
        const double measured = strongestPeak(y, 44100);
        EXPECT_NEAR(cents(measured, f), 0.0, 2.0) << f << " Hz sounds at " << measured;
    }
}
