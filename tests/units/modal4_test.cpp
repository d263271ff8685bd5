#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "host/testhost.hpp"
#include "physical/support.hpp"
#include "units/units.hpp"

namespace {

double d(float v) { return static_cast<double>(v); }

// First pole coefficient of a mode at `freq` Hz, radius q.
float pole0(float freq, float q, float sr) {
    return static_cast<float>(2.0 * d(q) * std::cos(d(freq) * 6.283185307 / d(sr)));
}

// A voice at `sr` with a short strike of its own, freed with the fixture.
struct Voice {
    Modal4 v{};
    explicit Voice(float sr = 44100.0f, bool withStrike = true) {
        Modal4_init(&v, sr);
        if (withStrike) {
            const float strike[] = {0.0f, 0.6f, 1.0f, -0.8f, 0.4f, -0.2f, 0.1f, 0.0f, 0.0f};
            HeaderSnd_alloc(&v.strikePlayer, strike, 9, "oneshot");
        }
    }
    ~Voice() {
        HeaderSnd_free(&v.strikePlayer);
        HeaderSnd_free(&v.vibrato);
    }
    std::vector<float> ticks(int n) {
        physical_test::HostFloatMode mode;
        std::vector<float> out;
        for (int i = 0; i < n; i++) out.push_back(Modal4_tick(&v));
        return out;
    }
};

}  // namespace

TEST(Modal4, InitTunesTheDefaultModes) {
    testhost::Host host;
    Voice x(48000.0f);
    const float ratios[] = {1.0f, 1.3f, 1.77f, 2.37f};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(x.v.ratios[i], ratios[i]);
        EXPECT_EQ(x.v.filters[i].poleCoeffs[0], pole0(440.0f * ratios[i], 0.9997f, 48000.0f)) << i;
        EXPECT_EQ(x.v.filters[i].poleCoeffs[1], -(0.9997f * 0.9997f));
        EXPECT_EQ(x.v.filters[i].zeroCoeffs[0], 0.0f);
        EXPECT_EQ(x.v.filters[i].zeroCoeffs[1], -1.0f);
        EXPECT_EQ(x.v.filters[i].gain, 0.01f);
    }
    EXPECT_EQ(x.v.vibrato.length, 2047);
    EXPECT_TRUE(x.v.vibrato.looping);
    EXPECT_EQ(x.v.vibrato.rate, static_cast<float>(6.0 * (2047.0 / 48000.0)));
    EXPECT_EQ(x.v.vibratoGain, 0.05f);
    EXPECT_EQ(x.v.masterGain, 1.0f);
    EXPECT_EQ(x.v.directGain, 0.0f);
    EXPECT_EQ(x.v.strikeFilter.poleCoeff, 0.9f);
    EXPECT_EQ(x.v.envelope.value, 0.0f);
    for (float s : x.ticks(64)) EXPECT_EQ(s, 0.0f);  // silent until struck
}

// Ratios fold below half the sample rate, one way only; the call that folds
// still tunes the filter from the ratio it was given.
TEST(Modal4, FoldingAndRetuning) {
    testhost::Host host;
    Voice x;
    Modal4_setFreq(&x.v, 20000.0f);
    EXPECT_EQ(x.v.ratios[0], 1.0f);
    EXPECT_EQ(x.v.ratios[1], 1.3f * 0.5f);
    EXPECT_EQ(x.v.ratios[2], 1.77f * 0.5f);
    EXPECT_EQ(x.v.ratios[3], 2.37f * 0.5f * 0.5f);
    EXPECT_EQ(x.v.filters[1].poleCoeffs[0], pole0(1.3f * 20000.0f, 0.9997f, 44100.0f));
    Modal4_setFreq(&x.v, 440.0f);  // a lower base does not restore them
    EXPECT_EQ(x.v.ratios[1], 1.3f * 0.5f);
    EXPECT_EQ(x.v.filters[1].poleCoeffs[0], pole0(0.65f * 440.0f, 0.9997f, 44100.0f));

    Voice y;
    Modal4_setRatioAndReson(&y.v, 3, 2443.0f, 0.999f);
    EXPECT_EQ(y.v.ratios[3], 38.171875f);
    EXPECT_EQ(y.v.resonances[3], 0.999f);
    EXPECT_EQ(y.v.filters[3].poleCoeffs[0], pole0(2443.0f * 440.0f, 0.999f, 44100.0f));
    Modal4_strike(&y.v, 0.5f);
    EXPECT_EQ(y.v.filters[3].poleCoeffs[0], pole0(38.171875f * 440.0f, 0.999f, 44100.0f));

    // a fixed frequency: never folded, whatever the base
    Modal4_setRatioAndReson(&y.v, 2, -3725.0f, 0.999f);
    Modal4_setFreq(&y.v, 30000.0f);
    EXPECT_EQ(y.v.ratios[2], -3725.0f);
    EXPECT_EQ(y.v.filters[2].poleCoeffs[0], pole0(3725.0f, 0.999f, 44100.0f));
}

// Infinite and NaN frequencies or ratios end the folding: nothing hangs.
TEST(Modal4, FoldingEndsForAnyValue) {
    testhost::Host host;
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (float sr : {44100.0f, 0.0f, -44100.0f, nan}) {
        Voice x(sr);
        Modal4_setRatioAndReson(&x.v, 0, inf, 0.999f);
        Modal4_setRatioAndReson(&x.v, 1, 1e38f, 0.999f);
        Modal4_setFreq(&x.v, inf);
        Modal4_setFreq(&x.v, -inf);
        Modal4_setFreq(&x.v, nan);
        Modal4_setFreq(&x.v, 1e30f);
        EXPECT_FALSE(x.v.ratios[1] > 1e38f);
    }
}

// Strike amplitude 0 closes the strike filter, 1 opens it wide; the
// envelope lands on the amplitude at once.
TEST(Modal4, StrikeAmplitudes) {
    testhost::Host host;
    Voice x;
    Modal4_strike(&x.v, 0.0f);
    EXPECT_EQ(x.v.strikeFilter.poleCoeff, 1.0f);
    EXPECT_EQ(x.v.strikeFilter.sgain, 0.0f);
    for (float s : x.ticks(300)) EXPECT_EQ(s, 0.0f);
    Modal4_strike(&x.v, 1.0f);
    EXPECT_EQ(x.v.strikeFilter.poleCoeff, 0.0f);
    EXPECT_EQ(x.v.strikeFilter.sgain, 1.0f);
    EXPECT_EQ(x.v.envelope.value, 1.0f);
    EXPECT_EQ(x.v.strikePlayer.time, 0.0f);
    const auto out = x.ticks(300);
    EXPECT_NE(out[2], 0.0f);
    Modal4_strike(&x.v, 0.3f);
    EXPECT_EQ(x.v.envelope.value, 0.3f);
    EXPECT_EQ(x.v.strikeFilter.poleCoeff, 0.7f);
}

// Direct gain 1: twice the filtered strike and no resonance; direct gain 0:
// only the resonators, which pass no constant input.
TEST(Modal4, DirectGainMixesStrikeAndModes) {
    testhost::Host host;
    physical_test::HostFloatMode mode;
    Voice x;
    x.v.vibratoGain = 0.0f;
    Modal4_setDirectGain(&x.v, 1.0f);
    Modal4_setMasterGain(&x.v, 0.7f);
    Modal4_strike(&x.v, 0.8f);
    for (int i = 0; i < 40; i++) {
        const float o = Modal4_tick(&x.v);
        const float t = 0.7f * x.v.strikeFilter.lastOutput;
        EXPECT_EQ(o, t + t) << i;
    }
    Modal4_setDirectGain(&x.v, 0.0f);
    Modal4_strike(&x.v, 0.8f);
    for (int i = 0; i < 40; i++) {
        const float o = Modal4_tick(&x.v);
        float s = 0;
        for (auto& f : x.v.filters) s += f.lastOutput;
        EXPECT_FLOAT_EQ(o, s + s) << i;
    }
}

// A struck voice rings at its modes: here mode 1 alone, at 1.3 x 440 Hz.
TEST(Modal4, RingsAtTheModeFrequency) {
    testhost::Host host;
    Voice x;
    x.v.vibratoGain = 0.0f;
    for (int i : {0, 2, 3}) Modal4_setFiltGain(&x.v, i, 0.0f);
    Modal4_strike(&x.v, 1.0f);
    const auto out = x.ticks(16384);
    EXPECT_NEAR(physical_test::strongestPeak(out, 44100), 572.0, 0.5);
    double early = 0, late = 0;
    for (int i = 0; i < 2000; i++) early += d(out[i]) * d(out[i]), late += d(out[14000 + i]) * d(out[14000 + i]);
    // the ring decays as the pole radius says: 0.9997 per sample
    const double expected = std::pow(0.9997, 2 * 14000);
    EXPECT_NEAR(late / early, expected, 0.1 * expected);
}

// Vibrato gain 0: no modulation whatever the vibrato's phase, and a frozen
// phase that resumes where it stopped.
TEST(Modal4, VibratoFrozenAtGainZero) {
    testhost::Host host;
    Voice x, plain;
    plain.v.vibratoGain = 0.0f;
    Modal4_strike(&x.v, 1.0f);
    x.ticks(100);
    const float phase = x.v.vibrato.time;
    EXPECT_NE(phase, 0.0f);
    x.v.vibratoGain = 0.0f;
    for (Voice* v : {&x, &plain}) {
        Modal4_clear(&v->v);
        Modal4_strike(&v->v, 1.0f);
    }
    EXPECT_EQ(x.ticks(500), plain.ticks(500));
    EXPECT_EQ(x.v.vibrato.time, phase);
    x.v.vibratoGain = 0.05f;
    x.ticks(1);
    EXPECT_EQ(x.v.vibrato.time, phase + x.v.vibrato.rate);
}

// noteOff(1) rings down with every resonance times 0.97 and drops the
// envelope; the next strike rings with the full resonances again.
TEST(Modal4, NoteOffDampsUntilTheNextStrike) {
    testhost::Host host;
    Voice x;
    Modal4_noteOn(&x.v, 300.0f, 0.9f);
    EXPECT_EQ(x.v.baseFrequency, 300.0f);
    x.ticks(10);
    Modal4_noteOff(&x.v, 1.0f);
    const float damp = static_cast<float>(1.0 + 1.0 * -0.03);
    for (int i = 0; i < 4; i++) {
        const float q = x.v.resonances[i] * damp;
        EXPECT_EQ(x.v.filters[i].poleCoeffs[1], -(q * q)) << i;
        EXPECT_EQ(x.v.filters[i].poleCoeffs[0], pole0(x.v.ratios[i] * 300.0f, q, 44100.0f)) << i;
    }
    EXPECT_EQ(x.v.resonances[0], 0.9997f);
    x.ticks(1);
    EXPECT_EQ(x.v.envelope.value, 0.0f);
    Modal4_strike(&x.v, 0.5f);
    EXPECT_EQ(x.v.filters[0].poleCoeffs[1], -(0.9997f * 0.9997f));
}

TEST(Modal4, ClearSilencesTheModes) {
    testhost::Host host;
    Voice x;
    Modal4_strike(&x.v, 1.0f);
    x.ticks(3);
    Modal4_clear(&x.v);
    for (auto& f : x.v.filters) EXPECT_EQ(f.states[0] + f.states[1] + f.lastOutput, 0.0f);
    EXPECT_EQ(x.v.strikeFilter.lastOutput, 0.0f);
    EXPECT_EQ(x.v.envelope.value, 1.0f);  // the envelope stays
}

// Without a strike table (its loading failed) the voice is silent.
TEST(Modal4, WithoutAStrikeTableIsSilent) {
    testhost::Host host;
    Voice x(44100.0f, false);
    Modal4_strike(&x.v, 1.0f);
    for (float s : x.ticks(1000)) EXPECT_EQ(s, 0.0f);
}

TEST(Modal4, RecoverRestsWhatIsNotFinite) {
    testhost::Host host;
    Voice x;
    Modal4_strike(&x.v, 1.0f);
    x.ticks(20);
    const Modal4 before = x.v;
    Modal4_recover(&x.v);  // all finite: nothing changes
    EXPECT_EQ(std::memcmp(&before, &x.v, sizeof before), 0);
    x.v.filters[2].states[0] = std::numeric_limits<float>::quiet_NaN();
    x.v.envelope.target = std::numeric_limits<float>::infinity();
    x.v.lastOutput = std::numeric_limits<float>::quiet_NaN();
    Modal4_recover(&x.v);
    EXPECT_EQ(x.v.filters[2].states[0], 0.0f);
    EXPECT_EQ(x.v.filters[1].states[0], before.filters[1].states[0]);
    EXPECT_EQ(x.v.envelope.value, 0.0f);
    EXPECT_EQ(x.v.lastOutput, 0.0f);
    Modal4_strike(&x.v, 1.0f);
    for (float s : x.ticks(100)) EXPECT_TRUE(std::isfinite(s));
}
