// The library in the real host: loading, the banner, the placeholder class,
// and the timing of messages against DSP blocks that the in-process host
// reproduces.
#include <gtest/gtest.h>

#include <regex>

#include "host/testhost.hpp"
#include "realhost/pdrun.hpp"

using realhost::Patch;

TEST(RealHostLoader, BannerIsTheLastSixteenLinesOfTheLoad) {
    Patch p;
    p.quitAfter(1);
    auto r = realhost::run(p, "banner");
    ASSERT_EQ(r.exitCode, 0);
    // The in-process load prints the same lines, the compiled time aside.
    const auto& expected = testhost::loadLibrary();
    std::vector<std::string> banner;
    for (auto& l : r.console)
        if (l.rfind("Quavelet:", 0) == 0) banner.push_back(l);
    ASSERT_EQ(banner.size(), 16u);
    ASSERT_GE(expected.size(), 16u);
    for (size_t i = 0; i < 16; i++) {
        if (i == 5) continue;
        EXPECT_EQ(banner[i], expected[expected.size() - 16 + i].text);
    }
    EXPECT_TRUE(std::regex_match(banner[5], std::regex(R"(Quavelet: compiled: [A-Z][a-z]{2} [ 123]\d \d{4}, \d\d:\d\d:\d\d)")));
    // the banner lines stand together
    size_t first = 0;
    while (r.console[first] != banner[0]) first++;
    for (size_t i = 0; i < 16; i++) EXPECT_EQ(r.console[first + i], banner[i]);
}

TEST(RealHostLoader, PlaceholderCreatesAndGen20DoesNot) {
    Patch p;
    p.obj("Quavelet");
    const int q = p.obj("Quavelet");
    const int m = p.msg("1");
    p.connect(m, 0, q, 0);
    p.obj("gen20");
    const int lb = p.obj("loadbang");
    p.connect(lb, 0, m, 0);
    p.quitAfter(1);
    auto r = realhost::run(p, "placeholder");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(realhost::notCreated(r.console), std::vector<std::string>{"gen20"});
    EXPECT_TRUE(realhost::contains(r.console, "error: Quavelet: no method for 'float'"));
}

// A message that arrives 32 samples into the tick that computes a block acts
// on that whole block: messages are block-accurate, as the in-process host
// models them (messages between blocks).
TEST(RealHostLoader, MessagesActAtTheStartOfTheirBlock) {
    Patch p;
    const int sig = p.obj("sig~ 0");
    const int lb = p.obj("loadbang");
    const int del = p.obj("delay " + std::to_string(1000.0 * (3 * 64 + 32) / 44100.0));
    const int one = p.msg("1");
    p.connect(lb, 0, del, 0);
    p.connect(del, 0, one, 0);
    p.connect(one, 0, sig, 0);
    const std::string wav = realhost::workDir("timing-out") + "/out.wav";
    p.capture({{sig, 0}}, 512, wav);
    auto r = realhost::run(p, "timing");
    ASSERT_EQ(r.exitCode, 0);
    auto ch = realhost::readWav(wav);
    ASSERT_EQ(ch.size(), 1u);
    for (int i = 0; i < 512; i++) EXPECT_EQ(ch[0][i], i < 3 * 64 ? 0.0f : 1.0f) << i;
}
