#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "realhost/pdrun.hpp"

// In the real host, NaN reaches munger~ and scrub~ for 20 ms, added to an
// oscillator as their input and (for munger~) as the grain pitch; then
// ordinary values follow. The capture stores NaN as 0, so each outlet is
// also captured as x * 0 + 1: 1 where finite. What was recorded of the NaN
// is cleared at the end of its block, so it never sounds; the oscillator
// recorded after it does.
TEST(RealHostProcessorsRecovery, FiniteAgainAfterANaNStretch) {
    realhost::Patch p;
    const int lb = p.obj("loadbang");
    const int nan = p.obj("expr log(-1)");
    const int wait = p.obj("delay 20");
    const int zero = p.msg("0");
    const int sig = p.obj("sig~");
    const int setup = p.msg("glen 30 \\, voices 20 \\, 2");
    const int pitch = p.msg("gpitch \\$1");
    const int ordinary = p.msg("gpitch 1");
    const int m = p.obj("munger~");
    const int s = p.obj("scrub~");
    const int delay = p.msg("delay 50");
    p.connect(lb, 0, setup, 0);
    p.connect(setup, 0, m, 0);
    p.connect(lb, 0, delay, 0);
    p.connect(delay, 0, s, 0);
    p.connect(lb, 0, nan, 0);
    p.connect(nan, 0, sig, 0);
    p.connect(nan, 0, pitch, 0);
    p.connect(pitch, 0, m, 0);
    p.connect(lb, 0, wait, 0);
    p.connect(wait, 0, zero, 0);
    p.connect(zero, 0, sig, 0);
    p.connect(wait, 0, ordinary, 0);
    p.connect(ordinary, 0, m, 0);
    const int osc = p.obj("osc~ 440");
    const int in = p.obj("+~");
    p.connect(sig, 0, in, 0);
    p.connect(osc, 0, in, 1);
    p.connect(in, 0, m, 0);
    p.connect(in, 0, s, 0);
    std::vector<std::pair<int, int>> indicators;
    for (auto [object, outlet] : {std::pair{m, 0}, std::pair{m, 1}, std::pair{s, 0}})
        indicators.push_back({p.finiteness(object, outlet), 0});
    indicators.push_back({m, 0});
    indicators.push_back({s, 0});
    const int n = 8192;
    const std::string wav = realhost::workDir("processors-recovery-out") + "/out.wav";
    p.capture(indicators, n, wav);
    auto r = realhost::run(p, "processors-recovery");
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(realhost::notCreated(r.console).empty());
    const auto ch = realhost::readWav(wav);
    ASSERT_EQ(ch.size(), 5u);
    for (size_t k = 0; k < 3; k++) {
        const auto bad = std::find_if(ch[k].begin(), ch[k].end(), [](float v) { return v != 1.0f; });
        EXPECT_EQ(bad - ch[k].begin(), n) << "outlet " << k << ": not finite from there";
    }
    for (size_t k = 3; k < 5; k++) {
        float peak = 0;
        for (size_t i = 4096; i < ch[k].size(); i++) peak = std::max(peak, std::abs(ch[k][i]));
        EXPECT_GT(peak, 0.1f) << (k == 3 ? "munger~" : "scrub~") << " sounds again";
    }
}
