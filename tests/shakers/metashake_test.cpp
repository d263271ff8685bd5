#include <gtest/gtest.h>

#include <functional>

#include "shakers/reference.hpp"

using namespace testhost;
using shakers_test::Event;
using shakers_test::silent;

// metashake~ runs the models of the stand-alone shakers with its own
// presets and scales: each instrument is compared exactly with its
// stand-alone class, or with the description where the two differ.
namespace {

std::vector<float> scaled(std::vector<float> y, const std::function<float(float)>& scale) {
    for (float& v : y) v = scale(v);
    return y;
}

// A new metashake~ switched to `instrument` (if any) before its first block.
std::vector<float> playMeta(const std::string& instrument, std::vector<Event> events, int blocks) {
    if (!instrument.empty()) events.insert(events.begin(), Event{0, instrument});
    return physical_test::playObject("metashake~", events, blocks);
}

}  // namespace

TEST(Metashake, ShapeAndSilenceUntilShaken) {
    Host host;
    Object o("metashake~");
    EXPECT_EQ(o.inlets(), 11);
    EXPECT_EQ(o.signalInlets(), 1);
    EXPECT_EQ(o.signalOutlets(), 1);
    EXPECT_TRUE(host.console().empty());
    o.send("shake_max", {0.9f});
    EXPECT_TRUE(silent(o.run1(8)));
    o.send("shake_max", {0.5f});
    EXPECT_FALSE(silent(o.run1(8)));
}

// Where the loops are the same the output is the stand-alone class's, scaled.
TEST(Metashake, InstrumentsEqualTheirStandAloneClassesScaled) {
    const auto byHundred = [](float v) { return (v * 10.0f) * 10.0f; };
    const auto byFive = [](float v) { return v * 5.0f; };
    struct Case {
        std::string what, instrument;
        std::vector<Event> metaEvents;
        std::string className;
        std::vector<Event> events;
        std::function<float(float)> scale;
    };
    const std::vector<Event> shake = {{0, "shake_max", 0.5f}, {25, "shake_max", 0.6f}};
    const std::vector<Event> bells = {{0, "res_freq", 2500.0f}, {0, "res_freq1", 5300.0f}, {0, "res_freq2", 6500.0f},
                                      {0, "res_freq3", 8300.0f}, {0, "res_freq4", 9800.0f}, {0, "float", 33.0f},
                                      {0, "shake_max", 0.5f}};
    const std::vector<Event> chimes = {{0, "res_freq", 4000.0f}, {0, "res_spread", 0.2f}, {0, "res_random", 0.1f},
                                       {0, "float", 40.0f}, {0, "shake_max", 0.5f}};
    const std::vector<Event> spread = {{0, "res_freq", 4000.0f}, {0, "float", 40.0f}, {0, "shake_max", 0.5f}};
    auto with = [](std::vector<Event> e, Event extra) {
        e.push_back(extra);
        return e;
    };
    const std::vector<Case> cases = {
        {"cabasa", "cabasa", shake, "cabasa~", shake, byHundred},
        {"sekere", "sekere", shake, "sekere~", shake, byHundred},
        {"cabasa, damped and retuned", "cabasa", with(with(shake, {0, "shake_damp", 0.3f}), {0, "res_freq", 4000.0f}),
         "cabasa~", with(with(shake, {0, "shake_damp", 0.3f}), {0, "res_freq", 4000.0f}), byHundred},
        {"sleigh bells (at creation)", "", bells, "sleigh~", bells, byFive},
        {"bamboo chimes", "bamboo", chimes, "bamboo~", chimes, byFive},
        {"res_spread above 0.4 acts as 0.4", "bamboo", with(spread, {0, "res_spread", 0.9f}), "bamboo~",
         with(spread, {0, "res_spread", 0.4f}), byFive},
        {"a negative res_spread acts as 0", "bamboo", with(spread, {0, "res_spread", -1.0f}), "bamboo~", spread,
         byFive},
    };
    for (const auto& c : cases) {
        Host host;
        const auto meta = playMeta(c.instrument, c.metaEvents, 60);
        const auto alone = physical_test::playObject(c.className, c.events, 60);
        EXPECT_FALSE(silent(meta)) << c.what;
        EXPECT_EQ(meta, scaled(alone, c.scale)) << c.what;
    }
}

// The guiro, the tambourine and the maraca differ from the stand-alone
// classes (a fixed ratchet step, jingles wandering by res_random, a preset
// of its own): exact against the description.
TEST(Metashake, GuiroTambourineAndMaracaExactAgainstTheDescription) {
    Host host;
    {
        const std::vector<Event> events = {
            {40, "scrapeVel", 0.0004f}, {80, "shake_max", 0.3f}, {90, "res_freq1", 3000.0f}};
        shakers_test::Guiro m(44100);
        m.ratchetStep = 0.0005f;
        m.f2 = m.f2Copy = 2220.0f;  // its second resonance is res_freq1
        // the same in the stand-alone guiro's words
        const std::vector<Event> reference = {
            {40, "shake_damp", 0.0004f}, {80, "shake_max", 0.3f}, {90, "res_freq2", 3000.0f}};
        m.dampCopy = m.damp = 0.00015f;
        m.max = m.maxCopy = 0.9f;
        m.f1 = m.f1Copy = 2220.0f;
        const auto got = playMeta("guiro", events, 140);
        Random_seed(0);
        const auto want = shakers_test::playModel(m, reference, 140);
        EXPECT_EQ(got, scaled(want, [](float v) { return static_cast<float>(v * 0.05); })) << "guiro";
        EXPECT_FALSE(silent(got));
    }
    {
        const std::vector<Event> events = {{0, "res_freq1", 3000.0f}, {0, "res_freq2", 4500.0f},
                                           {0, "res_random", 0.1f}, {0, "shake_max", 0.5f}, {20, "res_freq", 2000.0f}};
        shakers_test::Tamb m(44100);
        m.metaRandomness = 0.1f;
        m.frame = m.frameCopy = 2220.0f;
        auto reference = events;
        reference.erase(reference.begin() + 2);
        const auto got = playMeta("tambourine", events, 60);
        Random_seed(0);
        const auto want = shakers_test::playModel(m, reference, 60);
        EXPECT_EQ(got, scaled(want, [](float v) { return v * 100.0f; })) << "tambourine";
    }
    {
        const std::vector<Event> events = {{0, "shake_max", 0.5f}, {30, "float", 60.0f}};
        shakers_test::Beads m(false, 44100);  // the cabasa's loop and gain formula on the maraca's preset
        m.r.a1 = shakers_test::coefficient(3200.0f, 44100.0f, -1.92);
        m.r.a2 = 0.9216f;
        m.gain = 3.715085f, m.soundDecay = 0.95f, m.systemDecay = 0.999f;
        m.count = m.countCopy = 25;
        m.freq = m.freqCopy = 2220.0f;
        const auto got = playMeta("maraca", events, 60);
        Random_seed(0);
        const auto want = shakers_test::playModel(m, events, 60);
        EXPECT_EQ(got, scaled(want, [](float v) { return v * 40.0f; })) << "maraca";
    }
}

TEST(Metashake, SwitchingPostsClearsAndKeepsTheEnergy) {
    Host host;
    Object o("metashake~");
    o.send("sleigh");
    o.send("sleigh");
    const std::vector<std::string> twice = {"metashaker: sleigh bells", "metashake: zeroing delay lines",
                                            "metashaker: sleigh bells", "metashake: zeroing delay lines"};
    EXPECT_EQ(host.consoleText(), twice);
    host.clearConsole();
    const std::pair<const char*, const char*> texts[] = {
        {"bamboo", "metashaker: bamboo chimes"}, {"guiro", "metashaker: guiro"},
        {"tambourine", "metashaker: tambourine"}, {"sekere", "metashaker: sekere"},
        {"cabasa", "metashaker: cabasa"},         {"maraca", "metashaker: maraca"},
        {"off", "metashaker: turning off"}};
    for (auto [selector, text] : texts) {
        o.send(selector);
        EXPECT_EQ(host.consoleText(), (std::vector<std::string>{text, "metashake: zeroing delay lines"}));
        host.clearConsole();
    }
    // off: silence whatever is sent
    o.send("shake_max", {0.5f});
    EXPECT_TRUE(silent(o.run1(4)));
    // the energy of a shake rings on in the next instrument's cleared filters
    o.send("cabasa");
    o.send("shake_max", {0.7f});
    o.run1(2);
    o.send("sekere");
    EXPECT_FALSE(silent(o.run1(4)));
}

// power 0 freezes everything (no draws, no state moves), power 1 resumes
// where it stood: the output is the unmuted one with the muted blocks cut in.
TEST(Metashake, PowerMutesAndResumes) {
    Host host;
    const auto straight = playMeta("cabasa", {{0, "shake_max", 0.5f}}, 20);
    const auto paused = playMeta("cabasa", {{0, "shake_max", 0.5f}, {5, "power", 0.0f}, {9, "power", 1.0f}}, 24);
    EXPECT_TRUE(silent(std::vector<float>(paused.begin() + 5 * 64, paused.begin() + 9 * 64)));
    std::vector<float> cut(paused.begin(), paused.begin() + 5 * 64);
    cut.insert(cut.end(), paused.begin() + 9 * 64, paused.end());
    EXPECT_EQ(cut, straight);

    Object o("metashake~");
    host.clearConsole();
    o.send("power", {0.0f, std::string("x"), 1.0f});
    EXPECT_EQ(host.consoleText(), (std::vector<std::string>{"shake: setting power: 0", "shake: setting power: 1"}));
    host.clearConsole();
    o.send("power", {});
    EXPECT_TRUE(host.console().empty());
    o.send("shake_max", {0.5f});
    EXPECT_FALSE(silent(o.run1(8)));
}

TEST(Metashake, CountsAndScrapes) {
    Host host;
    // a count of 0.5 acts as 1.0: gain ln 1 = 0, silent
    EXPECT_TRUE(silent(playMeta("cabasa", {{0, "float", 0.5f}, {0, "shake_max", 0.5f}}, 20)));
    // switching to the guiro starts a scrape at once; it lasts about
    // 1 / scrapeVel samples, then the output is exactly 0
    const auto scrape = playMeta("guiro", {}, 120);
    EXPECT_FALSE(silent(scrape));
    EXPECT_TRUE(silent(scrape, 6680));
    // shake_max 1 or more starts none; shake_damp has no effect in guiro mode
    EXPECT_TRUE(silent(playMeta("guiro", {{0, "shake_max", 1.0f}, {0, "shake_damp", 0.1f}}, 20)));
    EXPECT_EQ(playMeta("guiro", {{0, "shake_damp", 0.1f}}, 40), playMeta("guiro", {}, 40));
}
