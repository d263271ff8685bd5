#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "host/testhost.hpp"
#include "units/units.hpp"

namespace {
float f(double v) { return static_cast<float>(v); }
double d(float v) { return static_cast<double>(v); }
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Uniform access to the three lines for the shared checks.
struct N {
    using Line = DLineN;
    static void alloc(Line* p, int64_t n) { DLineN_alloc(p, n); }
    static void clear(Line* p) { DLineN_clear(p); }
    static void setDelay(Line* p, float lag) { DLineN_setDelay(p, lag); }
    static float tick(Line* p, float x) { return DLineN_tick(p, x); }
    static void free(Line* p) { DLineN_free(p); }
    static constexpr const char* failure = "DlineN: out of memory";
};
struct L {
    using Line = DLineL;
    static void alloc(Line* p, int64_t n) { DLineL_alloc(p, n); }
    static void clear(Line* p) { DLineL_clear(p); }
    static void setDelay(Line* p, float lag) { DLineL_setDelay(p, lag); }
    static float tick(Line* p, float x) { return DLineL_tick(p, x); }
    static void free(Line* p) { DLineL_free(p); }
    static constexpr const char* failure = "DlineL: out of memory";
};
struct A {
    using Line = DLineA;
    static void alloc(Line* p, int64_t n) { DLineA_alloc(p, n); }
    static void clear(Line* p) { DLineA_clear(p); }
    static void setDelay(Line* p, float lag) { DLineA_setDelay(p, lag); }
    static float tick(Line* p, float x) { return DLineA_tick(p, x); }
    static void free(Line* p) { DLineA_free(p); }
    static constexpr const char* failure = "DlineA: out of memory";
};

// Ticks of an impulse until it comes out (exactly 1), or -1.
template <class U>
int impulseDelay(typename U::Line* p, int limit) {
    for (int n = 0; n < limit; n++) {
        const float y = U::tick(p, n == 0 ? 1.0f : 0.0f);
        if (y == 1.0f) return n;
        if (y != 0.0f) return -2;
    }
    return -1;
}

template <class U>
void advance(typename U::Line* p, int ticks) {
    for (int i = 0; i < ticks; i++) U::tick(p, 0.0f);
}

std::vector<float> signal(int n) {
    std::vector<float> v;
    for (int i = 0; i < n; i++) v.push_back(std::sin(0.37f * static_cast<float>(i)) + 0.25f);
    return v;
}
}  // namespace

TEST(DLineN, LengthIsMaxPlusOneAndLargestDelayIsMax) {
    testhost::Host host;
    DLineN p{};
    DLineN_alloc(&p, 100);
    EXPECT_EQ(p.length, 101);
    EXPECT_EQ(host.liveBytes(), 101 * 4);
    EXPECT_EQ(p.writeIndex, 0);
    EXPECT_EQ(p.readIndex, 50);
    EXPECT_EQ(impulseDelay<N>(&p, 300), 51);  // fresh line: about half its length

    struct Case {
        float lag;
        int delay;
    };
    const Case cases[] = {{100.0f, 100}, {150.0f, 100}, {1e30f, 100}, {kInf, 100}, {kNaN, 100},
                          {0.0f, 0},     {37.9f, 37},   {99.99f, 99}, {1e-45f, 0}};
    for (const auto& c : cases) {
        DLineN_clear(&p);
        DLineN_setDelay(&p, c.lag);
        EXPECT_EQ(impulseDelay<N>(&p, 300), c.delay) << c.lag;
    }
    DLineN_free(&p);
    EXPECT_EQ(host.liveBytes(), 0);
    EXPECT_TRUE(host.violations().empty());
}

TEST(DLineN, NegativeLagsStayInTheBuffer) {
    testhost::Host host;
    DLineN p{};
    DLineN_alloc(&p, 100);  // length 101
    struct Case {
        int write;
        float lag;
        int64_t read;
    };
    const Case cases[] = {
        {0, -0.5f, 0},     // truncates to 0: write itself
        {0, -1.0f, 1},     // write + 1, as a lag of -1 always gave
        {0, -2.0f, 2},     // write + 2 still lies in the buffer: kept
        {99, -1.0f, 100},
        {100, -1.0f, 0},   // write + 1 reaching the length wraps to 0
        {100, -2.0f, 1},   // write + 2 lies past the end: taken modulo the length
        {50, -1000.0f, (50 + 1000) % 101},
        {50, -1e30f, -1},  // only checked to be in range
        {50, -kInf, -1},
    };
    for (const auto& c : cases) {
        DLineN_clear(&p);
        DLineN_setDelay(&p, 0.0f);
        advance<N>(&p, (c.write - static_cast<int>(p.writeIndex) + 101) % 101);
        ASSERT_EQ(p.writeIndex, c.write);
        DLineN_setDelay(&p, c.lag);
        if (c.read >= 0) {
            EXPECT_EQ(p.readIndex, c.read) << c.lag;
        }
        EXPECT_GE(p.readIndex, 0) << c.lag;
        EXPECT_LT(p.readIndex, 101) << c.lag;
        advance<N>(&p, 250);
    }
    DLineN_free(&p);
    EXPECT_EQ(host.liveBytes(), 0);
}

TEST(DLineN, ZeroMaxLengthHoldsOnlyTheCurrentSample) {
    testhost::Host host;
    DLineN p{};
    DLineN_alloc(&p, 0);
    EXPECT_EQ(p.length, 1);
    for (float lag : {0.0f, 5.0f, -3.0f, kNaN}) {
        DLineN_setDelay(&p, lag);
        EXPECT_EQ(p.readIndex, 0);
        EXPECT_EQ(DLineN_tick(&p, 0.75f), 0.75f);
    }
    DLineN_free(&p);
    EXPECT_EQ(host.liveBytes(), 0);
}

TEST(DLineL, FractionalLagMixesTwoSamples) {
    testhost::Host host;
    DLineL p{};
    DLineL_alloc(&p, 16);
    EXPECT_EQ(p.length, 16);
    EXPECT_EQ(host.liveBytes(), 64);
    EXPECT_EQ(p.readIndex, 8);
    DLineL_setDelay(&p, 2.25f);
    EXPECT_EQ(p.readIndex, 13);  // 0 - 2.25 + 16 = 13.75
    EXPECT_EQ(p.alpha, 0.75f);
    EXPECT_EQ(p.omAlpha, 0.25f);
    const auto xs = signal(60);
    for (size_t n = 0; n < xs.size(); n++) {
        const float y = DLineL_tick(&p, xs[n]);
        const float older = n >= 3 ? xs[n - 3] : 0.0f, newer = n >= 2 ? xs[n - 2] : 0.0f;
        EXPECT_EQ(y, older * 0.25f + newer * 0.75f) << n;
        EXPECT_EQ(p.lastOutput, y);
    }
    // The largest delay is length - 1, for any larger lag.
    for (float lag : {15.0f, 15.5f, 1e9f, kInf, kNaN}) {
        DLineL_clear(&p);
        DLineL_setDelay(&p, lag);
        EXPECT_EQ(p.alpha, 0.0f) << lag;
        EXPECT_EQ(impulseDelay<L>(&p, 40), 15) << lag;
    }
    DLineL_free(&p);
    EXPECT_EQ(host.liveBytes(), 0);
    EXPECT_TRUE(host.violations().empty());
}

TEST(DLineL, NegativeLagsKeepEveryPositionThatLayInTheBuffer) {
    testhost::Host host;
    DLineL p{};
    DLineL_alloc(&p, 16);
    struct Case {
        int write;
        float lag;
        int64_t read;
        float alpha;
    };
    const Case cases[] = {
        {0, -0.5f, 0, 0.5f},
        {3, -12.25f, 15, 0.25f},   // 15.25
        {0, -16.25f, 0, 0.25f},    // 16.25: index 16 is index 0
        {3, -13.0f, 0, 0.0f},      // exactly the length
        {0, -40.5f, 8, 0.5f},      // past the end: modulo the length
        {5, -1e6f, (5 + 1000000) % 16, 0.0f},
    };
    for (const auto& c : cases) {
        DLineL_clear(&p);
        advance<L>(&p, (c.write - static_cast<int>(p.writeIndex) + 16) % 16);
        ASSERT_EQ(p.writeIndex, c.write);
        DLineL_setDelay(&p, c.lag);
        EXPECT_EQ(p.readIndex, c.read) << c.lag;
        EXPECT_EQ(p.alpha, c.alpha) << c.lag;
        EXPECT_EQ(p.omAlpha, 1.0f - c.alpha) << c.lag;
    }
    DLineL_free(&p);
    EXPECT_EQ(host.liveBytes(), 0);
}

TEST(DLineA, SmallLagCaseAndFractionRules) {
    testhost::Host host;
    DLineA p{};
    DLineA_alloc(&p, 16);
    EXPECT_EQ(host.liveBytes(), 64);
    EXPECT_EQ(p.readIndex, 8);

    // Lags below 0.1, negative ones included, sit 0.8999999999 after the write index.
    {
        const float pos = f(0.0 + 0.8999999999);
        const float alpha = f(1.0 - d(pos));
        ASSERT_GE(d(alpha), 0.1);
        for (float lag : {0.0f, 0.05f, -5.0f, -1e30f, -kInf}) {
            DLineA_setDelay(&p, lag);
            EXPECT_EQ(p.readIndex, 0) << lag;
            EXPECT_EQ(p.alpha, alpha) << lag;
            EXPECT_EQ(p.coeff, f((1.0 - d(alpha)) / (1.0 + d(alpha)))) << lag;
        }
    }
    // A fraction: pos = 0 - 2.5 + 1 + 16 = 14.5, alpha 0.5.
    DLineA_setDelay(&p, 2.5f);
    EXPECT_EQ(p.readIndex, 14);
    EXPECT_EQ(p.alpha, 0.5f);
    EXPECT_EQ(p.coeff, f(0.5 / 1.5));
    // A fraction under 0.1 moves the read index on and alpha up by one.
    {
        const float pos = (0.0f - 3.05f + 1.0f) + 16.0f;
        const int64_t read = static_cast<int64_t>(pos);
        const float alpha = f(d(static_cast<float>(read + 1)) - d(pos));
        ASSERT_LT(d(alpha), 0.1);
        DLineA_setDelay(&p, 3.05f);
        EXPECT_EQ(p.readIndex, read + 1);
        EXPECT_EQ(p.alpha, alpha + 1.0f);
        EXPECT_EQ(p.coeff, f((1.0 - d(alpha + 1.0f)) / (1.0 + d(alpha + 1.0f))));
    }
    // Lags under a sample keep a fine fraction, whose coefficient rounds
    // once from double (in single precision these two would round twice).
    for (float lag : {0.3f, 0.45f}) {
        p.writeIndex = 0;
        DLineA_setDelay(&p, lag);
        const float alpha = f(1.0 - d(1.0f - lag));
        EXPECT_EQ(p.alpha, alpha) << lag;
        EXPECT_EQ(p.coeff, f((1.0 - d(alpha)) / (1.0 + d(alpha)))) << lag;
        EXPECT_NE(p.coeff, (1.0f - alpha) / (1.0f + alpha)) << lag;
    }
    DLineA_free(&p);
    EXPECT_EQ(host.liveBytes(), 0);
}

// write index - lag + 1 is rounded to float where the write index stands,
// so a lag with a fine fraction gets a coarser one far into a long line:
// brass~ below 20 Hz with a slide of 0.37 sets 4413 x 0.37 each block: 1632
// whole samples from any write index, with an allpass fraction of 3318/4096
// while the position lies below 8192 and 415/512 where it lies above (also
// where it wrapped from below 0).
TEST(DLineA, FractionRoundsWhereTheWriteIndexStands) {
    testhost::Host host;
    DLineA p{};
    DLineA_alloc(&p, 22050);
    const float lag = 4413.0f * 0.37f;
    const struct {
        int64_t write;
        float alpha;
    } cases[] = {{0, 0.810546875f},     {1631, 0.810546875f}, {1632, 0.81005859375f},
                 {9823, 0.81005859375f}, {9824, 0.810546875f}, {22049, 0.810546875f}};
    for (const auto& c : cases) {
        p.writeIndex = c.write;
        DLineA_setDelay(&p, lag);
        EXPECT_EQ((c.write - p.readIndex + 22050) % 22050, 1632) << c.write;
        EXPECT_EQ(p.alpha, c.alpha) << c.write;
    }
    DLineA_free(&p);
}

TEST(DLineA, WholeLagsDelayExactly) {
    testhost::Host host;
    DLineA p{};
    DLineA_alloc(&p, 16);
    for (int lag : {1, 5, 14}) {
        DLineA_clear(&p);
        DLineA_setDelay(&p, static_cast<float>(lag));
        EXPECT_EQ(p.alpha, 1.0f);
        EXPECT_EQ(p.coeff, 0.0f);
        EXPECT_EQ(impulseDelay<A>(&p, 40), lag) << lag;
    }
    // Above length - 1 (or NaN): the whole length.
    for (float lag : {15.5f, 1e9f, kInf, kNaN}) {
        DLineA_clear(&p);
        DLineA_setDelay(&p, lag);
        EXPECT_EQ(p.alpha, 1.0f) << lag;
        EXPECT_EQ(impulseDelay<A>(&p, 40), 16) << lag;
    }
    // The allpass with a fraction, step by step in float.
    DLineA_clear(&p);
    DLineA_setDelay(&p, 3.3f);
    const float c = p.coeff;
    const auto xs = signal(40);
    float lastIn = 0, lastOut = 0;
    for (size_t n = 0; n < xs.size(); n++) {
        const float y = DLineA_tick(&p, xs[n]);
        // the read index trails the write index by 3 (the lag's whole part)
        const float sn = n >= 3 ? xs[n - 3] : 0.0f;
        const float expect = (c * sn + lastIn) - lastOut * c;
        EXPECT_EQ(y, expect) << n;
        lastIn = sn;
        lastOut = expect;
    }
    DLineA_free(&p);
    EXPECT_EQ(host.liveBytes(), 0);
}

template <class U>
void checkClearKeepsDelay() {
    testhost::Host host;
    typename U::Line p{};
    U::alloc(&p, 32);
    U::setDelay(&p, 7.0f);
    for (float x : signal(100)) U::tick(&p, x);
    const auto read = p.readIndex;
    U::clear(&p);
    EXPECT_EQ(p.lastOutput, 0.0f);
    EXPECT_EQ(p.readIndex, read);
    EXPECT_EQ(impulseDelay<U>(&p, 60), 7);
    U::free(&p);
    EXPECT_EQ(host.liveBytes(), 0);
}

TEST(DelayLines, ClearSilencesAndKeepsTheDelay) {
    checkClearKeepsDelay<N>();
    checkClearKeepsDelay<L>();
    checkClearKeepsDelay<A>();
}

// A line without a buffer (refused, or a length no buffer can have) reports
// it once and is then harmless to clear, set, tick and free.
template <class U>
void checkFailedLine(int64_t maxLength, bool refuseAllocations) {
    testhost::Host host;
    if (refuseAllocations) host.failAllocations();
    const long before = host.totalAllocations();
    typename U::Line p{};
    U::alloc(&p, maxLength);
    EXPECT_EQ(p.buffer, nullptr);
    ASSERT_EQ(host.console().size(), 1u);
    EXPECT_EQ(host.console()[0].text, U::failure);
    EXPECT_TRUE(host.console()[0].error);
    if (!refuseAllocations) {
        EXPECT_EQ(host.totalAllocations(), before) << "asked for an impossible buffer";
    }
    U::clear(&p);
    for (float lag : {5.0f, 0.0f, kNaN, -3.0f})
        U::setDelay(&p, lag);
    for (int i = 0; i < 10; i++) EXPECT_EQ(U::tick(&p, 1.0f), 0.0f);
    U::free(&p);
    EXPECT_EQ(host.liveBytes(), 0);
    EXPECT_TRUE(host.violations().empty());
}

TEST(DelayLines, FailedAllocationLeavesASafeLine) {
    checkFailedLine<N>(100, true);
    checkFailedLine<L>(100, true);
    checkFailedLine<A>(1024, true);
    for (int64_t n : {int64_t{-1}, int64_t{-5}, int64_t{1} << 40, std::numeric_limits<int64_t>::max(),
                      std::numeric_limits<int64_t>::min()}) {
        checkFailedLine<N>(n, false);
        checkFailedLine<L>(n, false);
        checkFailedLine<A>(n, false);
    }
    checkFailedLine<L>(0, false);
    checkFailedLine<A>(0, false);
    // The length is set even when the buffer is refused.
    testhost::Host host;
    host.failAllocations();
    DLineN n{};
    DLineN_alloc(&n, 100);
    EXPECT_EQ(n.length, 101);
}

// Whatever the lag, the indices stay in the buffer and the output finite.
template <class U>
void checkHostileLags() {
    testhost::Host host;
    const float lags[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, 2147483648.0f, -2147483648.0f, -1.0f, -0.5f,
                          -31.5f, -32.0f, -33.0f, -1000.75f, 1e-45f, -1e-45f, 31.0f, 31.999f, 0.1f};
    for (int64_t len : {1, 2, 32}) {
        typename U::Line p{};
        U::alloc(&p, len);
        ASSERT_NE(p.buffer, nullptr);
        int k = 0;
        for (float lag : lags) {
            advance<U>(&p, k++ % 5);
            U::setDelay(&p, lag);
            EXPECT_GE(p.readIndex, 0) << lag;
            EXPECT_LT(p.readIndex, p.length) << lag;
            for (int i = 0; i < 70; i++) EXPECT_TRUE(std::isfinite(U::tick(&p, 0.5f))) << lag;
        }
        U::free(&p);
    }
    EXPECT_EQ(host.liveBytes(), 0);
}

TEST(DelayLines, HostileLagsStayInTheBuffer) {
    checkHostileLags<N>();
    checkHostileLags<L>();
    checkHostileLags<A>();
}
