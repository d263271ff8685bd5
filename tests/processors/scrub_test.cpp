#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "host/testhost.hpp"

using namespace testhost;

namespace {

constexpr int kLength = 132300;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

std::vector<float> sineInput(int n, float step = 0.0137f) {
    std::vector<float> x(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) x[static_cast<size_t>(i)] = std::sin(step * static_cast<float>(i)) + 0.25f;
    return x;
}

// The scrubber written out from its description, sample by sample.
struct ScrubModel {
    std::array<std::vector<float>, 3> buffer{std::vector<float>(kLength), std::vector<float>(kLength),
                                             std::vector<float>(kLength)};
    float speed = 1, spms = 44.1f;
    std::array<float, 3> pos{}, gain{}, length{kLength, kLength, kLength};
    long w = 0;
    int k = 0;
    float overlap = 4410, overlapSetting = 4410, ramp = 4410, rOverlap = 1 / 4410.0f, rRamp = 1 / 4410.0f;
    float cycle = kLength, delaySetting = kLength, delay = kLength;

    float ms(float v) const { return std::max(10.0f, v) * spms; }
    void setRamp(float v) {
        ramp = ms(v);
        if (ramp > cycle * 0.5) ramp = static_cast<float>(cycle * 0.5);
        rRamp = 1.0f / ramp;
    }
    void setDelay(float v) { delaySetting = std::min(static_cast<float>(kLength), ms(v)); }

    float tick(float x) {
        for (float& p : pos) p += speed;
        if (w == 0) {
            k = (k + 1) % 3;
            delay = delaySetting;
            if (ramp > delay * 0.5) ramp = static_cast<float>(delay * 0.5);
            rRamp = 1.0f / ramp;
            overlap = overlapSetting > delay * 0.5 ? static_cast<float>(delay * 0.5) : overlapSetting;
            rOverlap = 1.0f / overlap;
            cycle = delay;
        }
        const int p = (k + 2) % 3, o = (k + 1) % 3;
        const float wf = static_cast<float>(w), e = std::trunc(delay - wf);
        gain[k] = 0;
        gain[o] = overlap > e ? e * rOverlap : 1.0f;
        gain[p] = overlap > wf ? wf * rOverlap : 1.0f;
        if (ramp > wf) x *= wf * rRamp;
        else if (ramp > e) x *= e * rRamp;
        buffer[k][static_cast<size_t>(w++)] = x;
        if (static_cast<float>(w) >= delay) w = 0;
        length[k] = cycle;
        pos[k] = pos[p];
        float out = 0;
        for (int b : {p, o}) {
            if (!std::isfinite(pos[b])) pos[b] = 0;  // no place in the buffer: its start
            while (pos[b] >= length[b]) pos[b] -= length[b];
            while (pos[b] < 0) pos[b] += length[b];
            if (pos[b] >= length[b]) pos[b] = 0;  // rounded onto the length
            const auto i = static_cast<long>(pos[b]);
            const float f = pos[b] - static_cast<float>(i);
            const auto& buf = buffer[b];
            const float next = static_cast<float>(i + 1) >= length[b] ? buf[0] : buf[static_cast<size_t>(i + 1)];
            const float s = f * next + (1.0f - f) * buf[static_cast<size_t>(i)];
            out += gain[b] * s;  // p first, then o
        }
        return out;
    }
};

struct Setting {
    int block;  // sent before this block
    std::string selector;
    float value;
};

void apply(ScrubModel& m, const Setting& s) {
    if (s.selector == "float" || s.selector == "scrub") m.speed = s.value;
    if (s.selector == "overlap") m.overlapSetting = m.ms(s.value);
    if (s.selector == "ramp") m.setRamp(s.value);
    if (s.selector == "delay") m.setDelay(s.value);
}

}  // namespace

TEST(Scrub, ShapeAndBuffers) {
    Host host;
    Object s("scrub~");
    ASSERT_TRUE(s.valid());
    EXPECT_EQ(s.inlets(), 2);
    EXPECT_EQ(s.signalInlets(), 1);
    EXPECT_EQ(s.signalOutlets(), 1);
    EXPECT_TRUE(host.console().empty());
    EXPECT_EQ(host.liveBytes(), 3LL * kLength * 4);
}

// The description sample by sample, over many cycle boundaries, at speeds
// forward, backward, slow, held and changing, with every setting.
TEST(Scrub, ExactOverCycles) {
    struct Case {
        const char* name;
        std::vector<Setting> settings;
        int blocks = 200;
        float runRate = 44100;  // made at 44.1 kHz, run at this rate
    };
    const Case cases[] = {
        {"defaults", {}},
        {"short cycles at speed 1", {{0, "delay", 100}, {0, "overlap", 20}, {0, "ramp", 15}}},
        {"backward", {{0, "delay", 80}, {0, "float", -1}, {0, "overlap", 30}, {0, "ramp", 10}}},
        {"half speed", {{0, "delay", 120}, {0, "scrub", 0.5f}, {3, "overlap", 40}}},
        {"held", {{0, "delay", 50}, {40, "float", 0}}},
        {"speeds that are not finite read from the start",
         {{0, "delay", 50}, {30, "float", kNaN}, {40, "float", 1}, {60, "float", -kInf}, {70, "float", 0.5f}}},
        {"changing speed and delay",
         {{0, "delay", 60}, {10, "float", 1.7f}, {30, "scrub", -0.3f}, {50, "delay", 200}, {70, "float", 2.5f},
          {90, "delay", 5}, {100, "ramp", 1000}},
         300},
        // overlap and ramp beyond half the cycle are cut to half of it
        {"long overlap and ramp", {{0, "delay", 40}, {0, "overlap", 500}, {0, "ramp", 500}, {60, "delay", 150}}},
        // the cycle ends at the buffer's last sample, and the next one plays it
        {"delay beyond the buffer", {{0, "delay", 10000}, {0, "float", 1.3f}}, 2100},
        // ramp limited at once by the cycle in use, not by the delay that
        // comes with the next cycle: a longer one next, then a shorter one
        {"ramp limited by the cycle in use", {{0, "delay", 100}, {10, "delay", 1000}, {20, "ramp", 80}}, 120},
        // 20 ms are 882 samples, just past half of the next cycle's 1763.56
        {"ramp a fraction past half the next cycle", {{0, "delay", 100}, {1, "ramp", 20}, {2, "delay", 39.99f}}, 200},
        {"ramp kept within a long cycle", {{0, "delay", 1000}, {10, "delay", 50}, {20, "ramp", 40}}, 760},
        // 110 ms are 4851 whole samples, and 4851 / 4851 rounds below 1: the
        // fades end exactly on the overlap, which then plays at gain 1
        // a shorter cycle recorded over a longer one, read at half speed:
        // between its last sample and its first, not the stale one after it
        {"shorter cycle over a longer one", {{0, "delay", 200}, {0, "scrub", 0.5f}, {40, "delay", 50}}, 600},
        // settings sent once it runs at 48 kHz count 48 samples a
        // millisecond, those sent before 44.1 (a short first cycle)
        {"run at another rate", {{0, "delay", 10}, {1, "delay", 100}, {1, "overlap", 20}, {1, "ramp", 15}}, 300,
         48000},
        {"fades ending on a whole sample", {{0, "delay", 230}, {0, "overlap", 110}, {0, "ramp", 110}}, 600},
    };
    for (const auto& c : cases) {
        const int blocks = c.blocks;
        const auto x = sineInput(64 * blocks);
        // the long runs in blocks of 64 only
        for (int block : c.blocks > 300 ? std::vector<int>{64} : std::vector<int>{64, 1}) {
            Host host(44100, block);
            Object s("scrub~");
            host.setSampleRate(c.runRate);
            s.shareBuffers(block == 1);
            s.setInput(0, x);
            ScrubModel m;  // at 44.1 samples a ms until the first block has run
            std::vector<float> got, want;
            const int per = 64 / block;
            for (int b = 0; b < blocks; b++) {
                for (auto& st : c.settings) {
                    if (st.block != b) continue;
                    if (st.selector == "float") s.sendFloat(st.value);
                    else if (st.selector == "scrub") s.sendFloat(st.value, 1);
                    else s.send(st.selector, {st.value});
                    apply(m, st);
                }
                const auto y = s.run1(per);
                got.insert(got.end(), y.begin(), y.end());
                for (int i = 0; i < 64; i++) want.push_back(m.tick(x[static_cast<size_t>(b * 64 + i)]));
                m.spms = static_cast<float>(static_cast<double>(c.runRate) * 0.001);
            }
            EXPECT_EQ(got, want) << c.name << ", block " << block;
        }
    }
}

// At speed 1 with equal cycles every read position advances with the write
// index, so the output is the input one cycle less a sample later, plus the
// same two cycles later, each under its gain and input ramp: mid-cycle,
// where no fade acts, a constant input comes out twice.
TEST(Scrub, SpeedOneIsTwoDelayedCopies) {
    Host host;
    Object s("scrub~");
    s.send("delay", {100.0f});  // 4410 samples
    s.send("overlap", {10.0f});
    s.send("ramp", {10.0f});
    s.setInput(0, std::vector<float>(64 * 600, 0.5f));
    const auto y = s.run1(600);
    // the third cycle on: both playing buffers hold the input
    for (int n = 3 * 4410 + 1000; n < 3 * 4410 + 3000; n++) ASSERT_EQ(y[static_cast<size_t>(n)], 1.0f) << n;
    // the first sample starts a cycle recording buffer 1; 0 and 2 play silence
    for (int n = 0; n < 4410; n++) ASSERT_EQ(y[static_cast<size_t>(n)], 0.0f) << n;
}

// Speed 0 holds every read position: between the fades of a cycle the
// output is one constant value.
TEST(Scrub, HeldPositionsGiveConstantSamples) {
    Host host;
    Object s("scrub~");
    s.send("delay", {100.0f});  // 4410 samples
    s.send("overlap", {10.0f});  // 441
    s.setInput(0, sineInput(64 * 1000));
    s.run1(400);
    s.sendFloat(0.0f);
    const auto y = s.run1(200);
    auto w = [](size_t n) { return static_cast<long>((400 * 64 + n) % 4410); };
    int checked = 0;
    for (size_t n = 0; n + 1 < y.size(); n++) {
        if (w(n) < 441 || w(n + 1) < 441 || w(n + 1) > 4410 - 441) continue;
        ASSERT_EQ(y[n], y[n + 1]) << n;
        checked++;
    }
    EXPECT_GT(checked, 5000);
    EXPECT_NE(y[1000], 0.0f);
}

// Power off: silence and nothing recorded; power on goes on where it
// stopped, as if the time in between had not been.
TEST(Scrub, PowerOffPausesEverything) {
    const auto x = sineInput(64 * 300);
    Host host;
    Object paused("scrub~"), straight("scrub~");
    for (Object* o : {&paused, &straight}) {
        o->send("delay", {60.0f});
        o->send("float", {0.7f});
    }
    std::vector<float> xs(x.begin(), x.begin() + 64 * 100);
    xs.insert(xs.end(), x.begin() + 64 * 150, x.end());
    paused.setInput(0, x);
    straight.setInput(0, xs);
    const auto a = paused.run1(100), b = straight.run1(100);
    EXPECT_EQ(a, b);
    host.clearConsole();
    paused.send("power", {0.0f});
    EXPECT_EQ(host.consoleText(), std::vector<std::string>{"scrub: setting power: 0"});
    for (float v : paused.run1(50)) ASSERT_EQ(v, 0.0f);
    paused.send("power", {1.0f});
    EXPECT_EQ(paused.run1(150), straight.run1(150));
}

// zero clears the three buffers at once and keeps the rest.
TEST(Scrub, ZeroClearsTheBuffersOnly) {
    Host host;
    Object s("scrub~");
    s.send("delay", {50.0f});
    s.setInput(0, sineInput(64 * 100));
    EXPECT_NE(s.run1(100).back(), 0.0f);
    host.clearConsole();
    s.send("zero");
    EXPECT_EQ(host.consoleText(), std::vector<std::string>{"scrub: zeroing delay lines"});
    // silence in: the output stays silent, as nothing is left to play
    s.setInput(0, std::vector<float>(64 * 100, 0.0f));
    for (float v : s.run1(100)) ASSERT_EQ(v, 0.0f);
    // and what is recorded next plays again
    s.setInput(0, sineInput(64 * 100));
    EXPECT_NE(s.run1(100).back(), 0.0f);
}

// Any of the three buffers refused: the error, silence, nothing kept.
TEST(Scrub, RefusedBufferIsSilent) {
    for (long which : {0L, 1L, 2L}) {
        Host host;
        host.failAllocations(which, 1);
        Object s("scrub~");
        ASSERT_TRUE(s.valid());
        ASSERT_FALSE(host.console().empty());
        EXPECT_TRUE(host.console().back().error);
        EXPECT_EQ(host.console().back().text, "scrub: out of memory");
        EXPECT_EQ(host.liveBytes(), 0) << which;
        s.send("zero");
        s.send("delay", {50.0f});
        s.setInput(0, sineInput(64 * 50));
        for (float v : s.run1(50)) ASSERT_EQ(v, 0.0f);
    }
}

// A speed that is not finite or is huge never reads outside a buffer (a
// position that is not finite goes to the start); an infinite input clears
// the buffers; once all is ordinary again, the output is finite from the
// next block on.
TEST(Scrub, NonFiniteValuesRecover) {
    struct Case {
        float speed;
        float input;
    };
    const Case cases[] = {{kNaN, 0.5f}, {kInf, 0.5f}, {-kInf, 0.5f}, {1e30f, 0.5f}, {-1e30f, 0.5f},
                          {3e6f, 0.5f}, {1.0f, kInf}, {1.0f, kNaN}};
    for (const auto& c : cases) {
        Host host;
        Object s("scrub~");
        s.send("delay", {30.0f});
        s.setInput(0, sineInput(64 * 40));
        s.run1(40);
        s.sendFloat(c.speed);
        s.setInput(0, std::vector<float>(64 * 30, c.input));
        s.run1(30);
        s.sendFloat(0.5f);
        s.setInput(0, sineInput(64 * 60));
        const auto y = s.run1(60);
        for (size_t n = 64; n < y.size(); n++)
            ASSERT_TRUE(std::isfinite(y[n])) << c.speed << " " << c.input << " " << n;
        EXPECT_EQ(host.violations().size(), 0u);
    }
}
