/*
 * Checks three shaker objects in the in-process host against reference models, sample for sample.
 * A table of kinds pairs each object with its expected shape, its bang message and a function that
 * plays its model, and most tests loop over that table. The comparisons give one list of timed
 * events to both the object and the model and demand equal output. Further checks on silence make
 * sure that equal results are not just two empty signals.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "shakers/reference.hpp"

using namespace testhost;
using shakers_test::Event;
using shakers_test::silent;

// sleigh~, bamboo~ and tamb~: several resonators, retuned at collisions.
namespace {

struct Kind {
    std::string name, bangText, damping;
    int inlets, signalInlets;
    // Takes events and a number of blocks and returns the model's samples; std::function lets
    // models of different types share one table.
    std::function<std::vector<float>(const std::vector<Event>&, int)> reference;
};

template <class Model>
std::vector<float> play(const std::vector<Event>& events, int blocks) {
    return shakers_test::playReference<Model>(events, blocks);
}

// The names are also the keys of the extra cases in ExactAgainstTheDescription, where a kind
// without an entry makes at() throw.
const Kind kinds[] = {
    {"sleigh~", "sleigh: zeroing delay lines", "shake_damp", 8, 1, play<shakers_test::Sleigh>},
    {"bamboo~", "bamboo: zeroing delay lines", "shake_damp", 6, 1, play<shakers_test::Bamboo>},
    {"tamb~", "tamb: zeroing delay lines", "shake_dump", 6, 0, play<shakers_test::Tamb>},
};

}  // namespace

TEST(Bells, ShapeAndSilenceUntilShaken) {
    for (const auto& k : kinds) {
        // A fresh host for each kind, declared before the object so that it outlives it.
        Host host;
        Object o(k.name);
        ASSERT_TRUE(o.valid()) << k.name;
        EXPECT_EQ(o.inlets(), k.inlets);
        EXPECT_EQ(o.signalInlets(), k.signalInlets);
        EXPECT_EQ(o.signalOutlets(), 1);
        EXPECT_TRUE(host.console().empty());
        // the shake as it stands at creation (bamboo~ 0, the others 0.9)
        o.send("shake_max", {k.name == "bamboo~" ? 0.0f : 0.9f});
        EXPECT_TRUE(silent(o.run1(8))) << k.name;
        o.send("shake_max", {0.5f});
        EXPECT_FALSE(silent(o.run1(64))) << k.name;
        o.bang();
        // Equality with a single line also shows that the shakes before the bang printed nothing.
        EXPECT_EQ(host.consoleText(), std::vector<std::string>{k.bangText});
    }
}

// Exact against the description, reseeded: each control, the retunings at
// collisions, the counts that collide every sample and the bang.
TEST(Bells, ExactAgainstTheDescription) {
    // An event is a block number, a selector and an optional value. Both spellings of the damping
    // message are sent, so one case serves the three objects. Repeated shakes differ in value,
    // because sending the value already held is no shake.
    const std::vector<std::pair<std::string, std::vector<Event>>> common = {
        {"one shake", {{0, "shake_max", 0.5f}}},
        {"damping, count and a second shake",
         {{0, "shake_max", 0.7f}, {0, "float", 40.9f}, {3, "shake_damp", 0.2f}, {3, "shake_dump", 0.2f},
          {30, "shake_max", 0.71f}}},
        {"every sample collides", {{0, "float", 5000.0f}, {0, "shake_max", 0.3f}}},
        {"bang mid-shake", {{0, "float", 100.0f}, {0, "shake_max", 0.5f}, {6, "bang"}}},
        {"energy capped at 1", {{0, "shake_max", 3.0f}, {1, "shake_max", 4.0f}, {2, "shake_max", 5.0f}}},
    };
    // Cases that suit one object. A count of 1 has to stand here under tamb~, as the other two are
    // silent at it and would fail the check for sound.
    const std::map<std::string, std::vector<std::pair<std::string, std::vector<Event>>>> own = {
        {"sleigh~",
         {{"bells retuned",
           {{0, "res_freq", 1200.0f}, {0, "res_freq1", 2500.0f}, {0, "res_freq2", 3100.0f}, {0, "res_freq3", 4000.0f},
            {0, "res_freq4", 4700.0f}, {0, "shake_max", 0.6f}}}}},
        {"bamboo~",
         {{"spread and randomness", {{0, "res_freq", 2000.0f}, {0, "res_spread", 0.2f}, {0, "res_random", 0.1f},
                                     {0, "shake_max", 0.6f}}},
          {"a spread beyond 0.4 is used as sent", {{0, "res_spread", 0.9f}, {0, "shake_max", 0.6f}}}}},
        {"tamb~",
         {{"frame and jingles", {{0, "res_freq", 1800.0f}, {0, "res_freq1", 4000.0f}, {0, "res_freq2", 6500.0f},
                                 {0, "shake_max", 0.6f}, {20, "res_freq2", 9000.0f}}},
          {"one jingle still sounds", {{0, "float", 1.0f}, {0, "shake_max", 0.6f}}}}},
    };
    for (const auto& k : kinds) {
        // A copy, so that the cases added for one kind do not reach the next.
        auto cases = common;
        for (auto& c : own.at(k.name)) cases.push_back(c);
        for (const auto& [what, events] : cases) {
            Host host;
            const auto got = physical_test::playObject(k.name, events, 60);
            EXPECT_EQ(got, k.reference(events, 60)) << k.name << ": " << what;
            // Two silent signals would also be equal, so each case must be heard as well.
            EXPECT_FALSE(silent(got)) << k.name << ": " << what;
        }
    }
}

// A count of 1 gives the gain ln 1 = 0 to the bells and chimes (silent),
// but 24 to the tambourine.
TEST(Bells, OneObjectIsSilentButForTheTambourine) {
    for (const auto& k : kinds) {
        Host host;
        // The count is listed ahead of the shake in block 0, so it already holds when the shake
        // arrives.
        const auto got = physical_test::playObject(k.name, {{0, "float", 1.0f}, {0, "shake_max", 0.5f}}, 40);
        EXPECT_EQ(silent(got), k.name != "tamb~") << k.name;
    }
}

// The bamboo's bang restores 5 chimes and the gain 0.8 but keeps the
// energy: it sounds on, as a fresh shake of 5 chimes would.
TEST(Bells, BambooBangRestoresFiveChimes) {
    Host host;
    // The shake of 0.9 counts here because bamboo~ starts at 0. The bang falls in block 4, while
    // the 3000 chimes are sounding.
    const std::vector<Event> events = {{0, "float", 3000.0f}, {0, "shake_max", 0.9f}, {4, "bang"}};
    const auto got = physical_test::playObject("bamboo~", events, 80);
    EXPECT_EQ(got, shakers_test::playReference<shakers_test::Bamboo>(events, 80));
    // Sample 640 opens block 10, six blocks after the bang, so sound from there on shows that the
    // shake outlived it.
    EXPECT_FALSE(silent(std::vector<float>(got.begin() + 64 * 10, got.end())));
}
