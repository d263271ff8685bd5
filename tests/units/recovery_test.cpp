#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "host/testhost.hpp"
#include "units/units.hpp"

namespace {
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
}  // namespace

TEST(Recovery, FiniteMeansNeitherNaNNorInfinite) {
    for (float v : {0.0f, -0.0f, 1e-45f, 1e38f, -3.4028235e38f}) EXPECT_TRUE(quavelet::isFinite(v)) << v;
    for (float v : {kNaN, kInf, -kInf}) EXPECT_FALSE(quavelet::isFinite(v)) << v;
    float a = 0.25f, b = kNaN, c = -kInf;
    quavelet::settle(a, b, c);
    EXPECT_EQ(a, 0.25f);
    EXPECT_EQ(b, 0.0f);
    EXPECT_EQ(c, 0.0f);
}

// The recent samples of a circular buffer, wrapped or not, and the whole
// buffer once the count reaches its length.
TEST(Recovery, RecentSamplesOfACircularBuffer) {
    std::vector<float> buf(10, 0.0f);
    buf[2] = kNaN;
    struct Case {
        std::int64_t writeIndex, count;
        bool finite;
    };
    const Case cases[] = {
        {2, 2, true},     // 0, 1
        {3, 1, false},    // 2
        {1, 3, true},     // 8, 9, 0
        {3, 4, false},    // 9, 0, 1, 2
        {5, 10, false},   // all
        {5, 99, false},   // all
        {5, 0, true},     // nothing written
    };
    for (const auto& c : cases)
        EXPECT_EQ(quavelet::recentFinite(buf.data(), 10, c.writeIndex, c.count), c.finite)
            << c.writeIndex << " " << c.count;
    EXPECT_TRUE(quavelet::recentFinite(nullptr, 10, 0, 5));
}

// A filter or line keeps its state while it is finite and is cleared as soon
// as any part of it is not.
TEST(Recovery, UnitsKeepFiniteStateAndClearTheRest) {
    testhost::Host host;
    OnePole p;
    OnePole_init(&p);
    OnePole_tick(&p, 1.0f);
    const OnePole before = p;
    OnePole_recover(&p);
    EXPECT_EQ(p.prevOutput, before.prevOutput);
    OnePole_tick(&p, kInf);
    OnePole_recover(&p);
    EXPECT_EQ(p.prevOutput, 0.0f);
    EXPECT_EQ(p.poleCoeff, before.poleCoeff);  // coefficients are settings

    BiQuad q;
    BiQuad_init(&q);
    q.states[1] = kNaN;
    BiQuad_recover(&q);
    EXPECT_EQ(q.states[1], 0.0f);

    Envelope e;
    Envelope_init(&e);
    Envelope_setTarget(&e, kNaN);
    Envelope_tick(&e);
    Envelope_recover(&e);
    EXPECT_EQ(e.value, 0.0f);
    EXPECT_EQ(e.state, 0);

    DLineA line{};
    DLineA_alloc(&line, 32);
    DLineA_setDelay(&line, 20.0f);
    DLineA_tick(&line, 0.5f);
    DLineA_tick(&line, kNaN);  // in the line, not yet at its output
    DLineA_tick(&line, 0.25f);
    DLineA_recover(&line, 1);  // checks only the last write: kept
    EXPECT_EQ(line.buffer[line.writeIndex - 3], 0.5f);
    DLineA_recover(&line, 3);
    for (std::int64_t i = 0; i < line.length; i++) EXPECT_EQ(line.buffer[i], 0.0f) << i;
    DLineA_free(&line);

    DLineN dead{};
    host.failAllocations(0, 1);
    DLineN_alloc(&dead, 8);
    DLineN_recover(&dead, 8);  // no buffer: nothing to do
    host.clearConsole();
}
