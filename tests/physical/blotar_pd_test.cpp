#include <gtest/gtest.h>

#include "host/testhost.hpp"
#include "realhost/pdrun.hpp"
#include "units/units.hpp"

// blotar~ in the real host, plucked and blown with breath noise, sample for
// sample against the in-process host. Nothing in the real host draws from
// the process-wide generator before the first block, so both hosts start it
// from its initial state (that of seed 1).
TEST(RealHostBlotar, EqualsTheInProcessHost) {
    const std::vector<std::pair<std::string, float>> settings = {
        {"bodySize", 1}, {"bp", 0.9f}, {"jr", 0.5f}, {"er", 0.5f}, {"jd", 900},  {"ng", 0.05f},
        {"vf", 5},       {"va", 0.05f}, {"setmic", -1}, {"freq", 330}, {"filterRatio", 0.8f}};
    std::string text;
    for (auto& s : settings) text += s.first + " " + std::to_string(s.second) + " \\, ";
    realhost::Patch p;
    const int lb = p.obj("loadbang");
    const int msgs = p.msg(text + "0.5 \\, bang");
    const int b = p.obj("blotar~");
    p.connect(lb, 0, msgs, 0);
    p.connect(msgs, 0, b, 0);
    const std::string wav = realhost::workDir("blotar-out") + "/out.wav";
    const int n = 8192;
    p.capture({{b, 0}}, n, wav);
    auto r = realhost::run(p, "blotar");
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(realhost::notCreated(r.console).empty());
    EXPECT_TRUE(realhost::contains(r.console, "blotar: setting mic: 11"));
    auto ch = realhost::readWav(wav);
    ASSERT_EQ(ch.size(), 1u);

    testhost::Host host(44100, 64);
    testhost::Object o("blotar~");
    Random_seed(1);
    for (auto& s : settings) o.send(s.first, {std::stof(std::to_string(s.second))});
    o.sendFloat(0.5f);
    o.bang();
    const auto mine = o.run1(n / 64);
    EXPECT_NE(mine[500], 0.0f);
    EXPECT_EQ(ch[0], mine);
}
