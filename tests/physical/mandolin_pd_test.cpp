#include <gtest/gtest.h>

#include "host/testhost.hpp"
#include "realhost/pdrun.hpp"

// mandolin~ in the real host, sample for sample against the in-process host:
// a ringing note, and a heavily damped one that dies away into the range
// the capture stores as 0.
TEST(RealHostMandolin, EqualsTheInProcessHost) {
    using Settings = std::vector<std::pair<std::string, float>>;
    const std::vector<Settings> instruments = {
        {{"stringDamping", 0.99f}, {"bodySize", 1}, {"setmic", 3}, {"freq", 300}, {"detuning", 0.997f},
         {"pluckPos", 0.3f}},
        {{"stringDamping", 0.3f}, {"bodySize", 1}, {"freq", 500}},
    };
    realhost::Patch p;
    const int lb = p.obj("loadbang");
    std::vector<std::pair<int, int>> outs;
    for (auto& settings : instruments) {
        std::string text;
        for (auto& s : settings) text += s.first + " " + std::to_string(s.second) + " \\, ";
        const int msgs = p.msg(text + "0.8 \\, bang");
        const int m = p.obj("mandolin~");
        p.connect(lb, 0, msgs, 0);
        p.connect(msgs, 0, m, 0);
        outs.push_back({m, 0});
    }
    const std::string wav = realhost::workDir("mandolin-out") + "/out.wav";
    const int n = 8192;
    p.capture(outs, n, wav);
    auto r = realhost::run(p, "mandolin");
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(realhost::notCreated(r.console).empty());
    EXPECT_TRUE(
        realhost::contains(r.console, "if you believe the mandolin is linear, i've got another one for ya..."));
    EXPECT_TRUE(realhost::contains(r.console, "mando: setting mic: 3"));
    auto ch = realhost::readWav(wav);
    ASSERT_EQ(ch.size(), instruments.size());

    testhost::Host host(44100, 64);
    for (size_t k = 0; k < instruments.size(); k++) {
        testhost::Object o("mandolin~");
        for (auto& s : instruments[k]) o.send(s.first, {std::stof(std::to_string(s.second))});
        o.sendFloat(0.8f);
        o.bang();
        const auto mine = o.run1(n / 64);
        EXPECT_NE(mine[200], 0.0f) << k;
        EXPECT_EQ(ch[k], realhost::asCaptured(mine)) << k;
    }
}
