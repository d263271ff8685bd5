#include <gtest/gtest.h>

#include <regex>

#include "utilities/support_pd.hpp"

// An array defined in the patch, filled by a message, then while DSP runs:
// resized and refilled, shortened below the last frame, deleted, and defined
// again (the host rebuilds the DSP chain on some of these, and then reports
// the array missing until it is back). Each block of the real host's output must be what the in-process
// host gives for one of the array's states, and the states must follow in
// that order.
TEST(RealHostTerrain, FollowsTheArrayThroughResizeAndDelete) {
    const std::string first = "0 1 2 3 10 11 12 13", second = "5 6 7 8 20 21 22 23 30 31 32 33";
    realhost::Patch p;
    p.obj("pd arr");
    const int lb = p.obj("loadbang");
    const int define = p.msg("\\; pd-arr obj 10 10 array define terr 8 \\; terr 0 " + first);
    p.connect(lb, 0, define, 0);
    struct Event {
        double ms;
        std::string text;
    } events[] = {
        {20, "\\; terr resize 12 \\; terr 0 " + second},
        {40, "\\; terr resize 6"},
        {55, "\\; pd-arr clear"},
        {70, "\\; pd-arr obj 10 10 array define terr 8 \\; terr 0 " + first},
    };
    for (auto& e : events) {
        const int wait = p.obj("delay " + std::to_string(e.ms));
        const int box = p.msg(e.text);
        p.connect(lb, 0, wait, 0);
        p.connect(wait, 0, box, 0);
    }
    const int x = p.obj("phasor~ 441");
    const int yOsc = p.obj("osc~ 200");
    const int yScale = p.obj("*~ 0.5");
    const int y = p.obj("+~ 0.5");
    const int t = p.obj("terrain~ terr 4");
    p.connect(yOsc, 0, yScale, 0);
    p.connect(yScale, 0, y, 0);
    p.connect(x, 0, t, 0);
    p.connect(y, 0, t, 1);
    const int n = 64 * 80;
    const std::string wav = realhost::workDir("terrain-out") + "/out.wav";
    p.capture({{x, 0}, {y, 0}, {t, 0}}, n, wav);
    const auto r = realhost::run(p, "terrain");
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(realhost::notCreated(r.console).empty());
    EXPECT_FALSE(realhost::contains(r.console, "multiply defined"));
    const auto ch = realhost::readWav(wav);
    ASSERT_EQ(ch.size(), 3u);

    testhost::Host host;
    host.makeArray("first", {0, 1, 2, 3, 10, 11, 12, 13});
    host.makeArray("second", {5, 6, 7, 8, 20, 21, 22, 23, 30, 31, 32, 33});
    host.makeArray("third", {5, 6, 7, 8, 20, 21});  // the second, shortened: columns 2 and 3 lack a last frame
    testhost::Object a("terrain~", {std::string("first"), 4.0f}), b("terrain~", {std::string("second"), 4.0f}),
        c("terrain~", {std::string("third"), 4.0f});
    for (auto* o : {&a, &b, &c}) {
        o->setInput(0, ch[0]);
        o->setInput(1, ch[1]);
    }
    const auto outA = realhost::asCaptured(a.run1(n / 64)), outB = realhost::asCaptured(b.run1(n / 64)),
               outC = realhost::asCaptured(c.run1(n / 64));
    std::string states;
    for (int k = 0; k < n / 64; k++) {
        auto block = [&](const std::vector<float>& v) { return std::vector<float>(v.begin() + 64 * k, v.begin() + 64 * (k + 1)); };
        const auto real = block(ch[2]);
        const bool silent = real == std::vector<float>(64, 0.0f);
        states += real == block(outA) ? 'A' : real == block(outB) ? 'B' : silent ? 'Z' : real == block(outC) ? 'C' : '?';
    }
    EXPECT_TRUE(std::regex_match(states, std::regex("A+B+[CZ]*C[CZ]*Z+A+"))) << states;
}
