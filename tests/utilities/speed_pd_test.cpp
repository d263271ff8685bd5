// Cost in the real host of each signal utility beside the nearest network of
// the host's own objects doing the same job, in one run: each network (many
// copies fed by the same sources) runs alone in a switched subpatch for the
// same stretch of logical time, timed with [realtime] (the fastest of a few
// rounds), and a network of the sources alone is subtracted. Disabled: it measures and asserts nothing.
// Run it with
//   build/tests/realhost_tests --gtest_also_run_disabled_tests --gtest_filter='*SideBySide*'
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>

#include "realhost/pdrun.hpp"

namespace {

// One end of a connection inside a copy: a source (0: osc~ 441, 1: osc~ 313,
// 2: noise~) or an object of the copy.
struct From {
    bool source;
    // An index of -1, as previous() makes it, means the last object of the copy before and is
    // taken only when source is false.
    int index, outlet = 0;
};
// Both ends are positions, not patch numbers: to counts within Network::objects, and subpatch()
// repeats the link in every copy with that copy's numbers.
struct Link {
    From from;
    int to, inlet;
};
struct Network {
    std::string label;
    // The position of each text is the index that o() and Link::to use. In a chained network the
    // last object has to be the one giving the copy's output, since previous() connects from
    // there.
    std::vector<std::string> objects;  // one copy
    std::vector<Link> links;
};

From s(int k) { return {true, k}; }
From o(int j, int outlet = 0) { return {false, j, outlet}; }
// The output of the copy before (the first copy takes source 0): a chain, in
// which the host may hand a copy's input vector on as its output.
From previous() { return {false, -1}; }

// The measured time is divided by this number, so more copies make the timing noise smaller in
// each result.
constexpr int kCopies = 64;
constexpr double kMs = 5000;  // logical time per network and round
constexpr int kRounds = 3;    // each network's fastest round counts

// The library's network comes first in each pair and the host's second; the test's indices and the
// printed ratio rely on that order. In the expr~ texts the doubled backslashes leave one in the
// patch, so that Pd takes the dollar signs, commas and semicolons as part of the object's text.
const std::vector<std::pair<Network, Network>>& pairs() {
    static const std::vector<std::pair<Network, Network>> all = {
        {{"absmax~", {"absmax~"}, {{s(0), 0, 0}, {s(1), 0, 1}}},
         {"abs~ abs~ max~", {"abs~", "abs~", "max~"}, {{s(0), 0, 0}, {s(1), 1, 0}, {o(0), 2, 0}, {o(1), 2, 1}}}},
        {{"absmax~, chained", {"absmax~"}, {{previous(), 0, 0}, {s(1), 0, 1}}},
         {"abs~ abs~ max~, chained", {"abs~", "abs~", "max~"},
          {{previous(), 0, 0}, {s(1), 1, 0}, {o(0), 2, 0}, {o(1), 2, 1}}}},
        {{"absmin~", {"absmin~"}, {{s(0), 0, 0}, {s(1), 0, 1}}},
         {"abs~ abs~ min~", {"abs~", "abs~", "min~"}, {{s(0), 0, 0}, {s(1), 1, 0}, {o(0), 2, 0}, {o(1), 2, 1}}}},
        {{"escalator~ -1", {"escalator~ -1"}, {{s(0), 0, 0}}},
         {"wrap~ -~ (floor)", {"wrap~", "-~"}, {{s(0), 0, 0}, {s(0), 1, 0}, {o(0), 1, 1}}}},
        {{"flip~", {"flip~"}, {{s(0), 0, 0}, {s(1), 0, 1}}},
         {"clip~ -~ *~ -~ (fixed threshold)",
          {"clip~ -0.5 0.5", "-~", "*~ 2", "-~"},
          {{s(0), 0, 0}, {s(0), 1, 0}, {o(0), 1, 1}, {o(1), 2, 0}, {s(0), 3, 0}, {o(2), 3, 1}}}},
        {{"jitter~ 0.5", {"jitter~ 0.5"}, {{s(0), 0, 0}}},
         {"noise~ *~ +~", {"noise~", "*~ 0.5", "+~"}, {{o(0), 1, 0}, {s(0), 2, 0}, {o(1), 2, 1}}}},
        {{"random~", {"random~"}, {}}, {"noise~ *~ +~", {"noise~", "*~ 500", "+~ 500"}, {{o(0), 1, 0}, {o(1), 2, 0}}}},
        {{"klutz~", {"klutz~"}, {{s(0), 0, 0}}}, {"*~ -1 (no reversing object)", {"*~ -1"}, {{s(0), 0, 0}}}},
        {{"chase~", {"chase~"}, {{s(0), 0, 0}, {s(1), 0, 1}, {s(2), 0, 2}}},
         {"-~ -~ abs~ abs~ max~ min~",
          {"-~", "-~", "abs~", "abs~", "max~", "min~"},
          {{s(0), 0, 0}, {s(2), 0, 1}, {s(1), 1, 0}, {s(2), 1, 1}, {o(0), 2, 0}, {o(1), 3, 0}, {o(2), 4, 0},
           {o(3), 4, 1}, {o(2), 5, 0}, {o(3), 5, 1}}}},
        {{"terrain~", {"terrain~ speedtab 512 2"}, {{s(0), 0, 0}, {s(1), 0, 1}}},
         {"*~ tabread~ +~ tabread~ -~ *~ +~",
          {"*~ 512", "tabread~ speedtab", "+~ 512", "tabread~ speedtab", "-~", "*~", "+~"},
          {{s(0), 0, 0}, {o(0), 1, 0}, {o(0), 2, 0}, {o(2), 3, 0}, {o(3), 4, 0}, {o(1), 4, 1}, {o(4), 5, 0},
           {s(1), 5, 1}, {o(5), 6, 0}, {o(1), 6, 1}}}},
        {{"waffle~", {"waffle~"}, {{s(2), 0, 0}, {s(0), 0, 1}, {s(1), 0, 2}}},
         {"expr~ (two outputs)",
          {"expr~ if(\\$v2 > \\$v3 \\, \\$v1 \\, 0) \\; if(\\$v2 > \\$v3 \\, 0 \\, \\$v1)"},
          {{s(2), 0, 0}, {s(0), 0, 1}, {s(1), 0, 2}}}},
        {{"weave~", {"weave~"}, {{s(0), 0, 0}}},
         {"expr~ $v1 > 0 (the sign only: no counting network)", {"expr~ \\$v1 > 0"}, {{s(0), 0, 0}}}},
        {{"dcblock~", {"dcblock~"}, {{s(0), 0, 0}}},
         {"rzero~ 1 rpole~ 0.99", {"rzero~ 1", "rpole~ 0.99"}, {{s(0), 0, 0}, {o(0), 1, 0}}}},
    };
    return all;
}

// A switched subpatch: [r on<k>] [switch~], the three sources, the copies.
void subpatch(std::ostringstream& out, int k, const Network& n) {
    out << "#N canvas 0 0 400 300 net" << k << " 0;\n";
    // Pd numbers the objects of a canvas in the order they are written, and the connect lines
    // count on it: r is 0, switch~ is 1 and the sources are 2 to 4. Another object here would
    // shift every number below.
    out << "#X obj 10 10 r on" << k << ";\n#X obj 10 30 switch~;\n";
    out << "#X obj 10 50 osc~ 441;\n#X obj 10 70 osc~ 313;\n#X obj 10 90 noise~;\n";
    // The network of the sources alone has no objects and no links, so per is 0 and nothing
    // follows the sources.
    const int first = 5, per = static_cast<int>(n.objects.size());
    for (int c = 0; c < kCopies; c++)
        for (auto& text : n.objects) out << "#X obj 100 " << 10 + 20 * c << " " << text << ";\n";
    out << "#X connect 0 0 1 0;\n";
    for (int c = 0; c < kCopies; c++)
        for (auto& l : n.links) {
            // For a chained network of three objects, copy 1 begins at 5 + 3 = 8, and previous()
            // gives 5 + 0 + 3 - 1 = 7, the last object of copy 0.
            const int from = l.from.source       ? 2 + l.from.index
                             : l.from.index < 0 ? (c == 0 ? 2 : first + (c - 1) * per + per - 1)
                                                : first + c * per + l.from.index;
            out << "#X connect " << from << " " << l.from.outlet << " " << first + c * per + l.to << " " << l.inlet
                << ";\n";
        }
    // The restore line closes the subpatch and makes it a single object of the parent canvas.
    out << "#X restore 10 " << 10 + 20 * k << " pd net" << k << ";\n";
}

}  // namespace

TEST(RealHostSpeed, DISABLED_SideBySideWithTheHostsOwnObjects) {
    // The baseline has to stay at index 0, because ns() subtracts ms[0]; pair i then sits at 1 +
    // 2i and 2 + 2i.
    std::vector<Network> nets{{"sources alone", {}, {}}};
    for (auto& [ours, theirs] : pairs()) {
        nets.push_back(ours);
        nets.push_back(theirs);
    }
    std::ostringstream patch;
    patch << "#N canvas 0 0 600 400 12;\n";
    for (size_t k = 0; k < nets.size(); k++) subpatch(patch, static_cast<int>(k), nets[k]);
    // The subpatches take the parent's numbers from 0 to nets.size() - 1. Objects and messages
    // share the count that goes on from there, in the order they are written.
    int next = static_cast<int>(nets.size());
    // Held back until every object is written, since a connect line can only name objects that
    // already exist.
    std::vector<std::string> connects;
    auto obj = [&](const std::string& text) {
        patch << "#X obj 300 " << 10 + 20 * next << " " << text << ";\n";
        return next++;
    };
    auto msg = [&](const std::string& text) {
        patch << "#X msg 300 " << 10 + 20 * next << " " << text << ";\n";
        return next++;
    };
    auto connect = [&](int a, int outlet, int b, int inlet) {
        connects.push_back("#X connect " + std::to_string(a) + " " + std::to_string(outlet) + " " +
                           std::to_string(b) + " " + std::to_string(inlet) + ";");
    };
    // Two rows of 512 points, as terrain~ speedtab 512 2 and the +~ 512 of its counterpart read
    // them.
    obj("array define speedtab 1024");
    const int lb = obj("loadbang");
    connect(lb, 0, msg("\\; pd dsp 1"), 0);
    const size_t slots = nets.size() * kRounds;
    for (size_t slot = 0; slot < slots; slot++) {
        // A round goes through all networks before the next begins, so a slow spell of the machine
        // is less likely to hit all rounds of one network.
        const size_t k = slot % nets.size();
        const int clock = obj("realtime");
        // Slot 0 runs from 100 to 5100 ms and slot 1 from 5200 ms, so no two networks are on at
        // once.
        const double start = 100 + static_cast<double>(slot) * (kMs + 100);
        const int on = obj("delay " + std::to_string(start));
        const int onT = obj("t b b");
        const int off = obj("delay " + std::to_string(start + kMs));
        const int offT = obj("t b b");
        const int print = obj("print speed" + std::to_string(k));
        // A trigger fires its right outlet first: the network is switched on, then the clock is
        // reset.
        connect(lb, 0, on, 0);
        connect(on, 0, onT, 0);
        connect(onT, 0, clock, 0);
        connect(onT, 1, msg("\\; on" + std::to_string(k) + " 1"), 0);
        connect(lb, 0, off, 0);
        connect(off, 0, offT, 0);
        // Here the clock's right inlet reports the elapsed time before the network is switched
        // off, which keeps both switchings out of the measurement.
        connect(offT, 1, clock, 1);
        connect(clock, 0, print, 0);
        connect(offT, 0, msg("\\; on" + std::to_string(k) + " 0"), 0);
    }
    // The last slot ends at slots * (kMs + 100), so this leaves 200 ms before quitting.
    const int end = obj("delay " + std::to_string(200 + static_cast<double>(slots) * (kMs + 100)));
    connect(lb, 0, end, 0);
    connect(end, 0, msg("\\; pd quit"), 0);
    for (auto& c : connects) patch << c << "\n";

    realhost::Patch p;
    p.raw(patch.str().substr(patch.str().find('\n') + 1));  // the canvas line is the Patch's own
    const auto r = realhost::run(p, "speed");
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(realhost::notCreated(r.console).empty()) << ::testing::PrintToString(r.console);
    std::map<int, double> ms;
    for (auto& line : r.console) {
        int k;
        double v;
        // The count comes first because ms[k] on a missing key would insert 0, and no time could
        // then be smaller. Lines of another form are passed over.
        if (std::sscanf(line.c_str(), "speed%d: %lf", &k, &v) == 2 && (!ms.count(k) || v < ms[k])) ms[k] = v;
    }
    // A network that printed nothing would otherwise be read as 0 ms below.
    ASSERT_EQ(ms.size(), nets.size());
    // That is 5 * 44100 * 64 = 14112000 samples, so 14.112 ms above the sources alone comes to 1
    // ns per sample and copy.
    const double samples = kMs / 1000.0 * 44100.0 * kCopies;
    auto ns = [&](int k) { return (ms[k] - ms[0]) * 1e6 / samples; };
    std::printf("%-24s %9s   %-50s %9s %7s\n", "ours", "ns/sample", "host's own network", "ns/sample", "ratio");
    for (size_t i = 0; i < pairs().size(); i++) {
        const int k = 1 + 2 * static_cast<int>(i);
        // A ratio below 1 means that the library's object costs less than the host's network.
        std::printf("%-24s %9.2f   %-50s %9.2f %7.2f\n", nets[k].label.c_str(), ns(k), nets[k + 1].label.c_str(),
                    ns(k + 1), ns(k) / ns(k + 1));
    }
    std::printf("(%d copies each; sources alone: %.1f ms for %.0f ms of sound; fastest of %d rounds)\n", kCopies, ms[0],
                kMs, kRounds);
}
