// Multichannel signals in the in-process host (standing in for 0.55): each
// signal utility and dcblock~ treats every channel as a single object of its
// class would, channel k of each outlet equal to a single object fed
// channel k of each input (an input of fewer channels gives channel k its
// channel k modulo its count, as the host's arithmetic objects do); random
// classes draw as single objects one after another would. Classes whose
// inlet plays no part keep playing with one channel out; gQ~, munger~ and
// scrub~ are refused by the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "frame/multichannel.hpp"
#include "host/registry.hpp"
#include "utilities/support.hpp"

using namespace testhost;
using utilities_test::sameBits;
using utilities_test::Signals;

namespace {

using Channels = std::vector<std::vector<float>>;  // one signal, per channel

// A distinct signal per inlet and channel: sines of different rates and
// sizes, large enough to cross every threshold and terrain edge.
std::vector<float> source(int inlet, int channel, int samples) {
    std::vector<float> v;
    const double rate = 0.011 * (1 + channel + 3 * inlet), size = 0.6 + 0.45 * channel + 0.2 * inlet;
    for (int i = 0; i < samples; i++)
        v.push_back(static_cast<float>(std::sin(rate * i + inlet) * size + 0.1 * (channel - inlet)));
    return v;
}

Channels sourceChannels(int inlet, int channels, int samples) {
    Channels c;
    for (int k = 0; k < channels; k++) c.push_back(source(inlet, k, samples));
    return c;
}

struct Case {
    std::string cls;
    std::vector<Atom> args;
    std::vector<int> inputChannels;  // per signal inlet
    int outputChannels;              // as the host's arithmetic objects choose
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
    os << c.cls;
    for (auto& a : c.args) {
        if (auto* f = std::get_if<float>(&a)) os << " " << *f;
        else os << " " << std::get<std::string>(a);
    }
    os << " [";
    for (int n : c.inputChannels) os << " " << n;
    return os << " ]";
}

const std::vector<Case> cases = {
    {"dcblock~", {}, {3}, 3},
    {"dcblock~", {}, {9}, 9},  // channels run four at a time, then the one left
    {"absmax~", {}, {3, 3}, 3},
    {"absmax~", {}, {3, 1}, 3},
    {"absmax~", {}, {3, 2}, 3},
    {"absmax~", {}, {1, 4}, 4},
    {"absmax~", {0.5f}, {2}, 2},
    {"absmin~", {}, {2, 3}, 3},
    {"absmin~", {-0.4f}, {3}, 3},
    {"escalator~", {}, {2, 3}, 2},  // the idle inlet's channels play no part
    {"escalator~", {0.5f}, {3, 1}, 3},
    {"flip~", {}, {3, 2}, 3},
    {"jitter~", {0.5f}, {3}, 3},
    {"jitter~", {0.5f}, {9}, 9},
    {"klutz~", {}, {2}, 2},
    {"random~", {}, {4}, 4},
    {"random~", {7.0f}, {1}, 1},
    {"chase~", {}, {3, 2, 1}, 3},
    {"chase~", {}, {1, 1, 2}, 2},
    {"terrain~", {std::string("mc-terrain"), 16.0f, 4.0f}, {2, 3}, 3},
    {"waffle~", {}, {1, 3, 2}, 3},
    {"weave~", {1.0f, 2.0f}, {3}, 3},
    {"weave~", {2.0f, 1.0f}, {9}, 9},
    {"terrain~", {std::string("mc-terrain"), 16.0f, 4.0f}, {8, 1}, 8},
};

class Multichannel : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        if (!quavelet::hostChannels().multichannel) GTEST_SKIP() << "the host stands in for one without channels";
    }
};

void makeTerrain(Host& host) {
    std::vector<float> t;
    for (int i = 0; i < 64; i++) t.push_back(std::sin(0.3f * static_cast<float>(i)) * 0.9f);
    host.makeArray("mc-terrain", t);
}

// The multichannel object over `blocks` blocks, from a seeded source, with
// separate or shared vectors: [outlet][channel][sample].
std::vector<Channels> multichannelRun(const Case& c, const std::vector<Channels>& inputs, int blocks, bool shared) {
    Object o(c.cls, c.args);
    o.shareBuffers(shared);
    for (size_t i = 0; i < inputs.size(); i++) o.setInputChannels(static_cast<int>(i), inputs[i]);
    Random_seed(11);
    return o.runChannels(blocks);
}

// Single objects, one per output channel, channel c fed channel c modulo
// each input's count and run one after another block by block, channel 0
// first, from the same seeded source: [outlet][channel][sample].
std::vector<Channels> singleObjectsRun(const Case& c, const std::vector<Channels>& inputs, int blocks) {
    std::vector<std::unique_ptr<Object>> singles;
    for (int k = 0; k < c.outputChannels; k++) {
        singles.push_back(std::make_unique<Object>(c.cls, c.args));
        for (size_t i = 0; i < inputs.size(); i++)
            if (c.cls != "random~")  // its inlet plays no part
                singles.back()->setInput(static_cast<int>(i), inputs[i][k % inputs[i].size()]);
    }
    std::vector<Channels> out(singles.front()->signalOutlets(), Channels(c.outputChannels));
    Random_seed(11);
    for (int b = 0; b < blocks; b++)
        for (int k = 0; k < c.outputChannels; k++) {
            const auto y = singles[k]->run(1);
            for (size_t o = 0; o < y.size(); o++) out[o][k].insert(out[o][k].end(), y[o].begin(), y[o].end());
        }
    return out;
}

}  // namespace

TEST_P(Multichannel, EachChannelEqualsASingleObject) {
    const Case& c = GetParam();
    Host host;
    if (c.cls == "terrain~") makeTerrain(host);
    const int blocks = 6;
    std::vector<Channels> inputs;
    for (size_t i = 0; i < c.inputChannels.size(); i++)
        inputs.push_back(sourceChannels(static_cast<int>(i), c.inputChannels[i], 64 * blocks));
    const auto expected = singleObjectsRun(c, inputs, blocks);
    for (bool shared : {false, true}) {
        const auto got = multichannelRun(c, inputs, blocks, shared);
        ASSERT_EQ(got.size(), expected.size()) << c;
        for (size_t o = 0; o < got.size(); o++) {
            ASSERT_EQ(got[o].size(), static_cast<size_t>(c.outputChannels)) << c << " outlet " << o;
            EXPECT_TRUE(sameBits(got[o], expected[o])) << c << " outlet " << o << (shared ? ", shared vectors" : "");
        }
    }
    EXPECT_EQ(host.violations(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Utilities, Multichannel, ::testing::ValuesIn(cases));

// A bang draws a held offset for every channel the object has, in channel
// order, as a bang to each of the single objects in turn would.
TEST(MultichannelJitter, ABangDrawsOneHeldOffsetPerChannelInOrder) {
    if (!quavelet::hostChannels().multichannel) GTEST_SKIP() << "the host stands in for one without channels";
    Host host;
    const auto in = sourceChannels(0, 3, 128);
    Object multi("jitter~", {3.0f, 1.0f});
    multi.setInputChannels(0, in);
    multi.tick(1);  // the object learns its channels at the dsp call
    Random_seed(5);
    multi.bang();
    const auto got = multi.runChannels(1).at(0);
    Random_seed(5);
    std::vector<std::unique_ptr<Object>> singles;
    for (int k = 0; k < 3; k++) {
        singles.push_back(std::make_unique<Object>("jitter~", std::vector<Atom>{3.0f, 1.0f}));
        singles.back()->bang();
    }
    for (int k = 0; k < 3; k++) {
        singles[k]->setInput(0, std::vector<float>(in[k].begin() + 64, in[k].end()));
        EXPECT_EQ(got[k], singles[k]->run1(1)) << "channel " << k;
        EXPECT_NE(got[k][0], in[k][64]) << "channel " << k << " has an offset";
    }
}

// A channel count that changes while DSP runs: the channels that stay keep
// their state, a new channel starts as a fresh object, a channel that goes
// and comes back goes on from its state (as a single object that was not
// run meanwhile); every byte returns.
TEST(MultichannelState, ChannelsThatStayKeepTheirStateNewOnesStartFresh) {
    if (!quavelet::hostChannels().multichannel) GTEST_SKIP() << "the host stands in for one without channels";
    for (const std::string cls : {"dcblock~", "weave~"}) {
        Host host;
        const int seg = 4 * 64;
        const auto all = sourceChannels(0, 3, 4 * seg);
        auto part = [&](int channel, int from, int to) {
            return std::vector<float>(all[channel].begin() + from * seg, all[channel].begin() + to * seg);
        };
        Object multi(cls);
        Channels got(3);
        auto run = [&](std::vector<int> channels, int segment) {
            Channels in;
            for (int k : channels) in.push_back(part(k, segment, segment + 1));
            multi.setInputChannels(0, in);
            auto y = multi.runChannels(4).at(0);
            EXPECT_EQ(y.size(), channels.size()) << cls;
            for (size_t k = 0; k < 3; k++)
                got[k].insert(got[k].end(), k < y.size() ? y[k].begin() : y[0].end(),
                              k < y.size() ? y[k].end() : y[0].end());
            for (size_t k = y.size(); k < 3; k++) got[k].insert(got[k].end(), seg, 0.0f);
        };
        run({0, 1}, 0);
        run({0, 1, 2}, 1);
        run({0}, 2);
        run({0, 1}, 3);
        // channel 0 throughout; channel 1 in segments 0-1, then on in 3; channel 2 fresh in 1
        auto single = [&](int channel, int from, int to) {
            Object o(cls);
            o.setInput(0, part(channel, from, to));
            return o.run1((to - from) * 4);
        };
        EXPECT_EQ(got[0], single(0, 0, 4)) << cls;
        Object one(cls);
        auto in1 = part(1, 0, 2);
        const auto last = part(1, 3, 4);
        in1.insert(in1.end(), last.begin(), last.end());
        one.setInput(0, in1);
        auto ch1 = one.run1(12);
        ch1.insert(ch1.begin() + 2 * seg, seg, 0.0f);
        EXPECT_EQ(got[1], ch1) << cls;
        std::vector<float> ch2(seg, 0.0f);
        const auto fresh2 = single(2, 1, 2);
        ch2.insert(ch2.end(), fresh2.begin(), fresh2.end());
        ch2.insert(ch2.end(), 2 * seg, 0.0f);
        EXPECT_EQ(got[2], ch2) << cls;
    }
}

// The states of further channels come from the host allocator at the dsp
// call; when it refuses, the object says so, keeps the channels it has
// state for and leaves the others silent.
TEST(MultichannelState, RefusedMemoryLeavesFurtherChannelsSilent) {
    if (!quavelet::hostChannels().multichannel) GTEST_SKIP() << "the host stands in for one without channels";
    Host host;
    Object d("dcblock~");
    const auto in = sourceChannels(0, 3, 128);
    d.setInputChannels(0, in);
    host.failAllocations();
    const auto y = d.runChannels(2).at(0);
    host.failAllocations(0, 0);
    ASSERT_EQ(y.size(), 3u);
    Object single("dcblock~");
    single.setInput(0, in[0]);
    EXPECT_EQ(y[0], single.run1(2));
    EXPECT_EQ(y[1], std::vector<float>(128, 0.0f));
    EXPECT_EQ(y[2], std::vector<float>(128, 0.0f));
    EXPECT_EQ(host.consoleText(),
              std::vector<std::string>{"dcblock~: no memory for 3 channels; channels from 2 on are silent"});
}

// Refused memory for the states of further channels (dcblock~'s filter,
// weave~'s, jitter~'s held offset), then a bang, then memory granted at a
// rebuilt chain, then a rebuild at the same count while memory is refused:
// the channels without a state stay silent and a bang draws for the served
// ones only; granted, the new channels start as fresh objects; at the same
// count nothing more is asked for, nothing is said and every channel goes on.
TEST(MultichannelState, RefusedMemoryThenABangAndRestartsServeOnlyChannelsWithState) {
    if (!quavelet::hostChannels().multichannel) GTEST_SKIP() << "the host stands in for one without channels";
    struct Stateful {
        std::string cls;
        std::vector<Atom> args;
    };
    for (const Stateful& c : {Stateful{"dcblock~", {}}, Stateful{"weave~", {1.0f, 2.0f}},
                              Stateful{"jitter~", {0.5f, 1.0f}}, Stateful{"jitter~", {0.5f}}}) {
        for (bool shared : {false, true}) {  // silent channels are written, not left as the input was
            SCOPED_TRACE(c.cls + (c.args.size() > 1 ? " manual" : "") + (shared ? ", shared vectors" : ""));
            Host host;
            const int blocks = 6;
            const auto in = sourceChannels(0, 3, 64 * blocks);
            Object multi(c.cls, c.args);
            multi.shareBuffers(shared);
            host.clearConsole();
            multi.setInputChannels(0, in);
            Channels got(3);
            auto collect = [&](int n) {
                const auto y = multi.runChannels(n).at(0);
                ASSERT_EQ(y.size(), 3u);
                for (int k = 0; k < 3; k++) got[k].insert(got[k].end(), y[k].begin(), y[k].end());
            };
            Random_seed(4);
            host.failAllocations();
            collect(2);
            if (c.cls == "jitter~") multi.bang();
            host.failAllocations(0, 0);
            host.rebuildDsp();
            collect(2);
            const long allocations = host.totalAllocations();
            host.failAllocations();
            host.rebuildDsp();
            collect(2);
            host.failAllocations(0, 0);
            EXPECT_EQ(host.totalAllocations(), allocations);
            EXPECT_EQ(host.consoleText(),
                      std::vector<std::string>{c.cls + ": no memory for 3 channels; channels from 2 on are silent"});

            // the same from single objects: channel 0 throughout, the others
            // fresh from the third block on, run one after another
            Random_seed(4);
            std::vector<std::unique_ptr<Object>> singles;
            for (int k = 0; k < 3; k++) singles.push_back(std::make_unique<Object>(c.cls, c.args));
            singles[0]->setInput(0, in[0]);
            Channels expected(3);
            expected[0] = singles[0]->run1(2);
            if (c.cls == "jitter~") singles[0]->bang();
            for (int k = 1; k < 3; k++) {
                expected[k].assign(128, 0.0f);
                singles[k]->setInput(0, std::vector<float>(in[k].begin() + 128, in[k].end()));
            }
            for (int b = 2; b < blocks; b++)
                for (int k = 0; k < 3; k++) {
                    const auto y = singles[k]->run1(1);
                    expected[k].insert(expected[k].end(), y.begin(), y.end());
                }
            EXPECT_TRUE(sameBits(got, expected));
        }
    }
}

// The cases above take up every class whose registry row says it runs
// channel by channel.
TEST(MultichannelCases, CoverEveryClassThatRunsChannelByChannel) {
    for (const auto& row : registry::rows) {
        if (row.channels != registry::Channels::perChannel) continue;
        const bool covered = std::any_of(cases.begin(), cases.end(), [&](const Case& c) { return c.cls == row.name; });
        EXPECT_TRUE(covered) << row.name << " runs channel by channel (its row in src/frame/classes.def): "
                             << "add its cases to `cases` in tests/utilities/multichannel_test.cpp";
    }
}

// Instruments, percussion and shakers: their main inlet plays no part, and
// a multichannel signal there neither silences them nor changes a sample;
// they play one channel. gQ~, munger~ and scrub~ stay single-channel: the
// host refuses a multichannel input and leaves them out of its chain.
TEST(MultichannelOthers, IdleInletsTakeAnyChannelsAndProcessorsAreRefused) {
    if (!quavelet::hostChannels().multichannel) GTEST_SKIP() << "the host stands in for one without channels";
    loadLibrary();
    int idle = 0;
    for (auto& c : classes()) {
        if (!c.hasDsp || !c.registeredAtLoad) continue;
        const registry::Row* row = registry::find(c.name);
        ASSERT_NE(row, nullptr) << c.name;
        if (row->channels == registry::Channels::perChannel) continue;
        const bool bang = std::any_of(c.methods.begin(), c.methods.end(), [](auto& m) { return m.selector == "bang"; });
        std::vector<Atom> args;
        for (t_atomtype t : c.creationArgs) args.push_back(t == A_SYMBOL ? Atom(std::string("x")) : Atom(1.0f));
        Signals out[2];
        for (int channels : {1, 2}) {
            Host host;
            Object o(c.name, args);
            ASSERT_TRUE(o.valid()) << c.name;
            EXPECT_EQ(o.inletIsSignal(0), row->channels != registry::Channels::noInlet)
                << c.name << ": its row in src/frame/classes.def says "
                << (row->channels == registry::Channels::noInlet ? "it has no signal inlet" : "it has one");
            if (!o.inletIsSignal(0)) break;
            if (channels == 2) host.clearConsole();
            o.setInputChannels(0, sourceChannels(0, channels, 64 * 8));
            if (bang) o.bang();
            Random_seed(3);
            out[channels - 1] = o.run(8);
            const bool refuses = row->channels == registry::Channels::refused;
            if (channels == 1) continue;
            EXPECT_EQ(o.refused(), refuses) << c.name;
            if (refuses) {
                const auto lines = host.consoleText();
                EXPECT_NE(std::find(lines.begin(), lines.end(), "object " + c.name + " can't take multichannel inputs"),
                          lines.end())
                    << c.name;
                continue;
            }
            EXPECT_EQ(o.outputChannels(0), 1) << c.name;
            EXPECT_TRUE(sameBits(out[0], out[1])) << c.name;
            idle++;
        }
    }
    int oneChannel = 0;
    for (const auto& r : registry::rows) oneChannel += r.registered && r.channels == registry::Channels::oneChannel;
    EXPECT_EQ(idle, oneChannel);
}
