#include <gtest/gtest.h>

#include <memory>

#include "host/testhost.hpp"
#include "realhost/pdrun.hpp"
#include "units/units.hpp"

// blotar~ in the real host, sample for sample against the in-process host:
// one plucked and blown with breath noise, one only plucked, which dies away
// into the range the capture stores as 0. The library's random source
// is its own, so in the real host it starts where an unseeded source does
// (the state of seed 1), whatever else the host draws. Both objects draw from
// it on every sample, in turn, block by block: the host runs the object made
// last first (neither has a signal input), and so does the loop below.
TEST(RealHostBlotar, EqualsTheInProcessHost) {
    using Settings = std::vector<std::pair<std::string, float>>;
    const std::vector<Settings> instruments = {
        {{"bodySize", 1}, {"bp", 0.9f}, {"jr", 0.5f}, {"er", 0.5f}, {"jd", 900}, {"ng", 0.05f}, {"vf", 5},
         {"va", 0.05f}, {"setmic", -1}, {"freq", 330}, {"filterRatio", 0.8f}},
        {{"bodySize", 1}, {"er", 0.3f}, {"jr", 0.2f}, {"freq", 500}},
    };
    realhost::Patch p;
    const int lb = p.obj("loadbang");
    std::vector<std::pair<int, int>> outs;
    for (auto& settings : instruments) {
        std::string text;
        for (auto& s : settings) text += s.first + " " + std::to_string(s.second) + " \\, ";
        const int msgs = p.msg(text + "0.5 \\, bang");
        const int b = p.obj("blotar~");
        p.connect(lb, 0, msgs, 0);
        p.connect(msgs, 0, b, 0);
        outs.push_back({b, 0});
    }
    const std::string wav = realhost::workDir("blotar-out") + "/out.wav";
    const int n = 8192;
    p.capture(outs, n, wav);
    auto r = realhost::run(p, "blotar");
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(realhost::notCreated(r.console).empty());
    EXPECT_TRUE(realhost::contains(r.console, "dooooooooooode, air guitar!"));
    EXPECT_TRUE(realhost::contains(r.console, "blotar: setting mic: 11"));
    auto ch = realhost::readWav(wav);
    ASSERT_EQ(ch.size(), instruments.size());

    testhost::Host host(44100, 64);
    std::vector<std::unique_ptr<testhost::Object>> objects;
    for (auto& settings : instruments) {
        objects.push_back(std::make_unique<testhost::Object>("blotar~"));
        for (auto& s : settings) objects.back()->send(s.first, {std::stof(std::to_string(s.second))});
        objects.back()->sendFloat(0.5f);
        objects.back()->bang();
    }
    Random_seed(1);
    std::vector<std::vector<float>> mine(objects.size());
    for (int b = 0; b < n / 64; b++)
        for (size_t k = objects.size(); k-- > 0;) {
            const auto y = objects[k]->run1(1);
            mine[k].insert(mine[k].end(), y.begin(), y.end());
        }
    for (size_t k = 0; k < objects.size(); k++) {
        EXPECT_NE(mine[k][500], 0.0f) << k;
        EXPECT_EQ(ch[k], realhost::asCaptured(mine[k])) << k;
    }
}
