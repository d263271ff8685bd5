#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "realhost/pdrun.hpp"

// A NaN from [expr log(-1)] reaches an object once; ordinary values follow.
// Each signal is captured beside its finiteness (1 where finite).
namespace {

struct Indicated {
    std::vector<float> finite, signal;
};

Indicated runWithIndicator(realhost::Patch& p, int source, int n, const std::string& name) {
    const int one = p.finiteness(source, 0);
    const std::string wav = realhost::workDir(name + "-out") + "/out.wav";
    p.capture({{one, 0}, {source, 0}}, n, wav);
    auto r = realhost::run(p, name);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(realhost::notCreated(r.console).empty());
    auto ch = realhost::readWav(wav);
    if (ch.size() != 2) return {};
    return {ch[0], ch[1]};
}

// The first sample from which every later one is finite.
size_t finiteFrom(const std::vector<float>& indicator) {
    size_t k = indicator.size();
    while (k > 0 && indicator[k - 1] == 1.0f) k--;
    return k;
}

}  // namespace

// NaN samples until 20 ms, then 0: finite again from the block the 0 reaches.
TEST(RealHostRecovery, DcblockAfterOneNaNStretch) {
    realhost::Patch p;
    const int lb = p.obj("loadbang");
    const int nan = p.obj("expr log(-1)");
    const int wait = p.obj("delay 20");
    const int zero = p.msg("0");
    const int sig = p.obj("sig~");
    const int dc = p.obj("dcblock~");
    p.connect(lb, 0, nan, 0);
    p.connect(nan, 0, sig, 0);
    p.connect(lb, 0, wait, 0);
    p.connect(wait, 0, zero, 0);
    p.connect(zero, 0, sig, 0);
    p.connect(sig, 0, dc, 0);
    const auto got = runWithIndicator(p, dc, 4096, "recovery-dcblock");
    ASSERT_EQ(got.finite.size(), 4096u);
    EXPECT_EQ(got.finite[0], 0.0f);  // the NaN did arrive
    const size_t from = finiteFrom(got.finite);
    EXPECT_GT(from, 800u);
    EXPECT_LE(from, 882u + 64u);  // the block in which the 0 arrives
}

// A pluck at NaN amplitude, then one at 0.5 after 20 ms: the second sounds.
TEST(RealHostRecovery, PluckedAfterANaNPluck) {
    realhost::Patch p;
    const int lb = p.obj("loadbang");
    const int first = p.obj("t b b");
    const int nan = p.obj("expr log(-1)");
    const int wait = p.obj("delay 20");
    const int second = p.obj("t b b");
    const int half = p.msg("0.5");
    const int string = p.obj("plucked~");
    p.connect(lb, 0, first, 0);
    p.connect(first, 1, nan, 0);
    p.connect(nan, 0, string, 0);
    p.connect(first, 0, string, 0);
    p.connect(lb, 0, wait, 0);
    p.connect(wait, 0, second, 0);
    p.connect(second, 1, half, 0);
    p.connect(half, 0, string, 0);
    p.connect(second, 0, string, 0);
    const auto got = runWithIndicator(p, string, 8192, "recovery-plucked");
    ASSERT_EQ(got.finite.size(), 8192u);
    EXPECT_EQ(got.finite[0], 0.0f);
    EXPECT_LE(finiteFrom(got.finite), 64u);  // cleared at the end of the first block
    const float loudest = std::fabs(*std::max_element(got.signal.begin() + 1024, got.signal.end(),
                                                      [](float a, float b) { return std::fabs(a) < std::fabs(b); }));
    EXPECT_GT(loudest, 0.05f);
}
