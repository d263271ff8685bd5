/*
 * Checks the vibrato's sine table, the wrapping of its phase into 1024 points, and the
 * interpolated reading between them. Expected values are worked out separately and compared
 * exactly, except for extreme increments, where only the ranges are checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "physical/vibrato.hpp"

namespace {
// The wrap as stated: whole periods at a time.
float wrapByPeriods(float phase) {
    while (phase >= 1024) phase -= 1024;
    while (phase < 0) phase += 1024;
    return phase;
}
}  // namespace

TEST(Vibrato, TableIsOneSineCycle) {
    Vibrato v;
    Vibrato_init(&v);
    EXPECT_EQ(v.phase, 0.0f);
    for (int i : {0, 1, 256, 511, 768, 1023})
        EXPECT_EQ(v.table[i], static_cast<float>(std::sin(i * 6.283185307 * 0.0009765625))) << i;
}

TEST(Vibrato, WrapsAsWholePeriods) {
    // Phases stay moderate so that the loops of wrapByPeriods end: at 1e30, subtracting 1024
    // changes nothing.
    for (float p : {0.0f, 1023.99f, 1024.0f, 1500.25f, 5000.3f, 123456.7f, -0.5f, -1024.0f, -3000.125f, -1e-3f})
        EXPECT_EQ(Vibrato_wrap(p), wrapByPeriods(p)) << p;
}

TEST(Vibrato, HostileIncrementsEndInTheTable) {
    Vibrato v;
    Vibrato_init(&v);
    for (float inc : {1e30f, -1e30f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::quiet_NaN(), -1e-30f}) {
        v.increment = inc;
        float phase = 3.0f;
        // The phase carries over, so each tick must cope with what the last one left.
        for (int i = 0; i < 3; i++) {
            const float w = Vibrato_tick(&v, phase);
            // 1024 is allowed because wrapping can round up to it; NaN fails both comparisons.
            EXPECT_TRUE(phase >= 0.0f && phase <= 1024.0f) << inc;
            EXPECT_TRUE(w >= -1.0f && w <= 1.0f) << inc;
        }
    }
}

TEST(Vibrato, ReadsAcrossTheLastPointIntoTheFirst) {
    Vibrato v;
    Vibrato_init(&v);
    const float t1023 = v.table[1023];
    EXPECT_EQ(Vibrato_read(&v, 1023.5f), t1023 + (v.table[0] - t1023) * 0.5f);
    EXPECT_EQ(Vibrato_read(&v, 10.25f), v.table[10] + (v.table[11] - v.table[10]) * 0.25f);
    // a tiny negative phase wraps onto 1024 itself, which is the first point
    EXPECT_EQ(Vibrato_wrap(-1e-6f), 1024.0f);
    EXPECT_EQ(Vibrato_read(&v, 1024.0f), v.table[0]);
}
