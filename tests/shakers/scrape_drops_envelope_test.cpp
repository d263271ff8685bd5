#include <gtest/gtest.h>

#include "shakers/reference.hpp"

using namespace testhost;
using shakers_test::Event;
using shakers_test::silent;

// guiro~, wuter~ and shaker~: the scrape, the water drops and the enveloped
// shaker, each exact against its description.
namespace {

using Cases = std::vector<std::pair<std::string, std::vector<Event>>>;

// Both outlets of a wuter~ over `blocks` blocks, interleaved.
std::vector<float> playStereo(const std::vector<Event>& events, int blocks) {
    Object o("wuter~");
    std::vector<float> out;
    for (int b = 0; b < blocks; b++) {
        // Events of one block go out in list order ahead of its audio, so a count sent at block 0
        // already holds for the first sample. An event numbered `blocks` or higher is never sent.
        for (auto& e : events)
            if (e.block == b) physical_test::deliver(o, e);
        const auto y = o.run(1);
        for (size_t i = 0; i < y[0].size(); i++) {
            out.push_back(y[0][i]);
            out.push_back(y[1][i]);
        }
    }
    return out;
}

}  // namespace

TEST(Guiro, ScrapesOnceAtCreationThenFallsSilent) {
    Host host;
    Object o("guiro~");
    EXPECT_EQ(o.inlets(), 5);
    EXPECT_EQ(o.signalInlets(), 1);
    const auto y = o.run1(120);
    EXPECT_FALSE(silent(y));
    // 1 / 0.00015 is about 6667, so silence is demanded from 6680 and sound between 6000 and 6660:
    // the end of the scrape is pinned to a gap of 20 samples.
    EXPECT_TRUE(silent(y, 6680));  // 1 / 0.00015 samples, then exactly 0
    EXPECT_FALSE(silent(std::vector<float>(y.begin() + 6000, y.begin() + 6660)));
    // The scrape is over by now, so sound after the bang can only come from a restart. The console
    // is compared as a whole, which means creation must have posted nothing.
    o.bang();
    EXPECT_EQ(host.consoleText(), std::vector<std::string>{"guiro: scraping"});
    EXPECT_FALSE(silent(o.run1(4)));
}

TEST(Guiro, ExactAgainstTheDescription) {
    const Cases cases = {
        {"the creation scrape", {}},
        {"a bang restarts the scrape", {{20, "bang"}, {60, "bang"}}},
        {"speed, start and resonances",
         {{0, "shake_damp", 0.0004f}, {0, "res_freq", 1500.0f}, {0, "res_freq2", 2200.0f}, {40, "shake_max", 0.5f}}},
        {"every sample collides", {{0, "float", 3000.0f}}},
        {"a few objects", {{0, "float", 7.9f}, {0, "shake_max", 0.2f}}},
        {"frozen in place", {{0, "shake_max", 0.4f}, {0, "shake_damp", 0.0f}}},
        {"a backward speed holds the scrape", {{0, "shake_max", 0.5f}, {0, "shake_damp", -0.0002f}}},
        {"a start below 0 starts at 0", {{0, "shake_max", -3.0f}, {0, "shake_damp", 0.0004f}}},
    };
    for (const auto& [what, events] : cases) {
        Host host;
        const auto got = physical_test::playObject("guiro~", events, 140);
        EXPECT_EQ(got, shakers_test::playReference<shakers_test::Guiro>(events, 140)) << what;
        EXPECT_FALSE(silent(got)) << what;
    }
    Host host;
    EXPECT_TRUE(silent(physical_test::playObject("guiro~", {{0, "shake_max", 1.0f}}, 20)));
}

// The guiro keeps the rate it was created with: a dsp restart at another
// rate retunes nothing, and later resonances still use the old rate.
TEST(Guiro, KeepsTheCreationRate) {
    Host host(44100);
    Object o("guiro~");
    // The order is the point: the object exists before the rate changes, and the dsp restart then
    // shows it the new rate.
    host.setSampleRate(48000);
    o.startDsp();
    // Seeded after creation and restart, so that draws taken by either cannot shift the ones
    // compared below.
    Random_seed(0);
    std::vector<float> got;
    for (int b = 0; b < 40; b++) {
        // Sent by hand just before block 10 runs, the same moment as the event given to the
        // reference.
        if (b == 10) o.send("res_freq", {1800.0f});
        const auto y = o.run1(1);
        got.insert(got.end(), y.begin(), y.end());
    }
    EXPECT_EQ(got, shakers_test::playReference<shakers_test::Guiro>({{10, "res_freq", 1800.0f}}, 40));
}

TEST(Wuter, ShapeAndExactAgainstTheDescription) {
    {
        Host host;
        Object o("wuter~");
        EXPECT_EQ(o.inlets(), 4);
        EXPECT_EQ(o.signalInlets(), 0);
        EXPECT_EQ(o.signalOutlets(), 2);
        o.bang();
        EXPECT_EQ(host.consoleText(), std::vector<std::string>{"wuter: zeroing delay lines"});
    }
    const Cases cases = {
        {"dense drops", {{0, "float", 200.0f}}},
        {"a loud first resonator", {{0, "float", 10.0f}, {30, "float", 300.0f}}},
        {"spread, randomness and base",
         {{0, "float", 150.0f}, {0, "shake_dump", 0.0f}, {0, "shake_max", 0.1f}, {0, "res_freq", 900.0f}}},
        {"a drop every sample", {{0, "float", 40000.0f}}},
        {"bang among drops", {{0, "float", 200.0f}, {25, "bang"}}},
        // centres far past an eighth of the rate, where only the full cosine
        // gives the coefficients
        {"centres high enough for the full cosine", {{0, "float", 200.0f}, {0, "res_freq", 9000.0f}}},
    };
    for (const auto& [what, events] : cases) {
        Host host;
        const auto got = playStereo(events, 60);
        EXPECT_EQ(got, shakers_test::playReference<shakers_test::Wuter>(events, 60, 128)) << what;
        EXPECT_FALSE(silent(got)) << what;
    }
}

TEST(Shaker, ExactAgainstTheDescription) {
    // A count n collides on draws below 32768 / (129 - n): 128 objects give 32768, and going from
    // 50 to 100 lifts the threshold from 414 to 1129. At 64 samples a block, a speed sent at block
    // 6 (sample 384) meets the envelope before its peak near 860, and one sent at block 14 (sample
    // 896) meets it after.
    const Cases cases = {
        {"a shake", {{2, "shake_max", 0.5f}}},
        {"the second value equals the doubled field", {{2, "shake_max", 0.5f}, {30, "shake_max", 1.0f}}},
        {"speed and shake in one block", {{2, "shake_speed", 1.0f}, {2, "shake_max", 0.8f}}},
        {"speed, then shakes", {{2, "shake_speed", 1.5f}, {4, "shake_max", 0.8f}, {40, "shake_max", 0.6f}}},
        {"a negative speed", {{2, "shake_speed", -1.5f}, {4, "shake_max", 0.8f}}},
        // a quick shake (peak near sample 860), then a negative speed alone:
        // the envelope falls by its magnitude
        {"a negative speed alone while rising",
         {{2, "shake_speed", 1.5f}, {3, "shake_max", 0.8f}, {6, "shake_speed", -0.5f}}},
        {"a negative speed alone while falling",
         {{2, "shake_speed", 1.5f}, {3, "shake_max", 0.8f}, {14, "shake_speed", -0.002f}}},
        {"one object collides every sample", {{0, "float", 128.0f}, {2, "shake_max", 0.3f}}},
        {"count changed while sounding", {{2, "shake_max", 0.5f}, {6, "float", 50.0f}, {7, "float", 100.0f}}},
        {"decay and resonance", {{2, "shake_dump", 0.5f}, {2, "res_freq", 1500.0f}, {3, "shake_max", 0.9f}}},
        {"a shake during the decay", {{2, "shake_max", 0.5f}, {9, "shake_max", 0.4f}, {9, "bang"}}},
    };
    for (const auto& [what, events] : cases) {
        Host host;
        const auto got = physical_test::playObject("shaker~", events, 80);
        EXPECT_EQ(got, shakers_test::playReference<shakers_test::Shaker>(events, 80)) << what;
        EXPECT_FALSE(silent(got)) << what;
    }
}

// With one object (129 - 1 = 128) a draw below 32768 / 128 = 256 collides:
// shaken again and again over 1600 blocks, the draw of 255 comes up.
TEST(Shaker, OneObjectCollidesBelow256) {
    // Count and speed are in place at block 0, ahead of the first shake at block 2. A shake every
    // 10 blocks renews the sound, giving the rare draw many chances to matter.
    std::vector<Event> events = {{0, "float", 1.0f}, {0, "shake_speed", 1.5f}};
    for (int b = 2; b < 1600; b += 10) events.push_back({b, "shake_max", b % 20 ? 0.8f : 0.9f});
    Host host;
    EXPECT_EQ(physical_test::playObject("shaker~", events, 1600),
              shakers_test::playReference<shakers_test::Shaker>(events, 1600));
}

// At creation the first block shakes with amplitude 0; a count of 129 or
// more (129 - n of 0 or less, where the threshold would divide by zero or
// by a negative number) and one below -32639 never collide.
TEST(Shaker, SilentCases) {
    // -32640 gives 129 + 32640 = 32769, and 32768 / 32769 is 0 in integers, which no draw lies
    // below. -32639 would give a threshold of 1, and a draw of 0 would still collide. The count
    // cases shake at block 2, so their silence comes from the count and not from a missing shake.
    const Cases cases = {
        {"creation", {}},
        {"shake_max 0 after creation", {{3, "shake_max", 0.0f}}},
        {"129 objects", {{0, "float", 129.0f}, {2, "shake_max", 0.5f}}},
        {"200 objects", {{0, "float", 200.0f}, {2, "shake_max", 0.5f}}},
        {"very many objects", {{0, "float", 1e30f}, {2, "shake_max", 0.5f}}},
        {"below -32639", {{0, "float", -32640.0f}, {2, "shake_max", 0.5f}}},
    };
    for (const auto& [what, events] : cases) {
        Host host;
        EXPECT_TRUE(silent(physical_test::playObject("shaker~", events, 40))) << what;
    }
    Host host;
    Object o("shaker~");
    EXPECT_EQ(o.inlets(), 5);
    EXPECT_EQ(o.signalInlets(), 0);
    o.bang();
    EXPECT_EQ(host.consoleText(), std::vector<std::string>{"shaker: zeroing delay lines"});
}
