/*
 * Checks the library's random source, noise, bow, reed and jet curves, lip filter and envelope
 * against values worked out in the tests themselves. Comparisons are nearly all exact, so each
 * expected value repeats the float and double steps in the order the result depends on. The random
 * tests seed the library and a reference generator alike and then replay the draws in the same
 * order. The library's generator is one state shared by the whole process, so a test that draws
 * from it seeds it first. The units that carry state are set up by their init call and then driven
 * one call at a time.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "reference_rand.hpp"
#include "units/units.hpp"

namespace {
// Marks the one place where an expected value is rounded from double to float; moving it would
// change the last bit and fail the exact comparisons.
float f(double v) { return static_cast<float>(v); }
double d(float v) { return static_cast<double>(v); }
}  // namespace

TEST(Random, DrawsComeFromTheSharedGenerator) {
    Random_seed(0);
    int full[4], draws[4];
    for (int& v : full) v = Random_full();
    for (int& v : draws) v = Random_draw15();
    reference::srand(0);  // the same process-wide sequence
    for (int v : full) EXPECT_EQ(v, reference::rand());
    for (int v : draws) EXPECT_EQ(v, reference::rand() >> 16);
    Random_seed(12345);
    // The bounds start at the opposite ends, so 0 and 32767 can only be reached by real draws.
    // With 200000 draws over 32768 values, each value comes up about six times on average.
    int lo = 32767, hi = 0;
    for (int i = 0; i < 200000; i++) {
        const int r = Random_draw15();
        lo = r < lo ? r : lo;
        hi = r > hi ? r : hi;
    }
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 32767);
}

// Runs of every length from every position of the taps, mixed with single
// draws: the sequence the reference gives, value for value.
TEST(Random, FilledRunsContinueTheSequence) {
    Random_seed(7);
    reference::srand(7);
    int got[100];
    for (int step = 0; step < 40; step++) {
        // 13 shares no factor with 100, so the forty steps give forty different lengths, from 0
        // (step 0, which must consume nothing) to 99 (step 23: 299 % 100), and all fit in got.
        const int n = (step * 13) % 100;
        Random_fill(got, n);
        for (int i = 0; i < n; i++) ASSERT_EQ(got[i], reference::rand()) << "run " << step << " value " << i;
        // A single draw after the run shows that the fill left the shared state exactly where
        // one-by-one drawing would have.
        ASSERT_EQ(Random_full(), reference::rand()) << "after run " << step;
    }
}

TEST(Noise, ScaledFifteenBitDraws) {
    Random_seed(3);
    float got[64];
    for (float& v : got) v = Noise_tick();
    reference::srand(3);
    for (float v : got) {
        const int r = reference::rand() >> 16;
        // The draw is centred before scaling: 16384 gives 0 and 32767 gives about 0.99994. A draw
        // of 0 gives -1.00000006 in double, which rounds to the float just beyond -1, so the range
        // is not strictly within one.
        EXPECT_EQ(v, f(d(static_cast<float>(r - 16384)) * 6.103516e-05));
    }
    // Leaves the shared generator at a known seed for whatever test runs next in the process.
    Random_seed(0);
}

TEST(BowTabl, FlatTopThenFallOff) {
    BowTabl p;
    p.lastOutput = 7.0f;
    BowTabl_init(&p);
    EXPECT_EQ(p.offset, 0.0f);
    EXPECT_EQ(p.slope, 0.1f);
    EXPECT_EQ(p.lastOutput, 7.0f);  // init leaves it
    p.offset = 0.3f;
    EXPECT_EQ(BowTabl_lookup(&p, -0.3f), 1.0f);
    EXPECT_EQ(p.lastOutput, 1.0f);
    const float xs[] = {2.2f, -2.8f, 5.0f, 20.0f, -123.4f};  // |x + 0.3| * 0.1 from 0.25 upwards
    for (float x : xs) {
        // Sum, product and the added 0.75 are rounded in float; only the power is taken in double.
        // For x = 5 this is 5.3 * 0.1 = 0.53, base 1.28, result about 0.3725.
        const float v = (x + 0.3f) * 0.1f;
        float y = f(std::pow(d(std::fabs(v) + 0.75f), -4.0));
        if (y > 1.0f) y = 1.0f;
        EXPECT_EQ(BowTabl_lookup(&p, x), y) << x;
        EXPECT_EQ(p.lastOutput, y);
    }
    EXPECT_EQ(BowTabl_lookup(&p, 2.2f), 1.0f);  // |v| = 0.25: exactly 1
    EXPECT_EQ(BowTabl_lookup(&p, 4.7f), f(std::pow(1.25, -4.0)));
    // Bases where a single-precision power would round differently.
    p.offset = 0.0f;
    // With offset 0 and slope 1 the base is just |x| + 0.75, so passing base - 0.75 hits a chosen
    // base exactly, and its negative checks the mirrored side.
    p.slope = 1.0f;
    for (float base : {1.03214025f, 1.08457005f}) {
        EXPECT_EQ(BowTabl_lookup(&p, base - 0.75f), f(std::pow(d(base), -4.0))) << base;
        EXPECT_EQ(BowTabl_lookup(&p, 0.75f - base), f(std::pow(d(base), -4.0))) << base;
    }
}

// The curve's power is computed without pow where that gives the same float:
// every float base from 1 to 2 (where the bow spends its time), a spread of
// bases up to the largest taken without pow and beyond, and the special
// values, all equal to pow rounded to float.
TEST(BowTabl, PowerEqualsPowForEveryBase) {
    auto viaPow = [](float base) { return f(std::pow(d(base), -4.0)); };
    long mismatches = 0;
    // Steps through all 8388608 floats in the range; mismatches are counted so that a failure
    // gives one number instead of a flood of messages.
    for (float b = 1.0f; b < 2.0f; b = std::nextafter(b, 3.0f))
        if (quavelet::detail::bowPower(b) != viaPow(b)) mismatches++;
    EXPECT_EQ(mismatches, 0);
    // Bit patterns of positive floats rise with their values, so a fixed stride in bits samples
    // each doubling equally densely, about 86000 bases apiece.
    for (std::uint32_t bits = std::bit_cast<std::uint32_t>(2.0f); bits < std::bit_cast<std::uint32_t>(4.0e6f);
         bits += 97) {
        const float b = std::bit_cast<float>(bits);
        ASSERT_EQ(quavelet::detail::bowPower(b), viaPow(b)) << b;
    }
    // The pair near 1048576 lies either side of 2 to the 20th; from 1e30 upwards the power is too
    // small for a float and both sides give 0.
    const float special[] = {1.0f, std::nextafter(1.0f, 2.0f), 1048575.9f, 1048576.0f, 1e30f,
                             std::numeric_limits<float>::infinity(), 3.4028235e38f};
    for (float b : special) EXPECT_EQ(quavelet::detail::bowPower(b), viaPow(b)) << b;
    EXPECT_TRUE(std::isnan(quavelet::detail::bowPower(std::numeric_limits<float>::quiet_NaN())));
    // Below 1 the result is limited, so it is not compared with pow: 0.75, the base at the centre
    // of the bow curve, would give about 3.16.
    for (float b : {0.75f, 0.9f, 0.99999994f}) EXPECT_EQ(quavelet::detail::bowPower(b), 1.0f) << b;
}

TEST(ReedTabl, LineLimitedToPlusMinusOne) {
    ReedTabl p;
    ReedTabl_init(&p);
    EXPECT_EQ(p.offset, 0.6f);
    EXPECT_EQ(p.slope, -0.8f);
    EXPECT_EQ(ReedTabl_lookup(&p, 0.0f), 0.6f);
    EXPECT_EQ(ReedTabl_lookup(&p, -1.0f), 1.0f);  // 1.4 limited
    // The line meets the lower limit right at x = 2 (-1.6 + 0.6), where rounding decides the side,
    // so the expected value takes the same float steps and limit.
    float y = 2.0f * -0.8f + 0.6f;
    if (y < -1.0f) y = -1.0f;
    EXPECT_EQ(ReedTabl_lookup(&p, 2.0f), y);
    EXPECT_FLOAT_EQ(y, -1.0f);
    EXPECT_EQ(ReedTabl_lookup(&p, 3.0f), -1.0f);
    EXPECT_EQ(p.lastOutput, -1.0f);
    EXPECT_EQ(ReedTabl_lookup(&p, 0.3f), 0.3f * -0.8f + 0.6f);
}

TEST(JetTabl, CubicLimitedToPlusMinusOne) {
    EXPECT_EQ(JetTabl_lookup(0.0f), 0.0f);
    EXPECT_EQ(JetTabl_lookup(2.0f), 1.0f);
    EXPECT_EQ(JetTabl_lookup(-2.0f), -1.0f);
    EXPECT_EQ(JetTabl_lookup(0.5f), -0.375f);
    EXPECT_EQ(JetTabl_lookup(1.0f), 0.0f);
    // All four results stay inside the limits (1.3 gives about 0.897), so the expected value needs
    // no limiting.
    for (float x : {1.2f, -0.7f, 0.123f, 1.3f}) {
        const float xx = x * x;  // the square in float, the rest in double
        EXPECT_EQ(JetTabl_lookup(x), f((d(xx) - 1.0) * d(x))) << x;
    }
}

TEST(LipFilt, SetFreqFloorsTheRateAtHalfCd) {
    LipFilt p;
    LipFilt_init(&p);
    EXPECT_EQ(p.filterGain, 1.0f);
    for (float v : {p.poleCoeffs[0], p.poleCoeffs[1], p.zeroCoeffs[0], p.zeroCoeffs[1], p.states[0],
                    p.states[1], p.filterOutput, p.lastOutput})
        EXPECT_EQ(v, 0.0f);
    // Rates below 22050, zero and negative ones included, count as 22050, so one expected
    // coefficient serves all four rates.
    const float pole0 = f(std::cos(440.0 * 6.283185307 / 22050.0) * 1.994);
    for (float sr : {0.0f, -5.0f, 8000.0f, 22050.0f}) {
        LipFilt_setFreq(&p, 440.0f, sr);
        EXPECT_EQ(p.poleCoeffs[0], pole0) << sr;
        EXPECT_EQ(p.poleCoeffs[1], -0.994009f);
        EXPECT_EQ(p.filterGain, 0.03f);
    }
    LipFilt_setFreq(&p, 440.0f, 44100.0f);
    EXPECT_EQ(p.poleCoeffs[0], f(std::cos(440.0 * 6.283185307 / 44100.0) * 1.994));
    LipFilt_setFreq(&p, 7363.0f, 44100.0f);  // a full-precision 2 pi gives another float here
    EXPECT_EQ(p.poleCoeffs[0], f(std::cos(7363.0 * 6.283185307 / 44100.0) * 1.994));
    EXPECT_EQ(p.zeroCoeffs[0], 0.0f);
    EXPECT_EQ(p.zeroCoeffs[1], 0.0f);
}

TEST(LipFilt, TickStepByStepAndClear) {
    LipFilt p;
    LipFilt_init(&p);
    LipFilt_setFreq(&p, 300.0f, 44100.0f);
    const float p0 = p.poleCoeffs[0], p1 = p.poleCoeffs[1];
    float s0 = 0, s1 = 0;
    // The last two inputs are large on purpose: they drive the filter output to about 1.24 and
    // 3.08, so its square passes 1 and the limit is exercised.
    const float mouths[] = {0.8f, 0.9f, 1.0f, 1.0f, 0.95f, 0.2f, 12.0f, 40.0f};
    const float bores[] = {0.0f, 0.1f, -0.3f, 0.5f, 0.7f, -0.9f, -8.0f, 3.0f};
    for (int n = 0; n < 8; n++) {
        const float m = mouths[n], b = bores[n];
        const float dd = (m - b) * 0.03f;
        const float w = (dd + p0 * s0) + p1 * s1;
        const float y = (w + 0.0f * s0) + 0.0f * s1;
        // The older state must take the newer one before that is overwritten.
        s1 = s0;
        s0 = w;
        float a = y * y;
        if (a > 1.0f) a = 1.0f;
        // The squared output crossfades from bore to mouth: at 1 the result is the mouth pressure
        // alone. The mouth product is rounded to float first, while the bore part stays in double.
        const float out = f(d(m * a) + d(b) * (1.0 - d(a)));
        EXPECT_EQ(LipFilt_tick(&p, m, b), out) << n;
        EXPECT_EQ(p.filterOutput, y);
        EXPECT_EQ(p.lastOutput, out);
    }
    LipFilt_clear(&p);
    EXPECT_EQ(p.states[0], 0.0f);
    EXPECT_EQ(p.states[1], 0.0f);
    EXPECT_EQ(p.filterOutput, 0.0f);
    EXPECT_EQ(p.lastOutput, 0.0f);
    // Clearing drops the history but keeps the tuning, so no new setFreq is needed.
    EXPECT_EQ(p.poleCoeffs[0], p0);
    EXPECT_EQ(p.filterGain, 0.03f);
}

TEST(Envelope, RampsLandOnTheTarget) {
    Envelope e;
    Envelope_init(&e);
    EXPECT_EQ(e.value, 0.0f);
    EXPECT_EQ(e.target, 0.0f);
    EXPECT_EQ(e.rate, 0.001f);
    EXPECT_EQ(e.state, 0);
    EXPECT_EQ(Envelope_tick(&e), 0.0f);  // at rest

    Envelope_setRate(&e, -0.3f);
    EXPECT_EQ(e.rate, 0.3f);
    Envelope_keyOn(&e);
    EXPECT_EQ(e.target, 1.0f);
    EXPECT_EQ(e.state, 1);
    float v = 0;
    // The expected value is summed step by step because three float additions of 0.3 need not
    // equal 0.9f.
    for (int i = 0; i < 3; i++) {
        v += 0.3f;
        EXPECT_EQ(Envelope_tick(&e), v);
    }
    EXPECT_EQ(Envelope_informTick(&e), 0);  // 1.2 would overshoot: lands on 1
    EXPECT_EQ(Envelope_lastOut(&e), 1.0f);
    EXPECT_EQ(Envelope_tick(&e), 1.0f);

    Envelope_keyOn(&e);  // already at 1: stays at rest
    EXPECT_EQ(e.state, 0);

    // 0.25 is exact in binary, so the fall from 1 takes exactly four ticks, and the tick that
    // reaches 0 also ends the ramp. informTick returns 1 while the ramp is still under way.
    Envelope_setRate(&e, 0.25f);
    Envelope_keyOff(&e);
    EXPECT_EQ(e.state, 1);
    EXPECT_EQ(Envelope_informTick(&e), 1);
    EXPECT_EQ(Envelope_lastOut(&e), 0.75f);
    EXPECT_EQ(Envelope_tick(&e), 0.5f);
    EXPECT_EQ(Envelope_tick(&e), 0.25f);
    EXPECT_EQ(Envelope_tick(&e), 0.0f);
    EXPECT_EQ(e.state, 0);
    Envelope_keyOff(&e);
    EXPECT_EQ(e.state, 0);

    Envelope_setTarget(&e, -0.5f);  // downwards past 0
    EXPECT_EQ(Envelope_tick(&e), -0.25f);
    EXPECT_EQ(Envelope_tick(&e), -0.5f);
    EXPECT_EQ(e.state, 0);

    // Value and target move together, so a ramp in progress would end here rather than pull the
    // value back.
    Envelope_setValue(&e, 0.4f);
    EXPECT_EQ(e.value, 0.4f);
    EXPECT_EQ(e.target, 0.4f);
    EXPECT_EQ(e.state, 0);
}

TEST(Envelope, RateZeroNeverArrives) {
    Envelope e;
    Envelope_init(&e);
    Envelope_setRate(&e, 0.0f);
    Envelope_setTarget(&e, 0.5f);
    for (int i = 0; i < 1000; i++) EXPECT_EQ(Envelope_tick(&e), 0.0f);
    // Still reported as moving after 1000 ticks: a ramp ends only by reaching its target, so
    // waiting for 0 here would never finish.
    EXPECT_EQ(Envelope_informTick(&e), 1);
}

TEST(Envelope, SetTimeIsCountOverTime) {
    Envelope e;
    Envelope_init(&e);
    Envelope_setTime(&e, 2.0f, 1);
    EXPECT_EQ(e.rate, 0.5f);
    // The sign of the time is ignored: 2 / |-4| = 0.5.
    Envelope_setTime(&e, -4.0f, 2);
    EXPECT_EQ(e.rate, 0.5f);
    Envelope_setTime(&e, 3.0f, 1);
    EXPECT_EQ(e.rate, f(1.0 / 3.0));
    Envelope_setTime(&e, 0.1f, 7);
    EXPECT_EQ(e.rate, f(7.0 / d(0.1f)));
    // A time of 0 or NaN names no rate: the rate stays.
    Envelope_setTime(&e, 0.0f, 5);
    EXPECT_EQ(e.rate, f(7.0 / d(0.1f)));
    Envelope_setTime(&e, -0.0f, 5);
    Envelope_setTime(&e, std::numeric_limits<float>::quiet_NaN(), 5);
    EXPECT_EQ(e.rate, f(7.0 / d(0.1f)));
    // An infinite time is accepted, unlike 0 or NaN, and gives rate 0, which holds the envelope
    // where it is.
    Envelope_setTime(&e, std::numeric_limits<float>::infinity(), 5);
    EXPECT_EQ(e.rate, 0.0f);
}

// The shared source is the library's own state but follows the C library's
// sequence exactly, for any seed, and starts where an unseeded rand() does.
TEST(Random, ReferenceIsGlibcsSequence) {
    // glibc's first values after srand(1), and after srand(0), which counts as 1
    for (unsigned seed : {0u, 1u}) {
        reference::GlibcRand g(seed);
        for (int v : {1804289383, 846930886, 1681692777, 1714636915, 1957747793}) EXPECT_EQ(g.next(), v);
    }
#ifdef __GLIBC__
    // Compared with the system's rand() only under glibc, since other C libraries use other
    // sequences. The last two seeds are negative when read as signed 32-bit integers.
    for (unsigned seed : {2u, 127773u, 2147483647u, 2147483648u, 4294967295u}) {
        reference::GlibcRand g(seed);
        std::srand(seed);
        for (int i = 0; i < 1000; i++) ASSERT_EQ(g.next(), std::rand()) << "seed " << seed << " draw " << i;
    }
#endif
}

TEST(Random, FollowsTheStandardSequenceForEverySeed) {
    for (unsigned seed : {0u, 1u, 2u, 127773u, 2147483647u, 2147483648u, 4294967295u}) {
        Random_seed(seed);
        reference::srand(seed);
        for (int i = 0; i < 1000; i++) ASSERT_EQ(Random_full(), reference::rand()) << "seed " << seed << " draw " << i;
    }
    // A state held by the caller is stepped without touching the shared one and must give the same
    // sequence as seed 1.
    RandomState fresh = quavelet::detail::seededRandomState(1);
    reference::srand(1);
    for (int i = 0; i < 100; i++) ASSERT_EQ(quavelet::detail::randomStep(fresh), reference::rand());
    Random_seed(0);
}
