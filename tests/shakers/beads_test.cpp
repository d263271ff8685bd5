#include <gtest/gtest.h>

#include "shakers/reference.hpp"

using namespace testhost;
using shakers_test::Beads;
using shakers_test::Event;
using shakers_test::silent;

namespace {

struct Kind {
    std::string name, resonance, damping, bangText;
    bool sekere;
};
const Kind kinds[] = {{"cabasa~", "res_freq", "shake_damp", "cabasa: zeroing delay lines", false},
                      {"sekere~", "res_coeff", "shake_dump", "sekere: zeroing delay lines", true}};

std::vector<float> reference(const Kind& k, const std::vector<Event>& events, int blocks, float sr = 44100) {
    Beads m(k.sekere, sr);
    Random_seed(0);
    return shakers_test::playModel(m, events, blocks);
}

}  // namespace

TEST(Beads, ShapeAndSilenceUntilShaken) {
    for (const auto& k : kinds) {
        Host host;
        Object o(k.name);
        ASSERT_TRUE(o.valid()) << k.name;
        EXPECT_EQ(o.inlets(), 4);
        EXPECT_EQ(o.signalInlets(), k.sekere ? 0 : 1);
        EXPECT_EQ(o.signalOutlets(), 1);
        EXPECT_TRUE(host.console().empty());
        EXPECT_TRUE(silent(o.run1(4)));
        o.send("shake_max", {0.9f});  // equal to its copy: no shake
        EXPECT_TRUE(silent(o.run1(4)));
        o.send("shake_max", {0.5f});
        EXPECT_FALSE(silent(o.run1(4))) << k.name;
    }
}

// Exact against the description, reseeded, over the paths of the control
// part and the edge cases of counts and energy.
TEST(Beads, ExactAgainstTheDescription) {
    for (const auto& k : kinds) {
        const std::vector<std::pair<std::string, std::vector<Event>>> cases = {
            {"one shake", {{0, "shake_max", 0.5f}}},
            {"twice the same shake", {{0, "shake_max", 0.5f}, {20, "shake_max", 0.5f}, {40, "shake_max", 0.51f}}},
            {"resonance and damping", {{0, k.resonance, 4500.0f}, {0, k.damping, 0.3f}, {2, "shake_max", 0.7f}}},
            {"default resonance and damping stay unapplied", {{0, k.resonance, 2000.0f}, {0, "shake_max", 0.6f}}},
            {"energy capped at 1",
             {{0, "shake_max", 1.0f}, {1, "shake_max", 2.0f}, {2, "shake_max", 3.0f}, {3, "shake_max", 4.0f},
              {4, "shake_max", 5.0f}}},
            {"negative shake lowers energy", {{0, "shake_max", 0.8f}, {10, "shake_max", -0.5f}}},
            {"few beads", {{0, "float", 3.9f}, {0, "shake_max", 0.5f}}},
            {"every sample collides", {{0, "float", 1500.0f}, {0, "shake_max", 0.5f}}},
            {"bang mid-shake", {{0, "shake_max", 0.5f}, {5, "bang"}, {6, "float", 100.0f}}},
        };
        for (const auto& [what, events] : cases) {
            Host host;
            const auto got = physical_test::playObject(k.name, events, 60);
            EXPECT_EQ(got, reference(k, events, 60)) << k.name << ": " << what;
            EXPECT_FALSE(silent(got)) << k.name << ": " << what;
        }
    }
}

// A count of 1 gives a gain of 0 (ln 1): collisions add nothing. So does a
// count of 0, -5 or 0.7, which all become 1.
TEST(Beads, CountsOfOneOrLessAreSilent) {
    for (const auto& k : kinds)
        for (float c : {1.0f, 0.0f, -5.0f, 0.7f}) {
            Host host;
            const auto got = physical_test::playObject(k.name, {{0, "float", c}, {0, "shake_max", 0.5f}}, 20);
            EXPECT_TRUE(silent(got)) << k.name << " count " << c;
        }
}

// The bang clears the filters only: the shake rings on. The sekere's first
// sample after it is 0 whatever the level; the cabasa's is the resonator's
// new output.
TEST(Beads, BangClearsFiltersOnly) {
    for (const auto& k : kinds) {
        Host host;
        Object o(k.name);
        o.send("shake_max", {0.5f});
        o.run1(3);
        o.bang();
        EXPECT_EQ(host.consoleText(), std::vector<std::string>{k.bangText});
        const auto y = o.run1(1);
        EXPECT_EQ(y[0] == 0.0f, k.sekere) << k.name;
        EXPECT_NE(y[40], 0.0f) << k.name;
    }
}

// A dsp restart at another rate keeps the resonance computed for the old
// one until the resonance changes again.
TEST(Beads, ResonanceKeepsItsRateUntilItChanges) {
    for (const auto& k : kinds) {
        const std::vector<Event> events = {{0, "shake_max", 0.5f}, {8, k.resonance, 2500.0f}};
        Host host(44100);
        Object o(k.name);
        o.run1(1);
        host.setSampleRate(48000);
        o.startDsp();
        Random_seed(0);
        std::vector<float> got;
        for (int b = 0; b < 16; b++) {
            for (auto& e : events)
                if (e.block == b) physical_test::deliver(o, e);
            const auto y = o.run1(1);
            got.insert(got.end(), y.begin(), y.end());
        }
        Beads m(k.sekere, 44100);
        Random_seed(0);
        auto want = shakers_test::playModel(m, {{0, "shake_max", 0.5f}}, 8);
        m.sr = 48000;
        const auto rest = shakers_test::playModel(m, {{0, k.resonance, 2500.0f}}, 8);
        want.insert(want.end(), rest.begin(), rest.end());
        EXPECT_EQ(got, want) << k.name;
    }
}
