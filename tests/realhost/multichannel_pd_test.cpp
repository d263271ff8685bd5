// Multichannel signals (Pd 0.54 on): a signal of two channels ([snake~ in
// 2]) connected to each signal inlet of each class. The signal utilities and
// dcblock~ take it and give two channels (their samples are checked in
// tests/utilities/multichannel_pd_test.cpp); instruments, percussion and
// shakers, whose inlet plays no part, take it and play one channel. gQ~,
// munger~ and scrub~ are single-channel: the host refuses the signal when
// it builds the DSP chain ("object ... can't take multichannel inputs") and
// leaves the object out of the chain, so its signal outlets stay silent,
// while the rest of the patch plays on. On a host without multichannel
// signals (0.53) there is no [snake~] and nothing to test.
#include <gtest/gtest.h>

#include <algorithm>

#include "host/registry.hpp"
#include "host/testhost.hpp"
#include "realhost/pdrun.hpp"
#include "units/random.hpp"

namespace {

// Creation arguments that any class accepts: nothing where the arguments are
// optional, a 1 or a name where one is required.
std::vector<testhost::Atom> creationArgs(const testhost::ClassInfo& c) {
    std::vector<testhost::Atom> args;
    for (t_atomtype t : c.creationArgs) {
        if (t == A_FLOAT) args.push_back(1.0f);
        if (t == A_SYMBOL) args.push_back(std::string("x"));
    }
    return args;
}

std::string objectText(const testhost::ClassInfo& c) {
    std::string text = c.name;
    for (auto& a : creationArgs(c)) text += " " + realhost::messageBoxText({{"list", {a}}});
    return text;
}

bool hasBang(const testhost::ClassInfo& c) {
    return std::any_of(c.methods.begin(), c.methods.end(), [](auto& m) { return m.selector == "bang"; });
}

bool silent(const std::vector<float>& v) {
    return std::all_of(v.begin(), v.end(), [](float x) { return x == 0.0f; });
}

registry::Channels channelsOf(const std::string& name) {
    const registry::Row* row = registry::find(name);
    return row ? row->channels : registry::Channels::noInlet;
}

}  // namespace

TEST(RealHostMultichannel, TwoChannelsAtEverySignalInletAreTakenOrRefusedAsDocumented) {
    testhost::loadLibrary();
    int tested = 0;
    for (auto& c : testhost::classes()) {
        if (!c.hasDsp || !c.registeredAtLoad) continue;
        std::vector<int> signalInlets, signalOutlets;
        {
            testhost::Host host;
            testhost::Object o(c.name, creationArgs(c));
            EXPECT_TRUE(o.valid()) << objectText(c);
            for (int i = 0; o && i < o.inlets(); i++)
                if (o.inletIsSignal(i)) signalInlets.push_back(i);
            for (int k = 0; o && k < o.outlets(); k++)
                if (o.outletIsSignal(k)) signalOutlets.push_back(k);
        }
        if (signalInlets.empty()) continue;

        // one object per signal inlet, the two channels at that inlet; each
        // plucked, struck or shaken by a bang where the class takes one; each
        // outlet split into its two channels
        realhost::Patch p;
        const int osc = p.obj("osc~ 441");
        const int phasor = p.obj("phasor~ 100");
        const int snake = p.obj("snake~ in 2");
        p.connect(osc, 0, snake, 0);
        p.connect(phasor, 0, snake, 1);
        const int lb = p.obj("loadbang");
        std::vector<std::pair<int, int>> captured{{osc, 0}};
        for (int inlet : signalInlets) {
            const int o = p.obj(objectText(c));
            p.connect(snake, 0, o, inlet);
            if (hasBang(c)) {
                const int bang = p.msg("bang");
                p.connect(lb, 0, bang, 0);
                p.connect(bang, 0, o, 0);
            }
            for (int k : signalOutlets) {
                const int split = p.obj("snake~ out 2");
                p.connect(o, k, split, 0);
                captured.push_back({split, 0});
                captured.push_back({split, 1});
            }
        }
        const std::string name = "multichannel-" + std::to_string(tested);
        const std::string wav = realhost::workDir(name + "-out") + "/out.wav";
        p.capture(captured, 2048, wav);
        auto r = realhost::run(p, name);
        EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << ::testing::PrintToString(r.console);
        if (r.exitCode != 0) continue;
        const auto missing = realhost::notCreated(r.console);
        if (std::find(missing.begin(), missing.end(), "snake~ in 2") != missing.end())
            GTEST_SKIP() << "this host has no multichannel signals";
        EXPECT_EQ(missing, std::vector<std::string>{}) << c.name;
        const bool refused = channelsOf(c.name) == registry::Channels::refused;
        // the class in the in-process host, nothing connected, banged as above,
        // from the source of a freshly loaded library
        std::vector<std::vector<float>> alone;
        {
            testhost::Host host;
            testhost::Object o(c.name, creationArgs(c));
            if (hasBang(c)) o.bang();
            Random_seed(1);
            for (auto& v : o.run(2048 / 64)) alone.push_back(realhost::asCaptured(std::move(v)));
        }
        const auto lines = realhost::plain(r.console);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "object " + c.name + " can't take multichannel inputs"),
                  refused ? static_cast<long>(signalInlets.size()) : 0L)
            << ::testing::PrintToString(r.console);
        const auto ch = realhost::readWav(wav);
        EXPECT_EQ(ch.size(), captured.size()) << c.name;
        if (ch.size() != captured.size()) continue;
        EXPECT_FALSE(silent(ch[0])) << "the rest of the patch plays on";
        for (size_t i = 1; i < ch.size(); i += 2) {
            const int inlet = signalInlets[(i - 1) / (2 * signalOutlets.size())];
            const int outlet = signalOutlets[((i - 1) / 2) % signalOutlets.size()];
            if (refused) {
                EXPECT_TRUE(silent(ch[i]) && silent(ch[i + 1]))
                    << c.name << ": two channels at inlet " << inlet << ", outlet " << outlet;
            } else if (channelsOf(c.name) == registry::Channels::perChannel) {
                // two channels out; whether each sounds depends on the class and inlet
            } else {
                // one channel out, just as the object plays with nothing connected
                EXPECT_TRUE(silent(ch[i + 1])) << c.name << ": one channel out, outlet " << outlet;
                EXPECT_EQ(ch[i], alone.at(static_cast<size_t>(outlet))) << c.name << ", outlet " << outlet;
            }
        }
        tested++;
    }
    EXPECT_GT(tested, 0);
}
