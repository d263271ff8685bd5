/*
 * Checks the one-pole, one-zero, DC-blocking and two-pole two-zero filters, mostly for exact
 * equality. Setter tests confirm that derived coefficients are computed in double and rounded
 * once; tick tests run the recurrence beside the filter, with float running values except for the
 * DC blocker's feedback product. Filters carry state from tick to tick, so the order of calls
 * matters. Where tested, clear wipes the running state but keeps the coefficients, while init
 * resets both.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "units/units.hpp"

namespace {
float f(double v) { return static_cast<float>(v); }
double d(float v) { return static_cast<double>(v); }
}  // namespace

TEST(OnePole, InitAndScaledGainRule) {
    OnePole p;
    OnePole_init(&p);
    EXPECT_EQ(p.poleCoeff, 0.9f);
    EXPECT_EQ(p.gain, 1.0f);
    // Init stores 0.1f itself. The gain rule applied to 0.9f would give about 0.10000002, a
    // different float.
    EXPECT_EQ(p.sgain, 0.1f);
    EXPECT_EQ(p.prevOutput, 0.0f);
    EXPECT_EQ(p.lastOutput, 0.0f);

    // The rule is gain * (1 - |pole|), which keeps the peak response equal to the gain for either
    // sign of the pole.
    struct Case {
        float gain, pole, sgain;
    };
    const Case cases[] = {
        {1.0f, 0.0f, 1.0f},    // pole 0: the gain itself
        {1.0f, 1.0f, 0.0f},    // pole 1: rings down only
        {1.0f, -0.5f, 0.5f},   // negative pole: gain * (1 + pole)
        {1.0f, 0.5f, 0.5f},
        {3.0f, 0.9f, f(3.0 * (1.0 - d(0.9f)))},
        {0.7f, -0.3f, f(d(0.7f) * (1.0 + d(-0.3f)))},
        // here a float product would round differently
        {0.7f, 0.0136999991f, f(d(0.7f) * (1.0 - d(0.0136999991f)))},
        {0.7f, -0.0136999991f, f(d(0.7f) * (1.0 + d(-0.0136999991f)))},
    };
    for (const auto& c : cases) {
        OnePole_init(&p);
        OnePole_setPole(&p, c.pole);
        OnePole_setGain(&p, c.gain);  // recomputed from the stored pole
        EXPECT_EQ(p.sgain, c.sgain) << c.gain << " " << c.pole;
        // The same pair in the opposite order, from a fresh init: each setter recomputes sgain
        // from the other's stored value, so the order must not matter.
        OnePole_init(&p);
        OnePole_setGain(&p, c.gain);
        OnePole_setPole(&p, c.pole);
        EXPECT_EQ(p.sgain, c.sgain) << c.gain << " " << c.pole;
        EXPECT_EQ(p.poleCoeff, c.pole);
        EXPECT_EQ(p.gain, c.gain);
    }
}

TEST(OnePole, TickRingsAndClears) {
    OnePole p;
    OnePole_init(&p);
    OnePole_setPole(&p, 0.5f);
    // With gain 1 and pole 0.5 the scaled gain is 0.5, so the outputs are 0.5, then 0.5 * 0.5 =
    // 0.25, then 0.5 * 2 + 0.5 * 0.25 = 1.125.
    EXPECT_EQ(OnePole_tick(&p, 1.0f), 0.5f);
    EXPECT_EQ(OnePole_tick(&p, 0.0f), 0.25f);
    EXPECT_EQ(OnePole_tick(&p, 2.0f), 1.125f);
    EXPECT_EQ(p.lastOutput, 1.125f);
    OnePole_setPole(&p, 1.0f);  // input ignored, state held
    EXPECT_EQ(OnePole_tick(&p, 5.0f), 1.125f);
    OnePole_clear(&p);
    EXPECT_EQ(p.prevOutput, 0.0f);
    EXPECT_EQ(p.lastOutput, 0.0f);
    EXPECT_EQ(p.poleCoeff, 1.0f);
    // The default filter, with float steps throughout.
    OnePole_init(&p);
    const float xs[] = {0.3f, -0.7f, 0.11f};
    float y = 0;
    for (float x : xs) {
        y = 0.1f * x + 0.9f * y;
        EXPECT_EQ(OnePole_tick(&p, x), y);
    }
}

TEST(OneZero, AverageThenCoefficients) {
    OneZero p;
    OneZero_init(&p);
    EXPECT_EQ(OneZero_tick(&p, 1.0f), 0.5f);
    // After init both the current and the previous input weigh one half: 0.5 * 3 + 0.5 * 1 = 2.
    EXPECT_EQ(OneZero_tick(&p, 3.0f), 2.0f);
    EXPECT_EQ(OneZero_tick(&p, 5.0f), 4.0f);
    EXPECT_EQ(p.lastOutput, 4.0f);
    // The stored input is already scaled (0.5 * 5), so a later gain change leaves the sample in
    // memory at its old scale.
    EXPECT_EQ(p.prevInput, 2.5f);

    OneZero_setCoeff(&p, 0.0f);
    EXPECT_EQ(p.sgain, 1.0f);
    OneZero_setGain(&p, 2.0f);
    EXPECT_EQ(p.sgain, 2.0f);
    OneZero_setCoeff(&p, 1.0f);
    EXPECT_EQ(p.sgain, 1.0f);  // 2 / (1 + 1)
    OneZero_setCoeff(&p, -0.3f);
    // The scaled gain is gain / (1 + |coeff|), here 2 / 1.3, or about 1.54; subtracting a negative
    // coefficient adds its size.
    EXPECT_EQ(p.sgain, f(2.0 / (1.0 - d(-0.3f))));
    OneZero_setGain(&p, 0.7f);
    EXPECT_EQ(p.sgain, f(d(0.7f) / (1.0 - d(-0.3f))));
    OneZero_setCoeff(&p, 0.6f);
    EXPECT_EQ(p.sgain, f(d(0.7f) / (1.0 + d(0.6f))));
    OneZero_setCoeff(&p, 0.0123299994f);  // a float quotient would round differently
    EXPECT_EQ(p.sgain, f(d(0.7f) / (1.0 + d(0.0123299994f))));

    // y = zero * t[n-1] + t with t = sgain * x, in float.
    OneZero_init(&p);
    OneZero_setCoeff(&p, -0.6f);
    const float sg = p.sgain;
    float prev = 0;
    for (float x : {0.25f, -1.5f, 0.7f}) {
        const float t = sg * x;
        EXPECT_EQ(OneZero_tick(&p, x), -0.6f * prev + t);
        // Keeps the scaled t, not x, to match what the filter remembers.
        prev = t;
    }
}

TEST(DCBlock, ConstantDecaysByPointNineNine) {
    DCBlock p{};
    // The struct needs only zeroed fields. The output is the change in input plus 0.99 times the
    // last output, so the first step passes 0.5 whole and a steady input then only decays.
    EXPECT_EQ(DCBlock_tick(&p, 0.5f), 0.5f);
    float y = 0.5f;
    for (int i = 0; i < 50; i++) {
        // The product is taken in double and rounded to float on every step, so the rounding feeds
        // into the next one: 0.5, 0.495, and so on.
        y = f(0.99 * d(y));
        EXPECT_EQ(DCBlock_tick(&p, 0.5f), y) << i;
    }
    EXPECT_EQ(p.prevInput, 0.5f);
    EXPECT_EQ(p.lastOutput, y);
}

TEST(BiQuad, FreqAndResonWithTheDecimalConstant) {
    BiQuad p;
    BiQuad_init(&p);
    BiQuad_setFreqAndReson(&p, 1000.0f, 0.99f, 44100.0f);
    // The pole pair has radius 0.99 at an angle of 2 pi * 1000 / 44100: the first coefficient is 2
    // * radius * cos(angle), the second minus the radius squared.
    const float pole0 = f(2.0 * d(0.99f) * std::cos(1000.0 * 6.283185307 / 44100.0));
    EXPECT_EQ(p.poleCoeffs[0], pole0);
    EXPECT_EQ(p.poleCoeffs[1], -(0.99f * 0.99f));
    for (float sr : {0.0f, -1.0f, -44100.0f}) {
        // A new filter for each rate, so a match can't be left over from an earlier call. Rates of
        // 0 or below give the coefficients of 44100.
        BiQuad q;
        BiQuad_init(&q);
        BiQuad_setFreqAndReson(&q, 1000.0f, 0.99f, sr);
        EXPECT_EQ(q.poleCoeffs[0], pole0) << sr;
        EXPECT_EQ(q.poleCoeffs[1], p.poleCoeffs[1]) << sr;
    }
    // At this frequency a full-precision 2 pi would give another float.
    BiQuad_setFreqAndReson(&p, 10999.0f, 0.99f, 44100.0f);
    EXPECT_EQ(p.poleCoeffs[0], f(2.0 * d(0.99f) * std::cos(10999.0 * 6.283185307 / 44100.0)));
    // Here a product of float factors would round differently.
    BiQuad_setFreqAndReson(&p, 440.0f, 0.99f, 44100.0f);
    EXPECT_EQ(p.poleCoeffs[0], f(2.0 * d(0.99f) * std::cos(440.0 * 6.283185307 / 44100.0)));
    // A positive rate is used as given; with radius 0.5 the first coefficient is just the cosine,
    // about 0.92.
    BiQuad_setFreqAndReson(&p, 3000.0f, 0.5f, 48000.0f);
    EXPECT_EQ(p.poleCoeffs[0], f(2.0 * 0.5 * std::cos(3000.0 * 6.283185307 / 48000.0)));
    EXPECT_EQ(p.poleCoeffs[1], -0.25f);
    // Zeros and gain untouched.
    EXPECT_EQ(p.zeroCoeffs[0], 0.0f);
    EXPECT_EQ(p.zeroCoeffs[1], 0.0f);
    EXPECT_EQ(p.gain, 1.0f);
}

TEST(BiQuad, TickOrderClearAndInit) {
    BiQuad p;
    BiQuad_init(&p);
    const float poles[2] = {1.3f, -0.8f};
    BiQuad_setPoleCoeffs(&p, poles);
    BiQuad_setEqualGainZeroes(&p);
    // Coefficients 0 and -1 put zeros at 0 Hz and at half the sample rate. They are checked here
    // because setZeroCoeffs replaces them next.
    EXPECT_EQ(p.zeroCoeffs[0], 0.0f);
    EXPECT_EQ(p.zeroCoeffs[1], -1.0f);
    const float zeros[2] = {0.3f, 0.45f};
    BiQuad_setZeroCoeffs(&p, zeros);
    BiQuad_setGain(&p, 0.37f);

    float s0 = 0, s1 = 0;
    const std::vector<float> xs = {1.0f, 0.0f, -0.5f, 0.25f, 0.0f, 0.0f, 0.9f};
    for (float x : xs) {
        // The brackets fix the order of the float additions; another grouping can round
        // differently and break the exact comparison.
        const float w = ((0.37f * x) + 1.3f * s0) + -0.8f * s1;
        const float y = (w + 0.3f * s0) + 0.45f * s1;
        EXPECT_EQ(BiQuad_tick(&p, x), y);
        EXPECT_EQ(p.lastOutput, y);
        // The older state must take s0 before s0 is overwritten, and both only after y has used
        // them.
        s1 = s0;
        s0 = w;
    }
    EXPECT_EQ(p.states[0], s0);
    EXPECT_EQ(p.states[1], s1);

    BiQuad_clear(&p);
    EXPECT_EQ(p.states[0], 0.0f);
    EXPECT_EQ(p.states[1], 0.0f);
    EXPECT_EQ(p.lastOutput, 0.0f);
    EXPECT_EQ(p.poleCoeffs[0], 1.3f);
    EXPECT_EQ(p.poleCoeffs[1], -0.8f);
    EXPECT_EQ(p.zeroCoeffs[1], 0.45f);
    EXPECT_EQ(p.gain, 0.37f);

    BiQuad_init(&p);
    EXPECT_EQ(p.gain, 1.0f);
    for (float v : {p.poleCoeffs[0], p.poleCoeffs[1], p.zeroCoeffs[0], p.zeroCoeffs[1], p.states[0],
                    p.states[1], p.lastOutput})
        EXPECT_EQ(v, 0.0f);
}

// The loss pole of the blown and bowed loops: the formula itself wherever it
// lies inside the unit circle, the float nearest -1 inside it below the
// rate where the formula reaches -1 (2205 / 1.7 = 1297.06 Hz for 0.7,
// 2205 / 1.6 = 1378.1 Hz for 0.6).
TEST(OnePole, LossPoleStaysInsideTheUnitCircle) {
    for (double base : {0.7, 0.6})
        for (float sr : {384000.0f, 96000.0f, 44100.0f, 8000.0f, 2000.0f, 1378.2f, 1297.1f}) {
            const float formula = f(-2205.0 / d(sr) + base);
            // Some pairs fall outside the circle, such as 0.6 at 1297.1 Hz with about -1.1, and
            // are skipped. At 44100 Hz and 0.7 the pole is 0.7 - 0.05 = 0.65.
            if (formula > -1.0f) {
                EXPECT_EQ(OnePole_lossPole(base, sr), formula) << base << " " << sr;
            }
        }
    // Repeated without the condition, so this value just inside the limit, about -0.99995, can't
    // be skipped unnoticed.
    EXPECT_EQ(OnePole_lossPole(0.7, 1297.1f), f(-2205.0 / 1297.1 + 0.7));
    for (float sr : {1297.0f, 1000.0f, 689.0625f, 300.0f, 1.0f}) {
        // At 689.0625 Hz the formula gives 0.7 - 3.2 = -2.5. A pole at -1 or beyond would ring
        // without dying away, so the nearest float inside is used.
        EXPECT_EQ(OnePole_lossPole(0.7, sr), -0.99999994f) << sr;
        EXPECT_EQ(OnePole_lossPole(0.6, sr), -0.99999994f) << sr;
    }
    // These two rates straddle the limit for 0.6: 1378 gives about -1.0001 and is held, 1378.2
    // gives about -0.9999 and stays.
    EXPECT_EQ(OnePole_lossPole(0.6, 1378.0f), -0.99999994f);
    EXPECT_GT(OnePole_lossPole(0.6, 1378.2f), -1.0f);
}
