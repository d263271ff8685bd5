#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "host/testhost.hpp"
#include "units/random.hpp"

using namespace testhost;

namespace {

constexpr std::int64_t kLength = 132300;  // the default buffer: 3000 ms at 44.1 samples per ms
constexpr float kRange = 44100.0f;        // position range and largest grain: a third of it
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

std::vector<float> rampInput(std::int64_t n) {
    std::vector<float> x(static_cast<size_t>(n));
    for (std::int64_t i = 0; i < n; i++) x[static_cast<size_t>(i)] = static_cast<float>(i);
    return x;
}

std::vector<float> sineInput(std::int64_t n) {
    std::vector<float> x(static_cast<size_t>(n));
    for (std::int64_t i = 0; i < n; i++) x[static_cast<size_t>(i)] = std::sin(0.0137f * static_cast<float>(i));
    return x;
}

// What the buffer holds at index i once samples 0..T of x were recorded.
float recorded(const std::vector<float>& x, std::int64_t i, std::int64_t T) {
    const std::int64_t n = T - ((T - i) % kLength + kLength) % kLength;
    return n >= 0 ? x[static_cast<size_t>(n)] : 0.0f;
}

struct Grain {
    std::int64_t start;  // the sample it starts at
    double position, pitch;
    int direction;
    std::int64_t size;
    float ramp, lgain, rgain, ggain;
};

// Adds the grain's samples, as its description gives them, to both outputs.
void addGrain(const Grain& g, const std::vector<float>& x, std::vector<float>& left, std::vector<float>& right) {
    double pos = g.position;
    const float recip = 1.0f / g.ramp;
    for (std::int64_t t = 0; t < g.size && g.start + t < static_cast<std::int64_t>(left.size()); t++) {
        const std::int64_t T = g.start + t;
        double w = pos;
        if (w < 0) w += static_cast<double>(kLength);
        if (w >= static_cast<double>(kLength)) w -= static_cast<double>(kLength);
        const auto i = static_cast<std::int64_t>(w);
        const double f = w - static_cast<double>(i);
        const float s0 = recorded(x, i, T), s1 = recorded(x, i + 1 < kLength ? i + 1 : 0, T);
        float s = static_cast<float>(s1 * f + s0 * (1.0 - f));
        if (g.ramp > static_cast<float>(t)) s *= static_cast<float>(t) * recip;
        else if (g.ramp > static_cast<float>(g.size - t)) s *= static_cast<float>(g.size - t) * recip;
        s *= g.ggain;
        left[static_cast<size_t>(T)] += g.lgain * s;
        right[static_cast<size_t>(T)] += g.rgain * s;
        pos += g.direction * g.pitch;
    }
}

struct Output {
    std::vector<float> left, right;
};

Output runFor(Object& m, std::int64_t samples, int block = 64) {
    Output o;
    const auto y = m.run(static_cast<int>(samples / block));
    o.left = y.at(0);
    o.right = y.at(1);
    return o;
}

void send(Object& m, const std::vector<Message>& messages) {
    for (auto& msg : messages) m.send(msg.selector, msg.args);
}

double noise(int r) { return (static_cast<double>(static_cast<float>(r)) - 16384.0) * 6.103516e-05; }
double halfNoise(int r) { return (static_cast<double>(static_cast<float>(r)) - 16384.0) * 3.0517578e-05; }
double unit(int r) { return static_cast<double>(static_cast<float>(r)) * 3.0517578e-05; }

}  // namespace

TEST(Munger, ShapeDefaultsAndBuffer) {
    Host host;
    Object m("munger~");
    ASSERT_TRUE(m.valid());
    EXPECT_EQ(m.inlets(), 7);
    EXPECT_EQ(m.signalInlets(), 1);
    EXPECT_EQ(m.signalOutlets(), 2);
    EXPECT_EQ(host.consoleText(), std::vector<std::string>{"munger: maxdelay = 3000.000000 milliseconds"});
    EXPECT_EQ(host.liveBytes(), kLength * 4);
    // defaults: a 1 ms grain (44 samples, raised to the 64-sample minimum)
    // every 44 + 1 samples; silent input gives silence
    const auto out = runFor(m, 6400);
    for (float v : out.left) ASSERT_EQ(v, 0.0f);
}

// The maximum delay: below 100 ms (or none, or not a number) it is 3000 ms;
// above five minutes it is limited and the limit posted. The buffer holds
// 44.1 samples per ms whatever the rate, rounded up to a whole sample.
TEST(Munger, MaximumDelayArgument) {
    struct Case {
        float arg;
        std::vector<std::string> console;
        long long bytes;
    };
    const Case cases[] = {
        {50.0f, {"munger: maxdelay = 3000.000000 milliseconds"}, kLength * 4},
        {-1e30f, {"munger: maxdelay = 3000.000000 milliseconds"}, kLength * 4},
        {kNaN, {"munger: maxdelay = 3000.000000 milliseconds"}, kLength * 4},
        {100.0f, {"munger: maxdelay = 100.000000 milliseconds"}, 4410 * 4},
        {100.5f, {"munger: maxdelay = 100.500000 milliseconds"}, 4433 * 4},  // 4432.05 samples
        {1e9f,
         {"munger: maxdelay is limited to 300000.000000 milliseconds", "munger: maxdelay = 300000.000000 milliseconds"},
         13230000LL * 4},
        {kInf,
         {"munger: maxdelay is limited to 300000.000000 milliseconds", "munger: maxdelay = 300000.000000 milliseconds"},
         13230000LL * 4},
    };
    for (const auto& c : cases) {
        Host host(48000);
        Object m("munger~", {c.arg});
        EXPECT_EQ(host.consoleText(), c.console) << c.arg;
        EXPECT_EQ(host.liveBytes(), c.bytes) << c.arg;
    }
}

// With no variation, forward grains and a fixed position, every grain is
// the input from a fixed distance behind the write head, under its ramps.
TEST(Munger, FixedPositionGrainsReplayTheInput) {
    struct Case {
        const char* name;
        float pitch, position;
        int ambi;
        double start;  // from the write head
        double pitch_;
        int direction;
    };
    const double rel = static_cast<double>(kRange);
    const float spms = 44100.0f / 1000.0f;
    const auto size = static_cast<std::int64_t>(static_cast<float>(10.0 * static_cast<double>(spms)));
    const float ramp = static_cast<float>(static_cast<double>(size) * 0.5);  // 256 is cut to half the grain
    // 20 ms apart, the onsets are the whole part of 20 x 44.1 (in float) + 1 apart
    const std::int64_t period = static_cast<std::int64_t>(20.0f * spms) + 1;
    ASSERT_EQ(size, 441);
    ASSERT_EQ(period, 883);
    const Case cases[] = {
        {"half the range behind", 1.0f, 0.5f, 1, -0.5 * rel, 1.0, 1},
        {"above 2 clamps to 1", 1.0f, 2.0f, 1, -rel, 1.0, 1},
        {"negative clamps to 0", 1.0f, -0.5f, 1, 0.0, 1.0, 1},
        {"half speed interpolates", 0.5f, 0.5f, 1, -0.5 * rel, 0.5, 1},
        {"backward", 1.0f, 0.25f, -1, -0.25 * rel, 1.0, -1},
        // a fast forward grain starts a grain's travel earlier
        {"double speed", 2.0f, 0.5f, 1, -2.0 * 441 - 0.5 * rel, 2.0, 1},
    };
    const std::int64_t n = 64 * 2200;  // a little more than the buffer
    const auto x = sineInput(n);
    for (const auto& c : cases) {
        Host host;
        Object m("munger~");
        send(m, {{"float", {20.0f}}, {"glen", {10.0f}}, {"gpitch", {c.pitch}}, {"position", {c.position}},
                 {"ambidirectional", {static_cast<float>(c.ambi)}}, {"voices", {1.0f}}});
        m.setInput(0, x);
        const auto out = runFor(m, n);
        std::vector<float> left(static_cast<size_t>(n)), right(static_cast<size_t>(n));
        for (std::int64_t j = 0; j < n; j += period) {
            const double w = static_cast<double>(j % kLength + 1);
            addGrain({j, w + c.start, c.pitch_, c.direction, size, ramp, 0.5f, 0.5f, 1.0f}, x, left, right);
        }
        EXPECT_EQ(out.left, left) << c.name;
        EXPECT_EQ(out.right, right) << c.name;
        EXPECT_NE(out.left[static_cast<size_t>((n / period - 2) * period + 200)], 0.0f) << c.name;
    }
}

// Frozen recording: the write head stays, the buffer keeps what it had, and
// forward grains read from a position range and a position behind it.
TEST(Munger, RecordOffFreezesTheBuffer) {
    Host host;
    Object m("munger~");
    send(m, {{"float", {20.0f}}, {"glen", {10.0f}}, {"position", {0.5f}}, {"ambidirectional", {1.0f}},
             {"voices", {1.0f}}, {"maxvoices", {1.0f}}});
    const auto x = rampInput(64 * 1400);
    m.setInput(0, x);
    runFor(m, 64 * 1400);
    host.clearConsole();
    m.send("record", {0.0f});
    EXPECT_EQ(host.consoleText(), std::vector<std::string>{"munger: setting record: 0"});
    m.setInput(0, std::vector<float>(64 * 700, 99.0f));  // not recorded
    const auto out = runFor(m, 64 * 700);
    // the next onset after sample 89600 is at 102 * 883; w stays 89600
    const std::int64_t first = 102 * 883 - 64 * 1400;
    for (std::int64_t t = 1; t < 441; t++) {
        const double pos = 89600.0 - kRange - 0.5 * kRange + static_cast<double>(t);
        float s = x[static_cast<size_t>(pos)];
        s *= (t < 220.5f ? static_cast<float>(t) : static_cast<float>(441 - t)) * (1.0f / 220.5f);
        ASSERT_EQ(out.left[static_cast<size_t>(first + t)], 0.5f * s) << t;
    }
}

// The random draws of a grain, in their order: pitch, size, direction,
// stereo place, gain, start point; then the next onset. The constructor
// seeds the shared source with 0, so the sequence is replayed here.
TEST(Munger, GrainDrawsInOrder) {
    const std::int64_t primed = 64 * 2100, n = primed + 64 * 100;
    // the first grain's draws begin after one draw per onset with no voice free
    const auto firstGrainDraw = [&] {
        Random_seed(0);
        std::int64_t j = 0;
        for (; j < primed; j += 2206) Random_draw15();
        return j;
    };
    firstGrainDraw();
    const double firstUnit = unit(Random_draw15());
    // tempered: a variation reaching past the scale takes its last step; one
    // reaching 98.5 takes the step before it
    const struct {
        bool tempered;
        float variation;
        int step;  // the scale's entry the grain takes, where the case is about it
    } cases[] = {{false, 0.5f, -1}, {true, 1.0f, -1}, {true, 1000.0f, 99}, {true, static_cast<float>(9.85 / firstUnit), 98}};
    for (const auto& c : cases) {
        const bool tempered = c.tempered;
        SCOPED_TRACE(testing::Message() << (tempered ? "tempered " : "smooth ") << c.variation);
        Host host;
        Object m("munger~");
        send(m, {{"float", {50.0f}}, {"gpitch", {1.0f}}, {"gpitch_var", {c.variation}}, {"glen", {40.0f}},
                 {"glen_var", {20.0f}}, {"gpan_spread", {1.0f}}, {"rand_gain", {0.5f}}, {"voices", {0.0f}}});
        if (tempered) m.send("tempered");
        const auto x = rampInput(n);
        m.setInput(0, x);
        runFor(m, primed);
        m.send("voices", {1.0f});
        const auto out = runFor(m, n - primed);

        const std::int64_t j = firstGrainDraw();
        Grain g{};
        g.start = j;
        if (tempered) {
            const float reach = static_cast<float>(double(c.variation) * unit(Random_draw15()) * 100.0 * 0.1);
            const int i = std::clamp(static_cast<int>(reach), 0, 99);
            if (c.step >= 0) {
                EXPECT_EQ(i, c.step);
            }
            const int steps = i % 2 ? -(i / 2) : i / 2;  // the tempered scale 0, 0, 1, -1, ... 49, -49
            g.pitch = std::pow(static_cast<double>(1.0594631f), steps);
        } else {
            g.pitch = 1.0 + double(c.variation) * noise(Random_draw15());
        }
        const float t = static_cast<float>((40.0 + 20.0 * noise(Random_draw15())) * 44.1f);
        g.size = static_cast<std::int64_t>(t);
        g.direction = Random_draw15() > 16383 ? 1 : -1;
        const float place = static_cast<float>(1.0 * halfNoise(Random_draw15()) + 0.5);
        g.lgain = place;
        g.rgain = 1.0f - place;
        g.ggain = static_cast<float>(1.0 + 0.5 * noise(Random_draw15()));
        g.ramp = 256.0f;
        const float w = static_cast<float>(j % kLength + 1);
        const double base = g.direction > 0 && g.pitch > 1.0 ? static_cast<double>(w - kRange) : static_cast<double>(w);
        const double u = -unit(Random_draw15());
        g.position = static_cast<double>(static_cast<float>(static_cast<double>(kRange) * u + base));

        std::vector<float> left(static_cast<size_t>(n)), right(static_cast<size_t>(n));
        addGrain(g, x, left, right);
        for (std::int64_t k = primed; k <= j + g.size; k++) {
            ASSERT_EQ(out.left[static_cast<size_t>(k - primed)], left[static_cast<size_t>(k)]) << k;
            ASSERT_EQ(out.right[static_cast<size_t>(k - primed)], right[static_cast<size_t>(k)]) << k;
        }
        EXPECT_NE(out.left[static_cast<size_t>(j - primed + g.size / 2)], 0.0f);
    }
}

// A pitch below 0.001 plays at 0.001: over alternating zeros and ones a
// grain from a whole position stands halfway between two of them after 500
// samples.
TEST(Munger, PitchIsAtLeastAThousandth) {
    Host host;
    Object m("munger~");
    send(m, {{"float", {100.0f}}, {"glen", {1000.0f}}, {"ramptime", {0.0f}}, {"position", {0.5f}},
             {"gpitch", {0.0002f}}, {"voices", {0.0f}}});
    std::vector<float> x(static_cast<size_t>(kLength + 64 * 20));
    for (size_t i = 0; i < x.size(); i++) x[i] = static_cast<float>(i % 2);
    m.setInput(0, x);
    runFor(m, static_cast<std::int64_t>(x.size()));
    m.send("voices", {1.0f});
    const auto out = runFor(m, 64 * 200);
    size_t k = 0;
    while (k < out.left.size() && out.left[k] == 0.0f) k++;
    ASSERT_LT(k + 500, out.left.size());
    EXPECT_EQ(out.left[k - 1 + 500], 0.25f);
    EXPECT_NE(out.left[k - 1 + 250], 0.25f);
}

// Without ambidirectional a grain plays forward when its direction draw
// (the third a grain takes, after pitch and length) is above 16383, the
// middle of the draws, and backward otherwise. With every variation at 0
// no other draw shows, so draws of 16384 and 16385 sound alike.
TEST(Munger, DirectionDrawAboveTheMiddleGoesForward) {
    // seeds whose third draw is that number
    auto seedWithThirdDraw = [](int draw) {
        const unsigned s = draw == 16383 ? 75198 : draw == 16384 ? 74519 : 5599;
        Random_seed(s);
        Random_draw15();
        Random_draw15();
        EXPECT_EQ(Random_draw15(), draw);
        return s;
    };
    auto play = [&](int draw) {
        Host host;
        Object m("munger~");
        send(m, {{"float", {100.0f}}, {"glen", {1000.0f}}, {"ramptime", {0.0f}}, {"position", {0.5f}},
                 {"voices", {0.0f}}});
        m.setInput(0, rampInput(kLength + 64 * 110));
        runFor(m, kLength + 64 * 10);
        m.send("voices", {1.0f});
        Random_seed(seedWithThirdDraw(draw));
        return runFor(m, 64 * 100).left;
    };
    const auto backward = play(16383), forward = play(16384);
    EXPECT_EQ(play(16385), forward);
    EXPECT_NE(backward, forward);
}

// Every new object reseeds the shared source with 0: a second object on
// the same input sounds exactly as the first did.
TEST(Munger, EveryNewObjectRestartsTheRandomSequence) {
    Host host;
    const auto x = sineInput(64 * 400);
    const std::vector<Message> setup = {{"glen", {5.0f}}, {"glen_var", {3.0f}}, {"grate_var", {0.5f}},
                                        {"gpitch_var", {0.3f}}, {"gpan_spread", {0.8f}}, {"rand_gain", {0.2f}}};
    std::vector<float> first;
    {
        Object a("munger~");
        send(a, setup);
        a.setInput(0, x);
        first = runFor(a, 64 * 400).left;
    }
    Random_draw15();
    Object b("munger~");
    send(b, setup);
    b.setInput(0, x);
    EXPECT_EQ(runFor(b, 64 * 400).left, first);
}

// A constant input of 1 through a primed buffer, so that every grain reads
// 1: the output counts the sounding grains and shows their ramps.
class MungerOnOnes : public ::testing::Test {
protected:
    Host host;
    Object m{"munger~"};
    void prime(const std::vector<Message>& messages) {
        send(m, messages);
        m.setInput(0, std::vector<float>(static_cast<size_t>(kLength + 64 * 10), 1.0f));
        runFor(m, kLength + 64 * 10);
        m.setInput(0, std::vector<float>(64 * 400, 1.0f));
    }
};

// A grain's first sample is 0, every later one 0.5 a side (a 1-sample
// ramp): the output climbs by 0.5 a sample until every voice sounds.
// voices beyond maxvoices are limited to it.
class MungerEveryVoice : public MungerOnOnes, public ::testing::WithParamInterface<std::array<float, 3>> {};

TEST_P(MungerEveryVoice, ZeroSeparationStartsAGrainEverySample) {
    const auto [maxVoices, voices, sounding] = GetParam();
    prime({{"float", {0.0f}}, {"glen", {1000.0f}}, {"ramptime", {0.0f}}, {"position", {0.5f}}, {"voices", {0.0f}},
           {"maxvoices", {maxVoices}}});
    m.send("voices", {voices});
    const auto out = runFor(m, 256);
    for (int k = 0; k < 256; k++) ASSERT_EQ(out.left[k], 0.5f * std::min(static_cast<float>(k), sounding)) << k;
    // more voices allowed later start no voice that was not asked for
    m.send("maxvoices", {100.0f});
    for (float v : runFor(m, 256).left) ASSERT_EQ(v, 0.5f * sounding);
}
INSTANTIATE_TEST_SUITE_P(Munger, MungerEveryVoice,
                         ::testing::Values(std::array<float, 3>{100, 100, 100}, std::array<float, 3>{30, 100, 30},
                                           std::array<float, 3>{30, 31, 30}, std::array<float, 3>{100, 30, 30}));

// A grain is never shorter than the minimum size: on ones it sounds for
// that many samples less its first (a 1-sample ramp starts at 0).
TEST_F(MungerOnOnes, ShortGrainsLastTheMinimumSize) {
    prime({{"float", {100.0f}}, {"glen", {1.0f}}, {"ramptime", {0.0f}}, {"position", {0.5f}}, {"voices", {1.0f}}});
    for (const auto& [minSize, sounding] : {std::pair{0.0f, 63}, std::pair{200.0f, 199}}) {
        if (minSize > 0) m.send("minsize", {minSize});
        const auto out = runFor(m, 64 * 140);
        size_t k = 0;
        while (k < out.left.size() && out.left[k] == 0.0f) k++;
        int run = 0;
        while (k < out.left.size() && out.left[k] == 0.5f) k++, run++;
        EXPECT_EQ(run, sounding) << minSize;
    }
}

namespace {
// Where the second grain sounding alone starts and how long it is: the
// first may have begun before, and each begins with a sample of 0.
std::pair<size_t, size_t> secondGrain(const std::vector<float>& y) {
    size_t k = 0;
    while (k < y.size() && y[k] != 0.0f) k++;
    while (k < y.size() && y[k] == 0.0f) k++;
    const size_t start = k - 1;
    while (k < y.size() && y[k] != 0.0f) k++;
    EXPECT_LT(k, y.size());
    return {start, k - start};
}
}  // namespace

// A grain is at most a third of the delay length long, also after the
// delay length changed.
TEST_F(MungerOnOnes, LongGrainsLastAThirdOfTheDelayLength) {
    prime({{"delaylength", {1.0f}}, {"float", {500.0f}}, {"glen", {1000.0f}}, {"ramptime", {0.0f}},
           {"position", {0.5f}}, {"voices", {1.0f}}});
    const auto out = runFor(m, 64 * 1100);
    const auto [start, size] = secondGrain(out.left);
    EXPECT_EQ(size, 14700u);
    for (size_t t = 1; t < size; t++) ASSERT_EQ(out.left[start + t], 0.5f) << t;
}

// The ramps end on whole samples: with 110 ms (4851 samples, whose
// reciprocal times itself rounds below 1) the grain is at full gain from
// sample 4851 up to and with the sample 4851 before its end.
TEST_F(MungerOnOnes, RampsEndOnTheirLastSample) {
    prime({{"float", {500.0f}}, {"glen", {300.0f}}, {"ramptime", {110.0f}}, {"position", {0.5f}},
           {"voices", {1.0f}}});
    const auto out = runFor(m, 64 * 800);
    const auto [start, size] = secondGrain(out.left);
    ASSERT_GT(size, 13000u);
    for (size_t t = 1; t < size; t++) {
        const float v = out.left[start + t];
        if (t >= 4851 && size - t >= 4851) ASSERT_EQ(v, 0.5f) << t;
        else ASSERT_LT(v, 0.5f) << t;
    }
}

// After a shorter delay length a grain reads between the last sample of
// it and the first, never the stale one after it: ones everywhere, then a
// delay length of 1 s filled with zeros, and grains at half speed over it
// (halfway between samples at every other one) sound nothing.
TEST_F(MungerOnOnes, ShorterDelayLengthWrapsAtItsEnd) {
    prime({{"gpitch", {0.5f}}, {"float", {5.0f}}, {"glen", {100.0f}}, {"voices", {20.0f}}});
    m.send("delaylength", {1.0f});
    m.setInput(0, std::vector<float>(64 * 2000, 0.0f));
    runFor(m, 64 * 720);
    const auto out = runFor(m, 64 * 1200);
    for (size_t k = 0; k < out.left.size(); k++) ASSERT_EQ(out.left[k] + out.right[k], 0.0f) << k;
}

TEST_F(MungerOnOnes, NoVoicesLetsSoundingGrainsFinish) {
    // 100 ms grains, one voice: it is nearly always sounding
    prime({{"float", {50.0f}}, {"glen", {100.0f}}, {"position", {0.5f}}, {"voices", {1.0f}}});
    const auto before = runFor(m, 64 * 10);
    m.send("voices", {0.0f});
    const auto after = runFor(m, 64 * 200);
    std::int64_t last = -1;
    for (size_t k = 0; k < after.left.size(); k++)
        if (after.left[k] != 0.0f) last = static_cast<std::int64_t>(k);
    EXPECT_NE(before.left.back(), 0.0f);
    EXPECT_GT(last, 64);        // the grain sounding went on
    EXPECT_LT(last, 4410 + 1);  // and ended; none started after it
}

TEST_F(MungerOnOnes, PowerOffSilencesAndStopsRecording) {
    // grains read from 441 samples behind the write head
    prime({{"float", {20.0f}}, {"glen", {10.0f}}, {"position", {0.01f}}, {"ambidirectional", {1.0f}}});
    m.send("power", {0.0f});
    EXPECT_EQ(host.consoleText().back(), "munger: setting power: 0");
    m.setInput(0, std::vector<float>(64 * 10, 5.0f));
    const auto off = runFor(m, 64 * 10);
    for (float v : off.left) ASSERT_EQ(v, 0.0f);
    for (float v : off.right) ASSERT_EQ(v, 0.0f);
    // the 5s were not recorded: the grains still read ones
    m.send("power", {1.0f});
    m.setInput(0, std::vector<float>(64 * 100, 1.0f));
    const auto on = runFor(m, 64 * 100);
    float peak = 0;
    for (float v : on.left) peak = std::max(peak, v);
    EXPECT_GT(peak, 0.49f);  // 0.5 under the ramps; 2.5 had the 5s been recorded
    EXPECT_LE(peak, 0.5f);
}

// Posts and limits of the messages.
TEST(Munger, MessagesPostAndLimit) {
    struct Case {
        std::vector<Message> messages;
        std::vector<std::string> console;
    };
    const Case cases[] = {
        {{{"ramptime", {12.7f}}}, {"munger: setting ramp to: 12 ms"}},
        {{{"ramptime", {kNaN}}}, {"munger: setting ramp to: 0 ms"}},
        // a whole number of 64 bits, on every platform
        {{{"ramptime", {1e10f}}}, {"munger: setting ramp to: 10000000000 ms"}},
        {{{"ramptime", {-1e30f}}}, {"munger: setting ramp to: -9223372036854775808 ms"}},
        {{{"hanning", {}}}, {"munger: hanning window is busted"}},
        {{{"delaylength", {0.01f}}}, {"munger: setting delaylength to: 0.029025 seconds"}},
        {{{"delaylength", {100.0f}}}, {"munger: setting delaylength to: 3.000000 seconds"}},
        {{{"delaylength", {kNaN}}}, {"munger: setting delaylength to: 0.029025 seconds"}},
        {{{"delaylength_ms", {1000.0f}}}, {"munger: setting delaylength to: 1.000000 seconds"}},
        {{{"minsize", {441.0f}}}, {"munger: setting min grain size to: 10.000000 ms"}},
        {{{"minsize", {10.0f}}}, {"munger: setting min grain size to: 1.451247 ms"}},
        {{{"minsize", {132300.0f}}},
         {"munger error: minsize too large!", "munger: setting min grain size to: 1.451247 ms"}},
        {{{"power", {2.9f}}}, {"munger: setting power: 2"}},
        {{{"ambidirectional", {-1.5f}}}, {"munger: setting ambidirectional: -1"}},
        {{{"record", {kNaN}}}, {"munger: setting record: 0"}},
        {{{"gain", {0.25f}}}, {"munger: setting gain to: 0.250000 "}},
        {{{"rand_gain", {0.5f}}}, {"munger: setting rand_gain to: 0.500000 "}},
        {{{"position", {-1.0f}}}, {"munger: random positioning"}},
        {{{"position", {0.5f}}, {"voices", {1e30f}}, {"maxvoices", {-3.0f}}, {"scale", {3.0f}}, {"smooth", {}}}, {}},
    };
    for (const auto& c : cases) {
        Host host;
        Object m("munger~");
        host.clearConsole();
        send(m, c.messages);
        EXPECT_EQ(host.consoleText(), c.console) << c.messages[0].selector;
        m.run(2);
    }
}

// A scale of 12 makes every grain an octave above gpitch: with a ramp
// input the read position climbs two samples per sample.
TEST(Munger, ScaleOfTwelveIsAnOctaveUp) {
    Host host;
    Object m("munger~");
    send(m, {{"float", {20.0f}}, {"glen", {10.0f}}, {"gpitch", {1.0f}}, {"position", {0.5f}},
             {"ambidirectional", {1.0f}}, {"voices", {1.0f}}, {"scale", {12.0f}}, {"ramptime", {0.0f}}});
    const std::int64_t n = 64 * 1000;
    const auto x = rampInput(n);
    m.setInput(0, x);
    const auto out = runFor(m, n);
    // the grain at onset 60 (sample 52980), a little past its start
    const size_t at = 60 * 883 + 100;
    const double slope = (out.left[at + 100] - out.left[at]) / 0.5 / 100.0;
    EXPECT_NEAR(slope, std::pow(1.0594631, 12), 1e-4);
}

// A refused buffer: the error is posted, nothing is recorded or played, and
// the object stays usable and safe.
TEST(Munger, RefusedBufferIsSilent) {
    Host host;
    host.failAllocations(0, 1);
    Object m("munger~");
    ASSERT_TRUE(m.valid());
    EXPECT_TRUE(host.console().back().error);
    EXPECT_EQ(host.console().back().text, "munger: out of memory");
    send(m, {{"delaylength", {1.0f}}, {"minsize", {100.0f}}, {"voices", {20.0f}}, {"position", {0.2f}}});
    m.setInput(0, sineInput(64 * 50));
    const auto out = runFor(m, 64 * 50);
    for (size_t k = 0; k < out.left.size(); k++) ASSERT_TRUE(out.left[k] == 0.0f && out.right[k] == 0.0f);
    EXPECT_EQ(host.liveBytes(), 0);
}

// Read positions that are no longer finite (an infinite or NaN pitch) never
// reach outside the buffer: such a grain is silent, and it stops at the end
// of the block; an infinite input recorded is cleared with the buffer; once
// the values are ordinary again the output is finite from the next block on.
TEST(Munger, NonFiniteValuesRecover) {
    struct Case {
        std::vector<Message> hostile;
        std::vector<float> input;
    };
    const Case cases[] = {
        {{{"gpitch", {kInf}}}, {}},
        {{{"gpitch", {kNaN}}}, {}},
        {{{"gpitch", {1e30f}}, {"position", {0.5f}}}, {}},
        {{{"scale", {1e30f}}}, {}},
        {{{"gain", {kNaN}}}, {}},
        {{{"gpan_spread", {kInf}}}, {}},
        {{{"float", {kNaN}}, {"grate_var", {kInf}}}, {}},
        {{{"ramptime", {kInf}}, {"glen", {kNaN}}}, {}},
        {{}, std::vector<float>(64, kInf)},
    };
    for (const auto& c : cases) {
        Host host;
        Object m("munger~");
        send(m, {{"glen", {30.0f}}, {"voices", {20.0f}}, {"float", {2.0f}}});
        m.setInput(0, sineInput(64 * 100));
        runFor(m, 64 * 100);
        send(m, c.hostile);
        if (!c.input.empty()) m.setInput(0, c.input);
        runFor(m, 64 * 20);
        send(m, {{"gpitch", {1.0f}}, {"scale", {0.0f}}, {"smooth", {}}, {"gain", {1.0f}}, {"gpan_spread", {0.5f}},
                 {"float", {2.0f}}, {"grate_var", {0.0f}}, {"ramptime", {5.0f}}, {"glen", {30.0f}}});
        m.setInput(0, sineInput(64 * 100));
        const auto out = runFor(m, 64 * 100);
        for (size_t k = 64; k < out.left.size(); k++)
            ASSERT_TRUE(std::isfinite(out.left[k]) && std::isfinite(out.right[k])) << k;
        EXPECT_EQ(host.violations().size(), 0u);
    }
}
