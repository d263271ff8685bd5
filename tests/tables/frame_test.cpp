// The frame every list-driven generator shares: creation, settings,
// normalisation, output, and an object whose storage was refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "tables/frame.hpp"
#include "tables/tables.hpp"

using namespace testhost;
using tables_test::values;

namespace {

// Names of the generators that take their table from a list. Each one runs through the whole
// parameterised suite below, and the all-zero test loops over them again. The tests create an
// object by name inside a Host, send it settings, trigger it with a bang or a list, then compare
// what left the outlet, or what was posted to the console, with exact expectations.
const char* const listGenerators[] = {"gen5", "gen7", "gen9", "gen10", "gen17", "gen24"};

class TableFrame : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { loadLibrary(); }
    // Objects are locals of the test bodies, so they are gone by now and the byte count must be
    // back at zero. The host is a fixture member and outlives them.
    void TearDown() override {
        EXPECT_EQ(host.liveBytes(), 0);
        EXPECT_TRUE(host.violations().empty());
    }
    Host host;
};

}  // namespace

TEST_P(TableFrame, ShapeCreditAndSizeArguments) {
    struct Case {
        std::vector<Atom> args;
        size_t entries;
    };
    // A missing or zero size means the default of 512. Otherwise the size is truncated and held
    // within 0 to 32768, so 10.9 gives 10 entries. 0.5 is not zero, so it misses the default and
    // truncates to an empty table, as NaN does.
    const Case cases[] = {{{}, 512},
                          {{0.0f}, 512},
                          {{10.9f}, 10},
                          {{40000.0f}, 32768},
                          {{0.5f}, 0},
                          {{-3.0f}, 0},
                          {{std::numeric_limits<float>::infinity()}, 32768},
                          {{std::nanf("")}, 0}};
    for (auto& c : cases) {
        host.clearConsole();
        Object o(GetParam(), c.args);
        ASSERT_TRUE(o.valid());
        EXPECT_EQ(o.inlets(), 1);
        EXPECT_EQ(o.outlets(), 1);
        ASSERT_EQ(host.console().size(), 1u);
        // rfind with start position 0 can match only at the beginning, so this is a starts-with
        // test: the one line posted at creation must open with the class name.
        EXPECT_EQ(host.console()[0].text.rfind(std::string(GetParam()) + ": ", 0), 0u) << host.console()[0].text;
        o.send("rescale", {0.0f});
        o.bang();
        EXPECT_EQ(values(o), std::vector<float>(c.entries, 0.0f));
    }
}

TEST_P(TableFrame, OffsetPlacesTheBlock) {
    struct Case {
        std::vector<Atom> args;
        std::vector<Message> setup;
        float first, last;
    };
    // The truncated offset counts whole tables: position = i + size * offset. With the default
    // size, -2.5 becomes -2 and the block runs from -1024 to -513. At 8 * 2^31 = 2^34 neighbouring
    // floats are 2048 apart, so the first and the last position round to the same number.
    const Case cases[] = {
        {{512.0f, 2.0f}, {}, 1024, 1535},
        {{}, {{"offset", {-1.0f}}}, -512, -1},
        {{}, {{"offset", {-2.5f}}}, -1024, -513},
        {{8.0f}, {{"offset", {2147483648.0f}}}, 8.0f * 2147483648.0f, 8.0f * 2147483648.0f + 8},
        // the position is exact before it is rounded, however large the offset:
        // 8 × (2^63 - 1) + i rounds to 2^66
        {{8.0f}, {{"offset", {1e30f}}}, std::ldexp(1.0f, 66), std::ldexp(1.0f, 66)},
        {{8.0f}, {{"offset", {-1e30f}}}, -std::ldexp(1.0f, 66), -std::ldexp(1.0f, 66)},
    };
    for (auto& c : cases) {
        Object o(GetParam(), c.args);
        for (auto& m : c.setup) o.send(m.selector, m.args);
        o.send("rescale", {0.0f});
        o.bang();
        auto s = tables_test::take(o);
        // front() and back() on an empty vector are undefined, so the test must stop here if
        // nothing came out.
        ASSERT_FALSE(s.positions.empty());
        EXPECT_EQ(s.positions.front(), c.first);
        EXPECT_EQ(s.positions.back(), static_cast<float>(c.last));
    }
}

TEST_P(TableFrame, SizeAndRescaleSettings) {
    Object o(GetParam());
    o.send("rescale", {0.0f});
    o.send("size", {1e9f});
    o.bang();
    EXPECT_EQ(values(o).size(), 32768u);
    // As a message, size 0 really means no entries and a bang then sends nothing. This differs
    // from the creation argument, where 0 selects 512.
    for (float s : {0.0f, -5.0f, -std::numeric_limits<float>::infinity()}) {
        o.send("size", {s});
        o.bang();
        EXPECT_TRUE(o.take(0).empty()) << s;
    }
    o.send("size", {10.9f});
    o.bang();
    EXPECT_EQ(values(o).size(), 10u);
    EXPECT_TRUE(host.console().size() == 1);  // settings post nothing
}

TEST_P(TableFrame, RefusedStorage) {
    // Set before the object exists, so that its own table storage is what gets refused.
    host.failAllocations(0, -1);
    {
        Object o(GetParam());
        ASSERT_TRUE(o.valid());
        EXPECT_EQ(o.outlets(), 0);
        ASSERT_EQ(host.console().size(), 1u);
        EXPECT_EQ(host.console()[0].text, "memory allocation error");
        EXPECT_TRUE(host.console()[0].error);
        // The object was still created, only without an outlet, so messages can reach it. They
        // must be harmless and add nothing to the single error line.
        o.bang();
        o.list({1.0f, 2.0f, 3.0f});
        o.send("size", {100.0f});
        o.bang();
    }
    EXPECT_EQ(host.console().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Tables, TableFrame, ::testing::ValuesIn(listGenerators));

// Normalisation, the slot store and the rescale flag, on gen7 whose lines
// make exact tables.
TEST(TableNormalise, LargestMagnitudeBecomesOneAndSignsStay) {
    loadLibrary();
    Host host;
    {
        Object o("gen7", {4.0f});
        // gen7 reads value, length, value, length, value: from -2 to 1 in three steps, then one
        // step at 1. The largest magnitude is 2, so dividing by it gives -1, -0.5, 0, 0.5.
        // Rescaling is on without being asked for.
        o.list({-2.0f, 3.0f, 1.0f, 1.0f, 1.0f});  // -2, -1, 0, 1
        EXPECT_EQ(values(o), (std::vector<float>{-1.0f, -0.5f, 0.0f, 0.5f}));
    }
    EXPECT_EQ(host.liveBytes(), 0);
}

TEST(TableNormalise, RescaleFlagTruncatesItsClampedArgument) {
    loadLibrary();
    Host host;
    Object o("gen7", {4.0f});
    const std::vector<float> raw{-2.0f, -1.0f, 0.0f, 1.0f};
    const std::vector<float> scaled{-1.0f, -0.5f, 0.0f, 0.5f};
    struct Case {
        float arg;
        bool on;
    };
    // The argument is truncated, so 0.5 and 0.999 turn the flag off, while every value here from 1
    // up turns it on. Negative values and NaN count as off.
    const Case cases[] = {{0.5f, false},  {1.0f, true},  {7.0f, true},           {0.0f, false},
                          {-1.0f, false}, {1e30f, true}, {std::nanf(""), false}, {0.999f, false}};
    for (auto& c : cases) {
        o.send("rescale", {c.arg});
        // The list is sent again for every case because it is what computes and outputs the table
        // under the new flag.
        o.list({-2.0f, 3.0f, 1.0f, 1.0f, 1.0f});
        EXPECT_EQ(values(o), c.on ? scaled : raw) << c.arg;
    }
}

// All zeros have no largest magnitude to divide by: they stay zeros (a new
// object's first bang, gen9 without a complete triplet, gen17 without weights).
TEST(TableNormalise, AllZeroTableStaysZero) {
    loadLibrary();
    Host host;
    for (const char* name : listGenerators) {
        Object o(name, {16.0f});
        o.bang();
        EXPECT_EQ(values(o), std::vector<float>(16, 0.0f)) << name;
    }
    Object g9("gen9", {16.0f});
    g9.list({1.0f, 1.0f});
    EXPECT_EQ(values(g9), std::vector<float>(16, 0.0f));
}

TEST(TableList, SymbolsKeepTheirSlotAndOnlySixtyFourCount) {
    loadLibrary();
    Host host;
    Object o("gen17", {8.0f});
    o.send("rescale", {0.0f});
    std::vector<Atom> weights;
    // Weights fall from 1 to 1/64, all of them non-zero, so that zeroing or replacing a single
    // slot can show up in the sum.
    for (int k = 0; k < 64; k++) weights.push_back(1.0f / static_cast<float>(k + 1));
    o.list(weights);
    const auto full = values(o);
    auto longer = weights;
    // These are far larger than any real weight, so counting even one of them would visibly change
    // the table.
    for (int k = 0; k < 10; k++) longer.push_back(100.0f);
    o.list(longer);
    EXPECT_EQ(values(o), full) << "elements past the 64th are ignored";
    auto lastChanged = weights;
    lastChanged[63] = 0.5f;
    o.list(lastChanged);
    EXPECT_NE(values(o), full) << "the 64th counts";
    auto withZero = weights;
    withZero[3] = 0.0f;
    o.list(withZero);
    const auto fourthZero = values(o);
    // Without this difference the symbol checks below could pass whatever the slot held.
    ASSERT_NE(fourthZero, full);
    auto withSymbol = weights;
    withSymbol[3] = std::string("x");
    o.list(withSymbol);
    EXPECT_EQ(values(o), fourthZero) << "a symbol leaves its slot as the last list set it";
    // The opposite case: slot 3 holds 0.25 again, so the symbol must now give the full table.
    // Together the two checks rule out a symbol being read as zero.
    o.list(weights);
    // Discards the table from the restoring list, so that the comparison sees only the one
    // computed with the symbol.
    o.take(0);
    o.list(withSymbol);
    EXPECT_EQ(values(o), full);
}

// Output positions i + size * offset, past 64 bits, rounded once to float in
// 64-bit integer steps alone (no 128-bit integers on 32-bit processors).
TEST(TablePositions, RoundedOnceFromTheExactSum) {
    using quavelet::tables::positionOf;
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max(), least = std::numeric_limits<std::int64_t>::min();
    // Floats near 2^63 are 2^40 apart, so the tie case and the case one above it must round
    // differently. Going through double would fail: its spacing there is 2048, the extra 1 would
    // vanish and the sum would look like a tie again.
    const std::int64_t tie = (std::int64_t{1} << 62) + (std::int64_t{1} << 38);  // 2 * tie = 2^63 + 2^39: halfway
    const struct {
        std::int64_t i, size, offset;
        float want;
    } cases[] = {
        {3, 8, -1, -5.0f},
        {0, 2, tie, std::ldexp(1.0f, 63)},                             // a tie goes to the even neighbour
        {1, 2, tie, std::ldexp(1.0f, 63) + std::ldexp(1.0f, 40)},     // one past it rounds up
        {0, 32768, most, std::ldexp(1.0f, 78)},                        // 2^78 - 2^15
        {5, 32768, least, -std::ldexp(1.0f, 78)},                      // -2^78 + 5
        {7, 16, std::int64_t{1} << 40, std::ldexp(1.0f, 44)},          // 2^44 + 7
        {0, 1, (std::int64_t{1} << 24) + 1, 16777216.0f},              // below 2^31 as well
    };
    // The last case checks a small tie: 2^24 + 1 lies midway between 16777216 and 16777218 and
    // goes to the first, whose significand is even.
    for (auto& c : cases) EXPECT_EQ(positionOf(c.i, c.size, c.offset), c.want) << c.i << " " << c.size << " " << c.offset;
}
