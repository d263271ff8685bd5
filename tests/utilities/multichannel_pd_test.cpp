// Multichannel signals in the real host (0.54 on): each signal utility and
// dcblock~ fed several channels from [snake~ in], channel k of each outlet
// compared sample for sample with a single object of the class in the same
// patch, fed channel k of each input (channel k modulo the count of an input
// with fewer channels, as the host's arithmetic objects combine them). The
// random classes share the library's one source with every object in the
// patch, so they are compared with single objects in the in-process host,
// one after another, on the captured inputs. And a channel count that
// changes while DSP runs. On a host without multichannel signals (0.53)
// there is no [snake~] and nothing to test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "utilities/support_pd.hpp"

namespace {

using testhost::Atom;

struct Case {
    const char* label;
    const char* cls;
    std::vector<Atom> args;
    std::vector<int> inputChannels;  // per signal inlet
    int outputChannels;
    // the source of channel c of inlet i: an object chain (see sourceChain)
    std::string (*source)(int inlet, int channel);
    bool random = false;  // compared with single objects in the in-process host
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

std::string num(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}
// Sines of distinct rates and sizes per inlet and channel.
std::string sines(int inlet, int channel) {
    return "osc~ " + num(97 + 61 * channel + 211 * inlet) + "|*~ " + num(0.6 + 0.45 * channel + 0.2 * inlet);
}
std::string bigSines(int inlet, int channel) { return sines(inlet, channel) + "|*~ 4.5"; }
// x: saws from 0 to 1; y: sines from 0 to 1.
std::string terrainInputs(int inlet, int channel) {
    if (inlet == 0) return "phasor~ " + num(170 + 90 * channel);
    return "osc~ " + num(23 + 17 * channel) + "|*~ 0.5|+~ 0.5";
}

const Case cases[] = {
    {"dcblock", "dcblock~", {}, {3}, 3, sines},
    {"absmaxSignals", "absmax~", {}, {3, 2}, 3, sines},
    {"absmaxOneToMany", "absmax~", {}, {1, 3}, 3, sines},
    {"absmaxNumber", "absmax~", {0.5f}, {2}, 2, sines},
    {"absmin", "absmin~", {}, {2, 1}, 2, sines},
    {"escalator", "escalator~", {}, {3, 2}, 3, bigSines},
    {"flip", "flip~", {}, {3, 2}, 3, sines},
    {"klutz", "klutz~", {}, {2}, 2, sines},
    {"chase", "chase~", {}, {3, 2, 1}, 3, sines},
    {"terrain", "terrain~", {std::string("mc-terrain"), 16.0f, 4.0f}, {2, 3}, 3, terrainInputs},
    {"waffle", "waffle~", {}, {1, 3, 2}, 3, sines},
    {"weave", "weave~", {2.0f, 3.0f}, {3}, 3, sines},
    {"jitter", "jitter~", {0.25f}, {3}, 3, sines, true},
    {"random", "random~", {}, {4}, 4, sines, true},
};

class RealHostMultichannelUtilities : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(RealHostMultichannelUtilities, EachChannelEqualsASingleObject) {
    const Case& c = GetParam();
    const int samples = 2048;
    realhost::Patch p;
    if (std::string(c.cls) == "terrain~") {  // a terrain of 4 frames of 16, filled at load
        p.array("mc-terrain", 64);
        const int lb = p.obj("loadbang");
        std::string values;
        for (int i = 0; i < 64; i++) values += " " + num(std::round(std::sin(0.3 * i) * 900) / 1000);
        const int fill = p.msg("\\; mc-terrain 0" + values);
        p.connect(lb, 0, fill, 0);
    }
    std::string text = c.cls;
    for (auto& a : c.args) text += " " + utilities_test::detail::atomText(a);
    // sources, each once: [inlet][channel]
    std::vector<std::vector<int>> src(c.inputChannels.size());
    std::vector<std::pair<int, int>> captured;
    for (size_t i = 0; i < c.inputChannels.size(); i++)
        for (int k = 0; k < c.inputChannels[i]; k++) {
            src[i].push_back(utilities_test::detail::sourceChain(p, c.source(static_cast<int>(i), k)));
            captured.push_back({src[i].back(), 0});
        }
    const int multi = p.obj(text);
    for (size_t i = 0; i < src.size(); i++) {
        if (src[i].size() == 1) {
            p.connect(src[i][0], 0, multi, static_cast<int>(i));
            continue;
        }
        const int snake = p.obj("snake~ in " + std::to_string(src[i].size()));
        for (size_t k = 0; k < src[i].size(); k++) p.connect(src[i][k], 0, snake, static_cast<int>(k));
        p.connect(snake, 0, multi, static_cast<int>(i));
    }
    testhost::loadLibrary();
    int outlets = 0;
    {
        testhost::Host probe;
        testhost::Object sample(c.cls, c.args);
        outlets = sample.signalOutlets();
    }
    const size_t firstOut = captured.size();
    for (int o = 0; o < outlets; o++) {
        const int split = p.obj("snake~ out " + std::to_string(c.outputChannels));
        p.connect(multi, o, split, 0);
        for (int k = 0; k < c.outputChannels; k++) captured.push_back({split, k});
    }
    const size_t firstSingle = captured.size();
    if (!c.random)
        for (int k = 0; k < c.outputChannels; k++) {
            const int single = p.obj(text);
            for (size_t i = 0; i < src.size(); i++)
                p.connect(src[i][static_cast<size_t>(k) % src[i].size()], 0, single, static_cast<int>(i));
            for (int o = 0; o < outlets; o++) captured.push_back({single, o});
        }
    const std::string wav = realhost::workDir(std::string("mc-") + c.label + "-out") + "/out.wav";
    p.capture(captured, samples, wav);
    const auto r = realhost::run(p, std::string("mc-") + c.label);
    ASSERT_EQ(r.exitCode, 0) << ::testing::PrintToString(r.console);
    const auto missing = realhost::notCreated(r.console);
    if (std::find(missing.begin(), missing.end(), "snake~ in 2") != missing.end() ||
        std::find(missing.begin(), missing.end(), "snake~ in 3") != missing.end() ||
        std::find(missing.begin(), missing.end(), "snake~ in 4") != missing.end())
        GTEST_SKIP() << "this host has no multichannel signals";
    EXPECT_EQ(missing, std::vector<std::string>{});
    EXPECT_FALSE(realhost::contains(r.console, "can't take multichannel")) << ::testing::PrintToString(r.console);
    const auto ch = realhost::readWav(wav);
    ASSERT_EQ(ch.size(), captured.size());

    // [outlet][channel], from the multichannel object and from single objects
    std::vector<std::vector<std::vector<float>>> got(outlets), expected(outlets);
    for (int o = 0; o < outlets; o++)
        for (int k = 0; k < c.outputChannels; k++)
            got[o].push_back(ch[firstOut + static_cast<size_t>(o * c.outputChannels + k)]);
    if (!c.random) {
        for (int k = 0; k < c.outputChannels; k++)
            for (int o = 0; o < outlets; o++)
                expected[o].push_back(ch[firstSingle + static_cast<size_t>(k * outlets + o)]);
    } else {
        testhost::Host host(44100, 64);
        std::vector<std::unique_ptr<testhost::Object>> singles;
        for (int k = 0; k < c.outputChannels; k++) {
            singles.push_back(std::make_unique<testhost::Object>(c.cls, c.args));
            if (std::string(c.cls) != "random~") singles.back()->setInput(0, ch[static_cast<size_t>(k)]);
        }
        for (int o = 0; o < outlets; o++) expected[o].assign(c.outputChannels, {});
        Random_seed(1);  // where the source of a freshly loaded library stands
        for (int b = 0; b < samples / 64; b++)
            for (int k = 0; k < c.outputChannels; k++) {
                const auto y = singles[k]->run(1);
                for (int o = 0; o < outlets; o++)
                    expected[o][k].insert(expected[o][k].end(), y[o].begin(), y[o].end());
            }
        for (auto& o : expected)
            for (auto& v : o) v = realhost::asCaptured(std::move(v));
    }
    for (int o = 0; o < outlets; o++)
        for (int k = 0; k < c.outputChannels; k++) {
            EXPECT_EQ(got[o][k], expected[o][k]) << c.label << ": outlet " << o << ", channel " << k;
            EXPECT_TRUE(std::any_of(got[o][k].begin(), got[o][k].end(), [](float v) { return v != 0.0f; }))
                << c.label << ": outlet " << o << ", channel " << k << " is silent";
        }
}

INSTANTIATE_TEST_SUITE_P(Utilities, RealHostMultichannelUtilities, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.label); });

// The channel count at a stateful object's inlet changes twice while DSP
// runs: from 2 to 3 channels and back to 2 (the patch rewires itself, so the
// host rebuilds its chain for each disconnect and connect, passing through
// one channel). The channels that stay keep their state throughout, equal
// to single objects that run all along; the third channel starts as a
// fresh object when it appears (a single object whose inlet was unconnected
// until then) and is silent once it goes.
TEST(RealHostMultichannelChanges, ChannelsThatStayKeepTheirStateANewOneStartsFresh) {
    for (const std::string cls : {"dcblock~", "weave~"}) {
        const std::string name = "mc-changes-" + cls.substr(0, cls.size() - 1);
        realhost::Patch p;
        const int s0 = p.obj("osc~ 331");
        const int s1 = utilities_test::detail::sourceChain(p, "osc~ 517|*~ 0.7");
        const int s2 = utilities_test::detail::sourceChain(p, "osc~ 1201|*~ 0.4");
        const int two = p.obj("snake~ in 2");
        const int three = p.obj("snake~ in 3");
        p.connect(s0, 0, two, 0);
        p.connect(s1, 0, two, 1);
        p.connect(s0, 0, three, 0);
        p.connect(s1, 0, three, 1);
        p.connect(s2, 0, three, 2);
        const int multi = p.obj(cls);
        p.connect(two, 0, multi, 0);
        const int split = p.obj("snake~ out 3");
        p.connect(multi, 0, split, 0);
        const int d0 = p.obj(cls), d1 = p.obj(cls), d2 = p.obj(cls);
        p.connect(s0, 0, d0, 0);
        p.connect(s1, 0, d1, 0);
        const std::string canvas = "pd-" + name + ".pd";
        auto wire = [&](const std::string& verb, int a, int b) {
            return canvas + " " + verb + " " + std::to_string(a) + " 0 " + std::to_string(b) + " 0";
        };
        const int lb = p.obj("loadbang");
        const int grow = p.obj("delay 10");
        const int growMsg = p.msg("\\; " + wire("disconnect", two, multi) + " \\; " + wire("connect", three, multi) +
                                  " \\; " + wire("connect", s2, d2));
        const int shrink = p.obj("delay 25");
        const int shrinkMsg = p.msg("\\; " + wire("disconnect", three, multi) + " \\; " + wire("connect", two, multi) +
                                    " \\; " + wire("disconnect", s2, d2));
        p.connect(lb, 0, grow, 0);
        p.connect(grow, 0, growMsg, 0);
        p.connect(lb, 0, shrink, 0);
        p.connect(shrink, 0, shrinkMsg, 0);
        const int samples = 2048;
        const std::string wav = realhost::workDir(name + "-out") + "/out.wav";
        p.capture({{split, 0}, {split, 1}, {split, 2}, {d0, 0}, {d1, 0}, {d2, 0}}, samples, wav);
        const auto r = realhost::run(p, name);
        ASSERT_EQ(r.exitCode, 0) << ::testing::PrintToString(r.console);
        const auto missing = realhost::notCreated(r.console);
        if (std::find(missing.begin(), missing.end(), "snake~ in 2") != missing.end())
            GTEST_SKIP() << "this host has no multichannel signals";
        EXPECT_EQ(missing, std::vector<std::string>{});
        const auto ch = realhost::readWav(wav);
        ASSERT_EQ(ch.size(), 6u);
        EXPECT_EQ(ch[0], ch[3]) << cls << ": channel 0 keeps its state";
        EXPECT_EQ(ch[1], ch[4]) << cls << ": channel 1 keeps its state";
        // channel 2: like d2 while it is there, silent before and after
        size_t from = 0;
        while (from < ch[2].size() && ch[2][from] == 0.0f) from++;
        size_t to = from;
        while (to < ch[2].size() && ch[2][to] == ch[5][to]) to++;
        EXPECT_EQ(from % 64, 0u) << cls << ": channel 2 appears at a block's start";
        EXPECT_GT(from, 0u) << cls;
        EXPECT_GT(to, from + 64 * 8) << cls << ": channel 2 plays as a fresh single object";
        EXPECT_LT(to, ch[2].size()) << cls << ": channel 2 goes again";
        EXPECT_EQ(to % 64, 0u) << cls;
        for (size_t i = to; i < ch[2].size(); i++) ASSERT_EQ(ch[2][i], 0.0f) << cls << ": at " << i;
    }
}
