/*
 * Plays each instrument in a real Pd process and again in the in-process host with the same
 * messages, and requires identical samples. A test names a class, one message list per object and
 * the line a bang must post; a shared helper runs both sides and checks from the outside in: exit
 * code, console, number of captures, then samples. The class with two outlets builds its patch and
 * its in-process run by hand, and so must also seed the random source itself. Since objects share
 * that source, changing the messages of one can change what the others play.
 */
#include <gtest/gtest.h>

#include "host/testhost.hpp"
#include "realhost/pdrun.hpp"
#include "units/random.hpp"

// Each shaker in the real host, sample for sample against the in-process
// host: two objects of a class, shaken differently, drawing in turn from the
// one random source.
namespace {

// presets[k] sets up object k, and both sets of results are read in the same order. An empty
// bangText skips the console check.
struct Case {
    std::string className;
    std::vector<std::vector<testhost::Message>> presets;
    std::string bangText;  // posted by a bang in the presets
};

// ASSERT_* needs a void function and leaves only that function, so a test with code after this
// call would carry on past a failure.
void expectEqualToInProcess(const Case& c) {
    // Cuts the last character, the tilde: "cabasa~" runs as "shakers-cabasa". A class name without
    // one would lose a letter.
    const std::string name = "shakers-" + c.className.substr(0, c.className.size() - 1);
    auto run = realhost::runPresets(c.className, c.presets, 8192, name);
    ASSERT_EQ(run.result.exitCode, 0) << c.className;
    EXPECT_TRUE(realhost::notCreated(run.result.console).empty()) << c.className;
    if (!c.bangText.empty()) {
        EXPECT_TRUE(realhost::contains(run.result.console, c.bangText)) << c.className;
    }
    // The loop indexes run.real by preset, so a missing capture has to stop here.
    ASSERT_EQ(run.real.size(), c.presets.size()) << c.className;
    for (size_t k = 0; k < c.presets.size(); k++) {
        // Equal outputs prove little if both are silent, hence the demand for more than 1000
        // non-zero samples. A NaN counts as non-zero here but still fails the comparison, as it
        // does not equal itself.
        int sounding = 0;
        for (float v : run.ours[k]) sounding += v != 0.0f;
        EXPECT_GT(sounding, 1000) << c.className << " " << k;
        EXPECT_EQ(run.real[k], run.ours[k]) << c.className << " " << k;
    }
}

}  // namespace

TEST(RealHostShakers, Cabasa) {
    // The first object gets its bang after the shake, so it must go on sounding once the delay
    // lines are zeroed. The second has its count, resonance and damping set before it is shaken.
    expectEqualToInProcess({"cabasa~",
                            {{{"shake_max", {0.5f}}, {"bang", {}}},
                             {{"float", {64.0f}}, {"res_freq", {4000.0f}}, {"shake_damp", {0.5f}},
                              {"shake_max", {1.0f}}}},
                            "cabasa: zeroing delay lines"});
}

TEST(RealHostShakers, Sekere) {
    expectEqualToInProcess({"sekere~",
                            {{{"shake_max", {0.5f}}, {"bang", {}}},
                             {{"float", {200.0f}}, {"res_coeff", {2000.0f}}, {"shake_dump", {0.99f}},
                              {"shake_max", {1.0f}}}},
                            "sekere: zeroing delay lines"});
}

TEST(RealHostShakers, Sleigh) {
    expectEqualToInProcess({"sleigh~",
                            {{{"shake_max", {0.5f}}, {"bang", {}}},
                             {{"float", {64.0f}}, {"res_freq", {3000.0f}}, {"res_freq3", {7000.0f}},
                              {"shake_damp", {0.5f}}, {"shake_max", {1.0f}}}},
                            "sleigh: zeroing delay lines"});
}

TEST(RealHostShakers, Bamboo) {
    expectEqualToInProcess({"bamboo~",
                            {{{"float", {100.0f}}, {"shake_max", {0.5f}}, {"bang", {}}},
                             {{"float", {300.0f}}, {"res_freq", {2500.0f}}, {"res_spread", {0.2f}},
                              {"res_random", {0.1f}}, {"shake_max", {1.0f}}}},
                            "bamboo: zeroing delay lines"});
}

TEST(RealHostShakers, Tamb) {
    expectEqualToInProcess({"tamb~",
                            {{{"shake_max", {0.5f}}, {"bang", {}}},
                             {{"float", {64.0f}}, {"res_freq", {1800.0f}}, {"res_freq1", {4000.0f}},
                              {"res_freq2", {6500.0f}}, {"shake_dump", {0.5f}}, {"shake_max", {1.0f}}}},
                            "tamb: zeroing delay lines"});
}

TEST(RealHostShakers, Guiro) {
    // No shake is needed, as creation and bang both start a scrape. At 0.0004 per sample the first
    // lasts 2500 samples; the second runs from 0.3 at the creation speed, about 0.7 / 0.00015 =
    // 4667. Both pass the 1000 sounding samples and end within the 8192 captured.
    expectEqualToInProcess({"guiro~",
                            {{{"shake_damp", {0.0004f}}, {"bang", {}}},
                             {{"float", {300.0f}}, {"res_freq", {1500.0f}}, {"res_freq2", {2200.0f}},
                              {"shake_max", {0.3f}}}},
                            "guiro: scraping"});
}

TEST(RealHostShakers, Shaker) {
    // 100 objects collide on draws below 32768 / 29 = 1129. Speed and decay come before shake_max,
    // so they hold from the start of that shake.
    expectEqualToInProcess({"shaker~",
                            {{{"shake_max", {0.5f}}, {"bang", {}}},
                             {{"float", {100.0f}}, {"res_freq", {1500.0f}}, {"shake_speed", {0.2f}},
                              {"shake_dump", {0.9999f}}, {"shake_max", {0.9f}}}},
                            "shaker: zeroing delay lines"});
}

// wuter~ has two outlets: one object, both channels.
TEST(RealHostShakers, Wuter) {
    const std::vector<testhost::Message> messages = {
        {"float", {300.0f}}, {"res_freq", {700.0f}}, {"shake_dump", {0.3f}}, {"shake_max", {0.2f}}, {"bang", {}}};
    realhost::Patch p;
    // One message box holds the whole list, so loading the patch sends the messages in the same
    // order as the loop over `messages` below.
    const int lb = p.obj("loadbang");
    const int box = p.msg(realhost::messageBoxText(messages));
    const int o = p.obj("wuter~");
    p.connect(lb, 0, box, 0);
    p.connect(box, 0, o, 0);
    // Keep this a multiple of 64: 8192 / 64 is 128 whole blocks, while a remainder would be
    // dropped by the division below and the lengths would differ.
    const int n = 8192;
    const std::string wav = realhost::workDir("shakers-wuter-out") + "/out.wav";
    p.capture({{o, 0}, {o, 1}}, n, wav);
    const auto r = realhost::run(p, "shakers-wuter");
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(realhost::notCreated(r.console).empty());
    EXPECT_TRUE(realhost::contains(r.console, "wuter: zeroing delay lines"));
    const auto real = realhost::readWav(wav);
    // Both channels are indexed below, so anything but two must stop the test.
    ASSERT_EQ(real.size(), 2u);

    testhost::Host host(44100, 64);
    testhost::Object w("wuter~");
    for (auto& m : messages) w.send(m.selector, m.args);
    // Set after creation and the messages, so that draws they might take do not move the starting
    // point of the audio.
    Random_seed(1);  // where the source of a freshly loaded library stands
    const auto ours = w.run(n / 64);
    for (int k = 0; k < 2; k++) {
        // The real samples come back through a wav file, so ours are put into the captured form
        // before the exact comparison.
        EXPECT_EQ(real[k], realhost::asCaptured(ours[k])) << "outlet " << k;
        int sounding = 0;
        for (float v : ours[k]) sounding += v != 0.0f;
        EXPECT_GT(sounding, 1000) << "outlet " << k;
    }
}

// One meta-shaker per instrument.
TEST(RealHostShakers, Metashake) {
    // The first object names no instrument and so plays the one set at creation. The other six
    // send the instrument's name first, so that the settings after it reach the chosen instrument.
    expectEqualToInProcess({"metashake~",
                            {{{"shake_max", {0.5f}}, {"bang", {}}},
                             {{"bamboo", {}}, {"float", {200.0f}}, {"res_spread", {0.2f}}, {"res_random", {0.1f}},
                              {"shake_max", {0.5f}}},
                             {{"guiro", {}}, {"scrapeVel", {0.0004f}}, {"res_freq1", {3000.0f}}},
                             {{"tambourine", {}}, {"res_random", {0.1f}}, {"shake_max", {0.5f}}},
                             {{"sekere", {}}, {"shake_max", {0.5f}}},
                             {{"cabasa", {}}, {"shake_damp", {0.5f}}, {"shake_max", {0.5f}}},
                             {{"maraca", {}}, {"power", {0.0f, 1.0f}}, {"shake_max", {0.5f}}}},
                            "metashake: zeroing delay lines"});
}
