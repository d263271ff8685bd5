/*
 * Checks dcblock~ in the in-process host, mostly bit for bit, against a scalar recurrence: each
 * output is the input's change since the last sample plus 0.99 times the previous output. One
 * helper computes that recurrence and another supplies a sine with an offset as input. The tests
 * cover silence, decay, the gain at the highest frequency, block sizes and buffer sharing, and
 * state carried across blocks and DSP restarts.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "host/testhost.hpp"

using namespace testhost;

namespace {
// The filter written out step by step, as the reference.
std::vector<float> reference(const std::vector<float>& x, float xm1 = 0, float ym1 = 0) {
    std::vector<float> y;
    for (float v : x) {
        const float d = v - xm1;
        // Product and sum are taken in double and rounded to float once per sample. The rounded
        // value feeds the next step, so a different rounding here would break the exact
        // comparisons below.
        ym1 = static_cast<float>(static_cast<double>(ym1) * 0.99 + static_cast<double>(d));
        xm1 = v;
        y.push_back(ym1);
    }
    return y;
}
std::vector<float> ramp(int n) {
    std::vector<float> v;
    for (int i = 0; i < n; i++) v.push_back(std::sin(0.05f * static_cast<float>(i)) * 0.7f + 0.3f);
    return v;
}
}  // namespace

TEST(Dcblock, ShapeAndSilence) {
    Host host;
    Object d("dcblock~");
    ASSERT_TRUE(d.valid());
    EXPECT_EQ(d.inlets(), 1);
    EXPECT_EQ(d.signalInlets(), 1);
    EXPECT_EQ(d.signalOutlets(), 1);
    EXPECT_TRUE(host.console().empty());
    for (float v : d.run1(2)) EXPECT_EQ(v, 0.0f);
}

TEST(Dcblock, ConstantDecaysByPointNineNine) {
    Host host;
    Object d("dcblock~");
    d.setInput(0, std::vector<float>(64, 0.5f));
    auto y = d.run1(1);
    EXPECT_EQ(y[0], 0.5f);  // first output equals the first input
    float expect = 0.5f;
    for (int i = 1; i < 64; i++) {
        expect = static_cast<float>(static_cast<double>(expect) * 0.99);
        EXPECT_EQ(y[i], expect) << i;
    }
}

TEST(Dcblock, NyquistSettlesAtTwoOverOnePointNineNine) {
    Host host;
    Object d("dcblock~");
    std::vector<float> alt(64 * 40);
    // The input changes by 2 at each sample, so the settled size A satisfies A = 2 - 0.99 A,
    // giving 2 / 1.99, about 1.005. After 2560 samples the starting transient has shrunk far below
    // the tolerance.
    for (size_t i = 0; i < alt.size(); i++) alt[i] = i % 2 ? -1.0f : 1.0f;
    d.setInput(0, alt);
    auto y = d.run1(40);
    EXPECT_NEAR(std::fabs(y.back()), 2.0 / 1.99, 1e-5);
}

TEST(Dcblock, ExactAgainstReferenceInEveryBufferLayoutAndBlockSize) {
    const auto x = ramp(64 * 8);
    const auto expect = reference(x);
    for (int block : {1, 8, 64, 256}) {
        for (bool shared : {false, true}) {
            Host host(48000, block);
            Object d("dcblock~");
            d.shareBuffers(shared);
            d.setInput(0, x);
            // Each block size divides the 512 samples, so the run count covers the input exactly:
            // 512 runs at block 1, 2 at block 256.
            EXPECT_EQ(d.run1(64 * 8 / block), expect) << "block " << block << " shared " << shared;
        }
    }
}

TEST(Dcblock, StateSurvivesDspRestartAndRateChange) {
    const auto x = ramp(256);
    const auto expect = reference(x);
    Host host;
    Object d("dcblock~");
    d.setInput(0, std::vector<float>(x.begin(), x.begin() + 128));
    auto y = d.run1(2);
    host.setSampleRate(96000);
    d.startDsp();
    d.setInput(0, std::vector<float>(x.begin() + 128, x.end()));
    auto y2 = d.run1(2);
    y.insert(y.end(), y2.begin(), y2.end());
    // The reference ran over all 256 samples unbroken, so a state cleared by the restart would
    // show from sample 128 on.
    EXPECT_EQ(y, expect);
}

TEST(Dcblock, FloatAtMainInletIsAConstantSignal) {
    Host host;
    Object d("dcblock~");
    d.sendFloat(1.0f);
    auto y = d.run1(1);
    EXPECT_EQ(y[0], 1.0f);
    EXPECT_EQ(y[1], 0.99f);
    EXPECT_TRUE(host.console().empty());
}

// Only what is no longer finite is cleared at a block's end: a state near
// the largest float goes on decaying into the next block.
TEST(Dcblock, HugeFiniteStateIsKept) {
    Host host;
    Object d("dcblock~");
    // Only the first sample differs from its predecessor; after that the state just decays, to
    // about 1.6e38 after 64 samples. Clearing it there would leave the second block at zero.
    const std::vector<float> x(64 * 2, 3e38f);
    d.setInput(0, x);
    EXPECT_EQ(d.run1(2), reference(x));
}
