// gen25 (windows) and gen20 (random tables, set up by hand as the loader
// leaves it out).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "tables/tables.hpp"

// Tests a window generator and a random-table generator by recomputing their tables here and
// comparing them, for the most part bit for bit. The helpers therefore repeat the order of
// operations and the roundings between double and single precision. A test creates an object,
// drives it with floats, settings or bangs, then reads the table from outlet 0 and the messages
// from the console. Reading the console through the fixture also empties it, so a test drains old
// messages before it expects new ones. Random tables can be replayed because the generator is
// seeded from the logical time that the test sets.
extern "C" void gen20_setup();

using namespace testhost;
using tables_test::values;

namespace {

class TableModes : public ::testing::Test {
protected:
    void SetUp() override {
        loadLibrary();
        loadSetup("gen20", gen20_setup);
    }
    // Objects are locals of the test bodies, so they are already destroyed here and whatever is
    // still allocated counts as a leak.
    void TearDown() override {
        EXPECT_EQ(host.liveBytes(), 0);
        EXPECT_TRUE(host.violations().empty());
    }
    std::vector<std::string> lines() {
        auto t = host.consoleText();
        host.clearConsole();
        return t;
    }
    Host host;
};

std::vector<float> window(int n, double base, double depth) {
    std::vector<float> t(n);
    for (int i = 0; i < n; i++)
        t[i] = static_cast<float>(base - depth * std::cos(static_cast<double>(static_cast<float>(i)) *
                                                          6.283185307179586 / static_cast<double>(n)));
    return t;
}

// The random tables' own generator, seeded as they seed it.
struct Lcg {
    std::uint64_t s;
    float unit() {
        // Unsigned arithmetic wraps at 64 bits. Bits 16 to 30 become the result, so it runs from 0
        // to 32767/32768 and never reaches 1.
        s = s * 1103515245u + 12345u;
        return static_cast<float>((s >> 16) & 32767) / 32768.0f;
    }
};

// Maps 0..1 onto -1..+1, for example 0.75 to 0.5.
float toRange(float e) { return static_cast<float>(static_cast<double>(e) * 2 + -1); }

}  // namespace

TEST_F(TableModes, Gen25HannByDefault) {
    Object o("gen25");
    EXPECT_EQ(o.inlets(), 1);
    EXPECT_EQ(o.outlets(), 1);
    EXPECT_EQ(lines().size(), 1u);  // the credit
    o.bang();
    const auto t = values(o);
    EXPECT_EQ(t, window(512, 0.5, 0.5));
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[256], 1);
    // Mirrored entries take the cosine at different angles, so they may differ by a rounding.
    for (int k = 1; k < 256; k++) EXPECT_NEAR(t[256 - k], t[256 + k], 1e-7) << k;
}

TEST_F(TableModes, Gen25ModeNumbers) {
    Object o("gen25");
    lines();
    o.sendFloat(2);
    EXPECT_EQ(lines(), std::vector<std::string>{"window type set to 2"});
    const auto hamming = values(o);
    EXPECT_EQ(hamming, window(512, 0.54, 0.46));
    EXPECT_EQ(hamming[0], 0.08f);
    // The fraction is dropped: 1.5 selects mode 1.
    o.sendFloat(1.5f);
    EXPECT_EQ(lines(), std::vector<std::string>{"window type set to 1"});
    EXPECT_EQ(values(o), window(512, 0.5, 0.5));
    struct Case {
        float f;
        std::string error;
        std::vector<float> next;  // what a bang then computes
    };
    // Order matters, since each case starts from the mode the one before left. A number above the
    // range falls back to mode 2, one below it or NaN to mode 1: 3 arrives in mode 1 yet leaves
    // Hamming behind.
    const Case cases[] = {
        {3, "don't know about mode 3", hamming},
        {0.5f, "don't know about mode 0.5", window(512, 0.5, 0.5)},
        {std::numeric_limits<float>::infinity(), "don't know about mode inf", hamming},
        {-1e30f, "don't know about mode -1e+30", window(512, 0.5, 0.5)},
        {std::nanf(""), "don't know about mode nan", window(512, 0.5, 0.5)},
    };
    for (auto& c : cases) {
        o.sendFloat(c.f);
        EXPECT_TRUE(o.take(0).empty()) << c.f;
        // Must precede lines(), which clears the console and returns the text without the error
        // flag.
        ASSERT_EQ(host.console().size(), 1u);
        EXPECT_TRUE(host.console()[0].error);
        EXPECT_EQ(lines(), std::vector<std::string>{c.error});
        o.bang();
        EXPECT_EQ(values(o), c.next) << c.f;
    }
}

TEST_F(TableModes, Gen25OddSizesAreRaisedToOne) {
    Object o("gen25", {5.0f});
    o.bang();
    const auto t = values(o);
    const auto raw = window(5, 0.5, 0.5);
    // Five positions straddle the peak: entries 2 and 3 are both about 0.905, so dividing by the
    // largest value lifts both to 1.
    ASSERT_LT(raw[2], 1);
    EXPECT_EQ(t, tables_test::normalised(raw));
    EXPECT_EQ(t[2], 1);
    EXPECT_EQ(t[3], 1);
    // one entry: the Hann window is 0 there and stays 0 rather than 0/0
    Object one("gen25", {1.0f});
    one.bang();
    EXPECT_EQ(values(one), std::vector<float>{0});
}

TEST_F(TableModes, SizeAndOffsetSettings) {
    for (const char* name : {"gen25", "gen20"}) {
        Object o(name);
        o.send("size", {10.9f});
        o.send("offset", {-2.5f});
        o.bang();
        // The plain take() is used because values() insists on positions that start at 0.
        auto s = tables_test::take(o);
        ASSERT_EQ(s.positions.size(), 10u) << name;
        // Both settings lose their fractions, and the offset counts whole tables: -2 × 10 = -20,
        // running up to -11. Below, 4 entries at offset -2 start at -8.
        EXPECT_EQ(s.positions.front(), -20);
        EXPECT_EQ(s.positions.back(), -11);
        o.send("size", {0.0f});
        o.bang();
        EXPECT_TRUE(o.take(0).empty());
        o.send("size", {1e9f});
        o.bang();
        // A huge size is capped at 32768 entries.
        EXPECT_EQ(tables_test::take(o).values.size(), 32768u);
        // the same settings as creation arguments
        Object made(name, {4.9f, -2.5f});
        made.bang();
        s = tables_test::take(made);
        EXPECT_EQ(s.positions, (std::vector<float>{-8, -7, -6, -5})) << name;
    }
}

TEST_F(TableModes, RefusedStorage) {
    host.failAllocations(0, -1);
    for (const char* name : {"gen25", "gen20"}) {
        Object o(name);
        EXPECT_EQ(o.outlets(), 0);
        EXPECT_EQ(lines(), std::vector<std::string>{"memory allocation error"});
        o.bang();
        o.sendFloat(2);
        // The single line comes from the float; the bang before it prints nothing.
        EXPECT_EQ(lines(),
                  std::vector<std::string>{name == std::string("gen25") ? "window type set to 2" : "mode set to 2"});
    }
}

TEST_F(TableModes, Gen20UniformIsItsGeneratorSeededByLogicalTime) {
    Object o("gen20", {64.0f});
    host.setLogicalTime(123456.75);
    o.bang();
    const auto t = values(o);
    // The seed is the logical time without its fraction, taken afresh for each table, so a second
    // bang repeats the first.
    Lcg r{123456};
    for (int i = 0; i < 64; i++) EXPECT_EQ(t[i], toRange(r.unit())) << i;
    o.bang();
    EXPECT_EQ(values(o), t) << "same moment, same table";
    host.setLogicalTime(123457);
    o.bang();
    EXPECT_NE(values(o), t);
}

TEST_F(TableModes, Gen20TwoDrawModes) {
    Object o("gen20", {64.0f});
    lines();
    host.setLogicalTime(99);
    struct Case {
        float mode;
        float (*pick)(float u1, float u2);
    };
    // The modes take the lower, the higher and the mean of two draws; 2.7 counts as 2.
    const Case cases[] = {
        {1, [](float u1, float u2) { return u2 < u1 ? u2 : u1; }},
        {2.7f, [](float u1, float u2) { return u2 > u1 ? u2 : u1; }},
        {3, [](float u1, float u2) { return (u2 + u1) * 0.5f; }},
    };
    for (auto& c : cases) {
        o.sendFloat(c.mode);
        EXPECT_EQ(lines(), std::vector<std::string>{"mode set to " + std::to_string(static_cast<int>(c.mode))});
        const auto t = values(o);
        Lcg r{99};
        for (int i = 0; i < 64; i++) {
            // Entry i uses up draws 2i and 2i + 1, whichever of them is picked.
            const float u1 = r.unit();
            const float u2 = r.unit();
            EXPECT_EQ(t[i], toRange(c.pick(u1, u2))) << c.mode << " " << i;
        }
    }
}

TEST_F(TableModes, Gen20RejectionModes) {
    Object o("gen20", {32768.0f});
    host.setLogicalTime(1e6);
    // gaussian, by twelve draws per candidate
    o.sendFloat(4);
    lines();
    const auto gauss = values(o);
    Lcg r{1000000};
    for (int i = 0; i < 64; i++) {
        float v;
        // A rejected candidate costs twelve further draws, so later entries depend on each earlier
        // rejection. A sum of 196608 gives 6 - 6 = 0 and v = 0.5, the centre; v can range from
        // about -0.5 to 1.5 before the test.
        do {
            int sum = 0;
            for (int k = 0; k < 12; k++) {
                r.s = r.s * 1103515245u + 12345u;
                sum += static_cast<int>((r.s >> 16) & 32767);
            }
            v = (static_cast<float>(sum) / 32768.0f + -6.0f) * 0.166666f + 0.5f;
        } while (!(v >= 0 && v <= 1));
        // Stops at the first mismatch, as the replay would be out of step from there on.
        ASSERT_EQ(gauss[i], toRange(v)) << i;
    }
    // Cauchy, replayed over the whole table: the angle rounded to single,
    // the tangent scaled by the single constant in double, then rounded; a
    // draw of exactly a half is drawn again. The second time's draws hold a
    // quarter (kept) and a half early on.
    std::vector<float> cauchy;
    for (std::uint64_t time : {1000000u, 1021248u}) {
        host.setLogicalTime(static_cast<double>(time));
        o.sendFloat(5);
        cauchy = values(o);
        r = Lcg{time};
        int mismatches = 0;
        for (float got : cauchy) {
            float v;
            do {
                // A half would put the angle next to the tangent's pole. A quarter gives a tangent
                // of about 1, so v is about 0.5063 and the entry about 0.0126.
                float u = r.unit();
                while (u == 0.5f) u = r.unit();
                const auto a = static_cast<float>(static_cast<double>(u) * 3.141592654);
                v = static_cast<float>(std::tan(static_cast<double>(a)) * static_cast<double>(0.00628338f) + 0.5);
            } while (!(v >= 0 && v <= 1));
            mismatches += got != toRange(v);
        }
        EXPECT_EQ(mismatches, 0) << time;
    }
    // shape: both centre on 0; the Cauchy peak is far narrower, with tails
    // reaching many times its width
    auto share = [](const std::vector<float>& t, float within) {
        int n = 0;
        for (float v : t) n += std::fabs(v) < within;
        return static_cast<double>(n) / static_cast<double>(t.size());
    };
    // Takes a copy, because it overwrites the values with their magnitudes and reorders them to
    // find the median.
    auto beyondTenMedians = [](std::vector<float> t) {
        for (float& v : t) v = std::fabs(v);
        std::nth_element(t.begin(), t.begin() + t.size() / 2, t.end());
        const float m = t[t.size() / 2];
        int n = 0;
        for (float v : t) n += v > 10 * m;
        return static_cast<double>(n) / static_cast<double>(t.size());
    };
    double meanG = 0, meanC = 0;
    for (float v : gauss) meanG += v;
    for (float v : cauchy) meanC += v;
    EXPECT_NEAR(meanG / 32768, 0, 0.01);
    EXPECT_NEAR(meanC / 32768, 0, 0.05);
    EXPECT_GT(share(cauchy, 0.05f), 2 * share(gauss, 0.05f));
    EXPECT_GT(beyondTenMedians(cauchy), 0.03);
    // The Gaussian median magnitude is roughly 0.22, so ten medians lie beyond the table's limit
    // of 1.
    EXPECT_EQ(beyondTenMedians(gauss), 0);
}

TEST_F(TableModes, Gen20EveryModeStaysWithinPlusMinusOne) {
    Object o("gen20", {4096.0f});
    host.setLogicalTime(7);
    for (float mode : {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f}) {
        o.sendFloat(mode);
        for (float v : values(o)) {
            ASSERT_GE(v, -1) << mode;
            ASSERT_LE(v, 1) << mode;
        }
    }
}

TEST_F(TableModes, Gen20UnknownModesResetToZero) {
    Object o("gen20", {16.0f});
    host.setLogicalTime(5);
    // Starting from mode 3 shows that an unknown number really selects mode 0 and does not keep
    // the old mode; the loop returns to 3 for the same reason.
    o.sendFloat(3);
    o.take(0);
    lines();
    // 5.5 is refused, not cut to 5: the range is checked before the fraction is dropped.
    for (float f : {6.0f, -1.0f, std::nanf(""), 5.5f}) {
        o.sendFloat(f);
        EXPECT_TRUE(o.take(0).empty()) << f;
        ASSERT_EQ(host.console().size(), 1u);
        EXPECT_TRUE(host.console()[0].error);
        lines();
        o.bang();
        Lcg r{5};
        const auto t = values(o);
        for (int i = 0; i < 16; i++) EXPECT_EQ(t[i], toRange(r.unit())) << f;
        o.sendFloat(3);
        // Discards the table that the mode change sent, or the next pass would find it where it
        // expects nothing.
        o.take(0);
        lines();
    }
    o.sendFloat(5.9f);  // above 5: unknown
    EXPECT_EQ(lines(), std::vector<std::string>{"don't know about mode 5.9"});
}
