#include <gtest/gtest.h>

#include "host/testhost.hpp"
#include "realhost/pdrun.hpp"

// dcblock~ in the real host, sample for sample against the in-process host
// on the captured input.
TEST(RealHostDcblock, EqualsTheInProcessHost) {
    for (float rate : {44100.0f, 48000.0f}) {
        realhost::Patch p;
        const int osc = p.obj("osc~ 441");
        const int off = p.obj("+~ 0.25");
        const int dc = p.obj("dcblock~");
        p.connect(osc, 0, off, 0);
        p.connect(off, 0, dc, 0);
        const std::string wav = realhost::workDir("dcblock-out") + "/out.wav";
        const int n = 4096;
        p.capture({{off, 0}, {dc, 0}}, n, wav);
        auto r = realhost::run(p, "dcblock", rate);
        ASSERT_EQ(r.exitCode, 0);
        EXPECT_TRUE(realhost::notCreated(r.console).empty());
        auto ch = realhost::readWav(wav);
        ASSERT_EQ(ch.size(), 2u);
        ASSERT_EQ(ch[0].size(), static_cast<size_t>(n));

        testhost::Host host(rate, 64);
        testhost::Object d("dcblock~");
        d.setInput(0, ch[0]);
        EXPECT_EQ(realhost::asCaptured(d.run1(n / 64)), ch[1]) << "rate " << rate;
    }
}

// A step decays through the range of subnormal floats after about 8700
// samples: the real host flushes them to zero as the in-process host does.
// The capture zeroes values below 2^-63, so the decay is also captured scaled
// up by 1e30, where a subnormal that was not flushed would show.
TEST(RealHostDcblock, DecayFlushesSubnormalsLikeTheInProcessHost) {
    realhost::Patch p;
    const int one = p.obj("sig~ 1");
    const int dc = p.obj("dcblock~");
    const int scaled = p.obj("*~ 1e+30");
    p.connect(one, 0, dc, 0);
    p.connect(dc, 0, scaled, 0);
    const std::string wav = realhost::workDir("dcblock-decay-out") + "/out.wav";
    const int n = 16384;
    p.capture({{dc, 0}, {scaled, 0}}, n, wav);
    auto r = realhost::run(p, "dcblock-decay");
    ASSERT_EQ(r.exitCode, 0);
    auto ch = realhost::readWav(wav);
    ASSERT_EQ(ch.size(), 2u);

    testhost::Host host;
    testhost::Object d("dcblock~");
    d.sendFloat(1.0f);
    const auto y = d.run1(n / 64);
    std::vector<float> y30;
    // the host's [*~] multiplies in its own precision (pd64: double, rounded as the capture writes it)
    const bool pd64 = realhost::hostFloatSize() == 64;
    for (float v : y) y30.push_back(pd64 ? static_cast<float>(static_cast<double>(v) * 1e30) : v * 1e30f);
    EXPECT_EQ(realhost::asCaptured(y), ch[0]);
    EXPECT_EQ(realhost::asCaptured(y30), ch[1]);
    EXPECT_GT(ch[1][8600], 0.0f);   // normal floats still decaying
    EXPECT_EQ(ch[1][9000], 0.0f);   // a subnormal would be about 1e-9 here
}
