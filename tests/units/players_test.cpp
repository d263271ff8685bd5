/*
 * Checks the sine table and the two table players: HeaderSnd, filled from an array in memory, and
 * RawWvIn, filled from a file of 16-bit samples. Expected buffers and playback positions are
 * worked out here by loaded() and Model, then compared bit for bit with the players, so the order
 * of operations and the precision of each one matter. Each test creates a host first, because it
 * collects the console messages and counts the bytes still allocated. Players go through alloc,
 * then rate changes and ticks, then free, after which the live byte count should be back at 0.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "host/testhost.hpp"
#include "units/units.hpp"

namespace {
// Explicit narrowing and widening, so that an expected value shows exactly where it is rounded to
// single precision.
float f(double v) { return static_cast<float>(v); }
double d(float v) { return static_cast<double>(v); }
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A 2048-entry table whose peak among the first 2047 entries is 50; its last
// entry (999) must be neither copied nor counted.
std::vector<float> testTable() {
    std::vector<float> t;
    // 37 and 101 share no factor, so any 101 consecutive entries take every value from -50 to 50.
    // The table starts -50, -13, 24, -40: neighbours differ, and a read that is off by one shows
    // up.
    for (int i = 0; i < 2047; i++) t.push_back(static_cast<float>((i * 37) % 101) - 50.0f);
    t.push_back(999.0f);
    return t;
}

// What HeaderSnd holds after loading `table`: all but its last entry, the
// guard point, then everything times 1 / peak in double.
std::vector<float> loaded(const std::vector<float>& table, bool looping) {
    // The table needs at least two entries here: an empty one would wrap this unsigned
    // subtraction, and a single one would leave no sample for the guard point to copy.
    const size_t len = table.size() - 1;
    std::vector<float> b(table.begin(), table.begin() + static_cast<long>(len));
    // The guard point lets interpolation read one past the last sample. A loop blends towards its
    // first sample, a one-shot holds its last.
    b.push_back(looping ? b[0] : b[len - 1]);
    double peak = 0;
    for (size_t i = 0; i < len; i++) peak = std::fmax(peak, std::fabs(d(b[i])));
    // Skipping a zero peak avoids multiplying by 1 / 0, which would turn silence into NaN. For a
    // peak of 50 the factor is 0.02, and the guard point is scaled along with the samples.
    if (peak > 0)
        for (auto& v : b) v = f(d(v) * (1.0 / peak));
    return b;
}

// The playback step written out, for positions that stay in the table.
struct Model {
    // Includes the guard point, so len() is one less than the size.
    std::vector<float> buf;
    bool looping;
    // Selects what happens to the position at the end of a one-shot: RawWvIn is modelled with
    // true, HeaderSnd with false.
    bool restOnLast = false;
    float time = 0, rate = 1, last = 0;
    bool finished = false, interpolate = false;
    int64_t len() const { return static_cast<int64_t>(buf.size()) - 1; }
    void setRate(float r) {
        rate = r;
        // fmod keeps the sign of its first argument: 1.5 gives 0.5 and interpolates, while -1.5
        // gives -0.5 and reads whole entries.
        interpolate = std::fmod(d(r), 1.0) > 0;
    }
    // Returns 1 once a one-shot has run out and 0 otherwise. After the end neither the output nor
    // the position changes.
    int step() {
        if (finished) return 1;
        const int64_t i = static_cast<int64_t>(time);
        // The output is read before the position moves, so the first step gives entry 0. At
        // position 1.5 it is entry 1 plus half the difference to entry 2.
        last = interpolate ? (buf[i + 1] - buf[i]) * (time - static_cast<float>(i)) + buf[i] : buf[i];
        time = time + rate;
        const float l = static_cast<float>(len());
        // Wrapping goes by whole lengths, one float operation at a time. With length 2047, 3000.5
        // becomes 953.5, and -2300.5 passes through -253.5 to 1793.5. A huge position such as 1e30
        // would not change when 2047 is subtracted and the loop would not end, so Model is used
        // with moderate rates only.
        if (looping) {
            while (time >= l) time -= l;
            while (time < 0) time += l;
            return 0;
        }
        // The step that reads the last sample can also be the one that ends playback, so the
        // output is still new when 1 is returned.
        if (time >= l) {
            finished = true;
            if (restOnLast) time = f(d(l) - 1.0);
            return 1;
        }
        // Running backwards past the start parks a one-shot on entry 0 without finishing it.
        if (time < 0) time = 0;
        return 0;
    }
};

// A directory named after the process, so test processes running at the same time don't share
// files. Within one process keep a single TempDir alive at a time, since the first one destroyed
// removes the directory for both.
struct TempDir {
    std::filesystem::path dir;
    TempDir() {
        dir = std::filesystem::temp_directory_path() / ("quavelet-units-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
    }
    ~TempDir() { std::filesystem::remove_all(dir); }
    // Replaces a file of the same name. The stream is closed on return, so the bytes are on hand
    // for a player that opens the returned path.
    std::string write(const std::string& name, const std::vector<unsigned char>& bytes) const {
        const auto path = (dir / name).string();
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
};
}  // namespace

TEST(Sinewave, GeneratedByTheRule) {
    static_assert(quavelet::kSinewaveLength == 2048);
    static_assert(sinewave[511] == 1000000.0f);  // usable at compile time
    // The rule uses i + 1, so the table starts one step after zero, at about 3068, and reaches its
    // quarter-turn peak at index 511 instead of 512.
    for (int i = 0; i < 2048; i++) {
        const double rule = 1000000.0 * std::sin(6.28318 * (i + 1) / 2048.0);
        EXPECT_LE(std::fabs(d(sinewave[i]) - rule), 0.5) << i;
    }
    // 6.28318 / 2 is about 0.00000265 short of pi, so this entry is about 2.65. The comparison is
    // exact because the 0.5 tolerance above would be coarse for so small a value.
    EXPECT_EQ(sinewave[1023], f(1000000.0 * std::sin(6.28318 * 1024 / 2048.0)));  // near pi: small
    // The missing 0.0000053 of a turn, in radians, times 1000000 gives about -5.3, hence the
    // bounds 0 and -6.
    EXPECT_LT(sinewave[2047], 0.0f);  // 6.28318 falls short of a full turn
    EXPECT_GT(sinewave[2047], -6.0f);
}

TEST(HeaderSnd, LoadsAllButTheLastEntryAndNormalises) {
    testhost::Host host;
    const auto table = testTable();
    for (bool looping : {true, false}) {
        HeaderSnd p{};
        HeaderSnd_alloc(&p, table.data(), 2048, looping ? "looping" : "oneshot");
        EXPECT_EQ(p.length, 2047);
        // 2047 samples and the guard point, four bytes each.
        EXPECT_EQ(host.liveBytes(), 2048 * 4);
        EXPECT_EQ(p.looping, looping ? 1 : 0);
        EXPECT_EQ(p.finished, 0);
        EXPECT_EQ(p.interpolate, 0);
        EXPECT_EQ(p.time, 0.0f);
        EXPECT_EQ(p.rate, 1.0f);
        EXPECT_EQ(p.lastOutput, 0.0f);
        EXPECT_EQ(std::vector<float>(p.buffer, p.buffer + 2048), loaded(table, looping));
        HeaderSnd_free(&p);
        EXPECT_EQ(host.liveBytes(), 0);
    }
    // An all-zero table stays as it is.
    HeaderSnd z{};
    const std::vector<float> zeros(10, 0.0f);
    HeaderSnd_alloc(&z, zeros.data(), 10, "looping");
    // This also rules out NaN, which compares unequal to 0.
    for (int i = 0; i < 10; i++) EXPECT_EQ(z.buffer[i], 0.0f);
    HeaderSnd_free(&z);
    EXPECT_TRUE(host.console().empty());
    EXPECT_EQ(host.liveBytes(), 0);
    EXPECT_TRUE(host.violations().empty());
}

TEST(HeaderSnd, LoopRepeatsEveryLengthTicks) {
    testhost::Host host;
    const auto table = testTable();
    const auto b = loaded(table, true);
    HeaderSnd p{};
    HeaderSnd_alloc(&p, table.data(), 2048, "looping");
    // Two full passes and ten more ticks. Tick 2047 must give entry 0 again; a period of 2048
    // would let the guard point be heard.
    for (int n = 0; n < 2047 * 2 + 10; n++) {
        ASSERT_EQ(HeaderSnd_informTick(&p), 0);
        ASSERT_EQ(p.lastOutput, b[static_cast<size_t>(n % 2047)]) << n;
    }
    HeaderSnd_free(&p);
}

TEST(HeaderSnd, OneShotStopsOnItsLastSample) {
    testhost::Host host;
    const auto table = testTable();
    const auto b = loaded(table, false);
    HeaderSnd p{};
    HeaderSnd_alloc(&p, table.data(), 2048, "oneshot");
    // These ticks read samples 0 to 2045 and leave the position at 2046, still inside the table.
    for (int n = 0; n < 2046; n++) {
        ASSERT_EQ(HeaderSnd_informTick(&p), 0) << n;
        ASSERT_EQ(p.lastOutput, b[static_cast<size_t>(n)]);
    }
    EXPECT_EQ(HeaderSnd_informTick(&p), 1);  // read sample 2046 and ran past the end
    EXPECT_EQ(p.finished, 1);
    EXPECT_EQ(p.time, 2047.0f);  // left where it ran out
    for (int n = 0; n < 5; n++) EXPECT_EQ(HeaderSnd_tick(&p), b[2046]);
    HeaderSnd_setRate(&p, 0.5f);
    HeaderSnd_reset(&p);
    EXPECT_EQ(p.finished, 0);
    EXPECT_EQ(p.time, 0.0f);
    EXPECT_EQ(p.lastOutput, 0.0f);
    EXPECT_EQ(p.rate, 0.5f);  // rate and mode stay
    EXPECT_EQ(p.looping, 0);
    // The new rate of 0.5 turns interpolation on, but at position 0 the fraction is 0 and the
    // first sample comes out unchanged.
    EXPECT_EQ(HeaderSnd_tick(&p), b[0]);
    HeaderSnd_free(&p);
}

TEST(HeaderSnd, RateZeroHoldsAndNegativeRateRunsBackToTheStart) {
    testhost::Host host;
    const auto table = testTable();
    const auto b = loaded(table, false);
    HeaderSnd p{};
    HeaderSnd_alloc(&p, table.data(), 2048, "oneshot");
    HeaderSnd_setRate(&p, 0.0f);
    // More ticks than the table has samples: with a rate of 0 the position stays put, so the
    // one-shot must not finish.
    for (int n = 0; n < 5000; n++) ASSERT_EQ(HeaderSnd_informTick(&p), 0);
    EXPECT_EQ(p.lastOutput, b[0]);
    HeaderSnd_setRate(&p, 1.0f);
    for (int n = 0; n < 10; n++) HeaderSnd_tick(&p);
    HeaderSnd_setRate(&p, -1.0f);
    // The ten forward ticks left the position at 10, so eleven backward ticks read 10 down to 0.
    // The last one would move to -1 and is held at 0.
    for (int n = 10; n >= 0; n--) EXPECT_EQ(HeaderSnd_tick(&p), b[static_cast<size_t>(n)]);
    for (int n = 0; n < 100; n++) {
        ASSERT_EQ(HeaderSnd_informTick(&p), 0);
        ASSERT_EQ(p.lastOutput, b[0]);
    }
    EXPECT_EQ(p.finished, 0);
    HeaderSnd_free(&p);
}

TEST(HeaderSnd, InterpolatesOnlyForAPositiveFraction) {
    testhost::Host host;
    const auto table = testTable();
    HeaderSnd p{};
    HeaderSnd_alloc(&p, table.data(), 2048, "looping");
    struct Case {
        float rate;
        int interpolate;
    };
    // 1e-45f is still a positive fraction, while 1e30f is a whole number. For an infinite rate
    // fmod gives NaN, and NaN > 0 is false.
    const Case cases[] = {{1.5f, 1}, {2.0f, 0}, {-1.5f, 0}, {0.5f, 1}, {-0.5f, 0}, {0.0f, 0},
                          {1e-45f, 1}, {kNaN, 0}, {kInf, 0}, {-kInf, 0}, {1e30f, 0}};
    for (const auto& c : cases) {
        // One player takes all the rates in turn, so the flag must be cleared as well as set: 2.0
        // follows 1.5.
        HeaderSnd_setRate(&p, c.rate);
        EXPECT_EQ(p.interpolate, c.interpolate) << c.rate;
    }
    HeaderSnd_setFreq(&p, 440.0f, 44100.0f);
    // One pass through the table per period: 440 * 2047 / 44100 is about 20.42 entries per tick.
    // The quotient is taken in double and only the product is rounded to float.
    EXPECT_EQ(p.rate, f(440.0 * (2047.0 / 44100.0)));
    EXPECT_EQ(p.interpolate, 1);
    HeaderSnd_setFreq(&p, 6.28999996f, 44100.0f);  // a float product would round differently
    EXPECT_EQ(p.rate, f(d(6.28999996f) * (2047.0 / 44100.0)));
    // The quotient 2047 / 2047 is 1, which leaves a whole rate, so the flag set by the calls
    // before must drop.
    HeaderSnd_setFreq(&p, 44100.0f, 2047.0f);
    EXPECT_EQ(p.rate, 44100.0f);
    EXPECT_EQ(p.interpolate, 0);
    HeaderSnd_free(&p);
}

TEST(HeaderSnd, PlaybackMatchesTheStepAtEveryRate) {
    testhost::Host host;
    const auto table = testTable();
    for (bool looping : {true, false}) {
        for (float rate : {1.5f, 0.37f, 2.0f, -1.5f, 3000.5f, -3000.5f, 7.25f}) {
            HeaderSnd p{};
            HeaderSnd_alloc(&p, table.data(), 2048, looping ? "looping" : "oneshot");
            Model m{loaded(table, looping), looping};
            // At position 0 a backward one-shot would be held there at once. One tick at rate 700
            // moves both the player and the model to 700 first.
            if (rate < 0) {  // start inside the table to run backwards
                HeaderSnd_setRate(&p, 700.0f);
                m.setRate(700.0f);
                HeaderSnd_tick(&p);
                m.step();
            }
            HeaderSnd_setRate(&p, rate);
            m.setRate(rate);
            // Long enough for the slowest one-shot to end: at 0.37 per tick, 2047 entries take
            // about 5533 ticks.
            for (int n = 0; n < 6000; n++) {
                const int r = m.step();
                ASSERT_EQ(HeaderSnd_informTick(&p), r) << rate << " " << n;
                ASSERT_EQ(p.lastOutput, m.last) << rate << " " << n;
                // Positions are compared exactly because rounding errors add up from tick to tick;
                // the model must do the same float operations in the same order.
                ASSERT_EQ(p.time, m.time) << rate << " " << n;
            }
            HeaderSnd_free(&p);
        }
    }
    EXPECT_EQ(host.liveBytes(), 0);
}

TEST(HeaderSnd, HostileRatesKeepThePositionInTheTable) {
    testhost::Host host;
    const auto table = testTable();
    const float rates[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, 2147483648.0f, -2147483648.0f, 1e-45f, -1e-45f,
                           16777217.0f, 2047.0f, -2047.0f, 1e-7f};
    for (bool looping : {true, false}) {
        for (float rate : rates) {
            HeaderSnd p{};
            HeaderSnd_alloc(&p, table.data(), 2048, looping ? "looping" : "oneshot");
            HeaderSnd_setRate(&p, 1.5f);
            // Five ticks at 1.5 put the position at 7.5, so each odd rate starts from inside the
            // table and between two entries.
            for (int n = 0; n < 5; n++) HeaderSnd_tick(&p);
            HeaderSnd_setRate(&p, rate);
            for (int n = 0; n < 50; n++) {
                const float y = HeaderSnd_tick(&p);
                ASSERT_TRUE(std::isfinite(y)) << rate;
                // Normalised samples lie within -1 and 1, and interpolating between two of them
                // cannot leave that range.
                ASSERT_LE(std::fabs(y), 1.0f) << rate;
                // A finished one-shot may keep the position at which it ran out, so the range
                // holds only while it plays.
                if (!p.finished) {
                    ASSERT_GE(p.time, 0.0f) << rate;
                    ASSERT_LT(p.time, 2047.0f) << rate;
                }
            }
            if (looping) {
                EXPECT_EQ(p.finished, 0);
            }
            HeaderSnd_free(&p);
        }
    }
    // A NaN rate restarts a loop at its first sample.
    HeaderSnd p{};
    HeaderSnd_alloc(&p, table.data(), 2048, "looping");
    HeaderSnd_setRate(&p, kNaN);
    HeaderSnd_tick(&p);
    EXPECT_EQ(p.time, 0.0f);
    HeaderSnd_setRate(&p, 1e30f);
    HeaderSnd_tick(&p);
    // The position was 0, so the new one is the remainder of the rate alone. It has to come from a
    // remainder, since floats near 1e30 lie much further apart than 2047.
    EXPECT_EQ(p.time, f(std::fmod(d(1e30f), 2047.0)));
    HeaderSnd_free(&p);
    EXPECT_EQ(host.liveBytes(), 0);
    EXPECT_TRUE(host.violations().empty());
}

TEST(HeaderSnd, UnsupportedModePlaysOnce) {
    testhost::Host host;
    const auto table = testTable();
    // A near miss, an empty string and a null pointer are all accepted as modes and get the
    // one-shot guard point.
    for (const char* mode : {"loop", "", static_cast<const char*>(nullptr)}) {
        HeaderSnd p{};
        HeaderSnd_alloc(&p, table.data(), 2048, mode);
        EXPECT_EQ(p.looping, 0);
        EXPECT_EQ(std::vector<float>(p.buffer, p.buffer + 2048), loaded(table, false));
        ASSERT_EQ(host.console().size(), 1u);
        EXPECT_EQ(host.console()[0].text, "HeaderSnd: Unsupported mode, defaulting to one-shot");
        EXPECT_FALSE(host.console()[0].error);
        // Without this the second pass would find two messages instead of one.
        host.clearConsole();
        HeaderSnd_free(&p);
    }
    EXPECT_EQ(host.liveBytes(), 0);
}

TEST(HeaderSnd, NothingToPlayYieldsZero) {
    const auto table = testTable();
    // Refused buffer, and lengths no table can have: no buffer at all.
    for (int64_t n : {int64_t{2048}, int64_t{0}, int64_t{-3}, std::numeric_limits<int64_t>::min(),
                      std::numeric_limits<int64_t>::max()}) {
        // A new host for each length keeps the refused allocations of the first case away from the
        // others, which must fail because of the length itself.
        testhost::Host host;
        if (n == 2048) host.failAllocations();
        HeaderSnd p{};
        HeaderSnd_alloc(&p, table.data(), n, "looping");
        EXPECT_EQ(p.buffer, nullptr);
        ASSERT_EQ(host.console().size(), 1u);
        EXPECT_EQ(host.console()[0].text, "HeaderSnd: out of memory!");
        EXPECT_FALSE(host.console()[0].error);
        // Even in looping mode a player without a buffer reports 1, and the calls below must all
        // cope with the null buffer.
        EXPECT_EQ(HeaderSnd_informTick(&p), 1);
        EXPECT_EQ(HeaderSnd_tick(&p), 0.0f);
        HeaderSnd_setRate(&p, 1.5f);
        HeaderSnd_setFreq(&p, 440.0f, 44100.0f);
        HeaderSnd_reset(&p);
        HeaderSnd_normalize(&p, 0.5f);
        EXPECT_EQ(HeaderSnd_tick(&p), 0.0f);
        HeaderSnd_free(&p);
        EXPECT_EQ(host.liveBytes(), 0);
        EXPECT_TRUE(host.violations().empty());
    }
    // One entry: no samples, only the guard point, which is 0.
    testhost::Host host;
    for (const char* mode : {"looping", "oneshot"}) {
        HeaderSnd p{};
        HeaderSnd_alloc(&p, table.data(), 1, mode);
        // The last entry is left out, so one entry makes 0 samples and a buffer of a single float.
        EXPECT_EQ(p.length, 0);
        ASSERT_NE(p.buffer, nullptr);
        EXPECT_EQ(p.buffer[0], 0.0f);
        EXPECT_EQ(host.liveBytes(), 4);
        HeaderSnd_setRate(&p, 1.5f);
        for (int n = 0; n < 5; n++) {
            EXPECT_EQ(HeaderSnd_informTick(&p), 1);
            EXPECT_EQ(HeaderSnd_tick(&p), 0.0f);
        }
        HeaderSnd_setFreq(&p, 440.0f, 44100.0f);
        // The rate is proportional to the length: 440 * 0 / 44100 is 0.
        EXPECT_EQ(p.rate, 0.0f);
        HeaderSnd_normalize(&p, 1.0f);
        HeaderSnd_free(&p);
        EXPECT_EQ(host.liveBytes(), 0);
    }
    EXPECT_TRUE(host.console().empty());
}

TEST(HeaderSnd, NormalizeScalesToTheGivenPeak) {
    testhost::Host host;
    const auto table = testTable();
    HeaderSnd p{};
    HeaderSnd_alloc(&p, table.data(), 2048, "oneshot");
    auto expect = loaded(table, false);
    HeaderSnd_normalize(&p, 0.3f);
    double largest = 0;
    for (size_t i = 0; i < 2047; i++) largest = std::fmax(largest, std::fabs(d(expect[i])));
    // The 0.3 is widened from float, which differs from the double 0.3. The peak is searched among
    // the 2047 samples, but the factor is applied to the guard point too.
    const double factor = d(0.3f) * (1.0 / largest);
    for (auto& v : expect) v = f(d(v) * factor);
    EXPECT_EQ(std::vector<float>(p.buffer, p.buffer + 2048), expect);
    // Again from a peak that is not 1: the factor 0.7 * (1 / 0.3) in double.
    HeaderSnd_normalize(&p, 0.7f);
    largest = 0;
    for (size_t i = 0; i < 2047; i++) largest = std::fmax(largest, std::fabs(d(expect[i])));
    const double factor2 = d(0.7f) * (1.0 / largest);
    for (auto& v : expect) v = f(d(v) * factor2);
    EXPECT_EQ(std::vector<float>(p.buffer, p.buffer + 2048), expect);
    // A peak that is not a number would poison the table: ignored.
    HeaderSnd_normalize(&p, kNaN);
    HeaderSnd_normalize(&p, kInf);
    EXPECT_EQ(std::vector<float>(p.buffer, p.buffer + 2048), expect);
    HeaderSnd_free(&p);
    // An all-zero table has no peak: unchanged, no NaN.
    const std::vector<float> zeros(8, 0.0f);
    // A freed player can be loaded again without being zeroed first.
    HeaderSnd_alloc(&p, zeros.data(), 8, "oneshot");
    HeaderSnd_normalize(&p, 1.0f);
    for (int i = 0; i < 8; i++) EXPECT_EQ(p.buffer[i], 0.0f);
    HeaderSnd_free(&p);
    EXPECT_EQ(host.liveBytes(), 0);
}

TEST(RawWvIn, ReadsLittleEndianSamplesAndIgnoresAnOddByte) {
    testhost::Host host;
    TempDir tmp;
    const auto path = tmp.write("five.raw", {0x34, 0x12, 0x00, 0x80, 0x7f});  // 4660, -32768, odd byte
    for (bool looping : {true, false}) {
        RawWvIn p{};
        RawWvIn_alloc(&p, path.c_str(), looping ? "looping" : "oneshot");
        EXPECT_EQ(p.length, 2);
        // Five bytes make two whole samples, and the guard point is added to them. Unlike
        // HeaderSnd, no sample of the source is dropped.
        EXPECT_EQ(host.liveBytes(), 3 * 4);
        ASSERT_EQ(host.console().size(), 1u);
        EXPECT_EQ(host.console()[0].text, "loaded file " + path + ", length 2 samples");
        EXPECT_FALSE(host.console()[0].error);
        host.clearConsole();
        // Normalised in float: peak 32768, its reciprocal and each product in float.
        const float r = 1.0f / 32768.0f;
        EXPECT_EQ(p.buffer[0], 4660.0f * r);
        EXPECT_EQ(p.buffer[1], -32768.0f * r);
        EXPECT_EQ(p.buffer[2], looping ? 4660.0f * r : -1.0f);
        EXPECT_EQ(p.rate, 1.0f);
        EXPECT_EQ(p.time, 0.0f);
        RawWvIn_free(&p);
        EXPECT_EQ(host.liveBytes(), 0);
    }
    EXPECT_TRUE(host.violations().empty());
}

TEST(RawWvIn, OneShotRestsOnTheLastSample) {
    testhost::Host host;
    TempDir tmp;
    const auto path = tmp.write("ramp.raw", {0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04});  // 256..1024
    RawWvIn p{};
    RawWvIn_alloc(&p, path.c_str(), "oneshot");
    ASSERT_EQ(p.length, 4);
    const float r = 1.0f / 1024.0f;
    EXPECT_EQ(RawWvIn_tick(&p), 256.0f * r);
    EXPECT_EQ(RawWvIn_tick(&p), 512.0f * r);
    EXPECT_EQ(RawWvIn_informTick(&p), 0);
    // The fourth tick reads sample 3 and moves to 4, the length, so it returns 1 with a fresh
    // output.
    EXPECT_EQ(RawWvIn_informTick(&p), 1);
    EXPECT_EQ(p.lastOutput, 1.0f);
    EXPECT_EQ(p.time, 3.0f);  // parked on the last sample
    EXPECT_EQ(RawWvIn_tick(&p), 1.0f);
    RawWvIn_reset(&p);
    RawWvIn_setRate(&p, 1.5f);
    EXPECT_EQ(p.interpolate, 1);
    // The last 1.0 is the guard point. At rate 1.5 the outputs are 0.25, 0.625 (halfway between
    // 0.5 and 0.75) and 1.0; the third step runs to 4.5, ends there and rests at 3, and the other
    // three repeat 1.0.
    Model m{{256.0f * r, 512.0f * r, 768.0f * r, 1.0f, 1.0f}, false, true};
    m.setRate(1.5f);
    for (int n = 0; n < 6; n++) {
        EXPECT_EQ(RawWvIn_informTick(&p), m.step());
        EXPECT_EQ(p.lastOutput, m.last);
        EXPECT_EQ(p.time, m.time);
    }
    RawWvIn_setFreq(&p, 10.0f, 40.0f);
    // 10 * 4 / 40 is exactly 1, so interpolation is turned off again.
    EXPECT_EQ(p.rate, 1.0f);
    EXPECT_EQ(p.interpolate, 0);
    RawWvIn_normalize(&p, 2.0f);
    EXPECT_EQ(p.buffer[0], 256.0f * r * 2.0f);
    EXPECT_EQ(p.buffer[4], 2.0f);
    RawWvIn_normalize(&p, 0.3f);  // in float: factor 0.3 * (1 / 2)
    EXPECT_EQ(p.buffer[0], (256.0f * r * 2.0f) * (0.3f * (1.0f / 2.0f)));
    RawWvIn_free(&p);
    EXPECT_EQ(host.liveBytes(), 0);
}

TEST(RawWvIn, NormalisesInSinglePrecision) {
    testhost::Host host;
    TempDir tmp;
    // Low byte first: 0x3039 is 12345, 0x0003 is 3 and 0xfffb is -5.
    const auto path = tmp.write("odd.raw", {0x39, 0x30, 0x03, 0x00, 0xfb, 0xff});  // 12345, 3, -5
    RawWvIn p{};
    RawWvIn_alloc(&p, path.c_str(), "oneshot");
    ASSERT_EQ(p.length, 3);
    const float r = 1.0f / 12345.0f;  // in double these would round differently
    EXPECT_EQ(p.buffer[0], 12345.0f * r);
    EXPECT_EQ(p.buffer[1], 3.0f * r);
    EXPECT_EQ(p.buffer[2], -5.0f * r);
    EXPECT_EQ(p.buffer[3], -5.0f * r);
    RawWvIn_free(&p);

    // Rescaled in float too: factor peak * (1 / largest).
    std::vector<unsigned char> bytes;
    for (int i = 0; i < 200; i++) {
        // Spreads the samples over -15000 to 15010. The first, -15000, is 0xc568 as 16 bits and is
        // written as 0x68, 0xc5.
        const auto v = static_cast<uint16_t>(static_cast<int16_t>((i * 7919) % 30011 - 15000));
        bytes.push_back(static_cast<unsigned char>(v & 0xff));
        bytes.push_back(static_cast<unsigned char>(v >> 8));
    }
    RawWvIn q{};
    RawWvIn_alloc(&q, tmp.write("many.raw", bytes).c_str(), "looping");
    ASSERT_EQ(q.length, 200);
    // Starts from the buffer as loaded, so only the rescaling is tested here, not the loading.
    std::vector<float> expect(q.buffer, q.buffer + 201);
    // From a largest value of 3, peak / largest would round differently.
    for (float peak : {3.0f, 0.3f, 0.7f}) {
        float largest = 0;
        for (size_t i = 0; i < 200; i++) largest = std::fmax(largest, std::fabs(expect[i]));
        const float factor = peak * (1.0f / largest);
        for (auto& v : expect) v = v * factor;
        RawWvIn_normalize(&q, peak);
        EXPECT_EQ(std::vector<float>(q.buffer, q.buffer + 201), expect) << peak;
    }
    RawWvIn_free(&q);
    EXPECT_EQ(host.liveBytes(), 0);
}

TEST(RawWvIn, MissingFileRefusedBufferAndEmptyFilesYieldZero) {
    testhost::Host host;
    TempDir tmp;
    const auto missing = (tmp.dir / "nothing-here.raw").string();
    RawWvIn p{};
    RawWvIn_alloc(&p, missing.c_str(), "looping");
    ASSERT_EQ(host.console().size(), 1u);
    EXPECT_EQ(host.console()[0].text, "RawWvIn: Couldn't find soundfile " + missing + "  !!!!!!!!");
    EXPECT_FALSE(host.console()[0].error);
    EXPECT_EQ(p.buffer, nullptr);
    // The file is looked for before any memory is requested.
    EXPECT_EQ(host.totalAllocations(), 0);
    EXPECT_EQ(RawWvIn_informTick(&p), 1);
    EXPECT_EQ(RawWvIn_tick(&p), 0.0f);
    RawWvIn_setRate(&p, 2.5f);
    RawWvIn_normalize(&p, 1.0f);
    RawWvIn_free(&p);
    host.clearConsole();

    const auto path = tmp.write("two.raw", {0x01, 0x00, 0x02, 0x00});
    host.failAllocations();
    RawWvIn q{};
    RawWvIn_alloc(&q, path.c_str(), "oneshot");
    // A refused buffer gives this one message and no line about a loaded file.
    ASSERT_EQ(host.console().size(), 1u);
    EXPECT_EQ(host.console()[0].text, "RawWvIn: out of memory!");
    EXPECT_EQ(q.buffer, nullptr);
    EXPECT_EQ(RawWvIn_tick(&q), 0.0f);
    RawWvIn_free(&q);
    host.clearConsole();
    // Allocations must succeed again from here on, because the loop below expects a buffer.
    host.failAllocations(0, 0);

    // No byte and a single byte both make 0 samples. The file loads, but the buffer holds only a
    // guard point of 0.
    for (const auto& bytes : {std::vector<unsigned char>{}, std::vector<unsigned char>{0x55}}) {
        const auto empty = tmp.write("empty.raw", bytes);
        RawWvIn e{};
        RawWvIn_alloc(&e, empty.c_str(), "looping");
        EXPECT_EQ(e.length, 0);
        ASSERT_NE(e.buffer, nullptr);
        EXPECT_EQ(e.buffer[0], 0.0f);
        ASSERT_EQ(host.console().size(), 1u);
        EXPECT_EQ(host.console()[0].text, "loaded file " + empty + ", length 0 samples");
        host.clearConsole();
        EXPECT_EQ(RawWvIn_informTick(&e), 1);
        EXPECT_EQ(RawWvIn_tick(&e), 0.0f);
        RawWvIn_free(&e);
    }
    EXPECT_EQ(host.liveBytes(), 0);
    EXPECT_TRUE(host.violations().empty());
}

TEST(RawWvIn, UnsupportedModeIsReportedAfterLoading) {
    testhost::Host host;
    TempDir tmp;
    const auto path = tmp.write("two.raw", {0x00, 0x10, 0x00, 0xf0});
    RawWvIn p{};
    RawWvIn_alloc(&p, path.c_str(), "forwards");
    EXPECT_EQ(host.consoleText(), (std::vector<std::string>{"loaded file " + path + ", length 2 samples",
                                                             "RawWvIn: Unsupported mode, defaulting to one-shot"}));
    EXPECT_EQ(p.looping, 0);
    // The samples are 4096 and -4096, so a one-shot guard point is -1 where a looping one would be
    // 1.
    EXPECT_EQ(p.buffer[2], p.buffer[1]);
    RawWvIn_free(&p);
    EXPECT_EQ(host.liveBytes(), 0);
}
