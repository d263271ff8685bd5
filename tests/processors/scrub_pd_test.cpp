/*
 * Builds one patch in which two multiplied oscillators feed a scrub~ per preset, and records the
 * product and every scrub~ output to a single wav. The recorded product then drives an in-process
 * scrub~ given the same messages, so both hosts work from identical input samples.
 */
#include <gtest/gtest.h>

#include "host/testhost.hpp"
#include "realhost/pdrun.hpp"

// scrub~ in the real host scrubbing an oscillator backward, at half speed
// and faster than recorded, sample for sample against the in-process host
// on the captured input.
TEST(RealHostScrub, EqualsTheInProcessHost) {
    const std::vector<std::vector<testhost::Message>> presets = {
        {{"delay", {200.0f}}, {"float", {-1.0f}}, {"overlap", {30.0f}}, {"ramp", {20.0f}}},
        {{"delay", {150.0f}}, {"scrub", {0.5f}}},
        {{"delay", {300.0f}}, {"float", {1.7f}}, {"overlap", {100.0f}}, {"ramp", {200.0f}}},
    };
    realhost::Patch p;
    const int osc = p.obj("osc~ 331");
    const int am = p.obj("osc~ 3");
    const int in = p.obj("*~");
    p.connect(osc, 0, in, 0);
    p.connect(am, 0, in, 1);
    const int lb = p.obj("loadbang");
    // Capture order fixes the channel order: channel 0 is the shared input, and preset k comes
    // back as channel k + 1.
    std::vector<std::pair<int, int>> captured{{in, 0}};
    for (auto& messages : presets) {
        const int box = p.msg(realhost::messageBoxText(messages));
        const int s = p.obj("scrub~");
        p.connect(lb, 0, box, 0);
        p.connect(box, 0, s, 0);
        p.connect(in, 0, s, 0);
        captured.push_back({s, 0});
    }
    const int n = 64 * 690;
    const std::string wav = realhost::workDir("scrub-out") + "/out.wav";
    p.capture(captured, n, wav);
    auto r = realhost::run(p, "scrub");
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(realhost::notCreated(r.console).empty());
    const auto ch = realhost::readWav(wav);
    // Fatal, because the loop below indexes ch[k + 1] for each preset.
    ASSERT_EQ(ch.size(), presets.size() + 1);

    testhost::Host host(44100, 64);
    for (size_t k = 0; k < presets.size(); k++) {
        testhost::Object s("scrub~");
        for (auto& m : presets[k]) s.send(m.selector, m.args);
        s.setInput(0, ch[0]);
        EXPECT_EQ(realhost::asCaptured(s.run1(n / 64)), ch[k + 1]) << k;
        // Two silent outputs would also compare equal. With the longest delay, 300 ms or 13230
        // samples, sample 30000 falls in the third cycle, after recorded input has begun to play.
        EXPECT_NE(ch[k + 1][30000], 0.0f) << k;
    }
}
