// gen5, gen7 and gen24: segment tables, left-over slots, positions the
// segments do not reach, and segment lengths that must not stall the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "tables/tables.hpp"

using namespace testhost;
using tables_test::atoms;
using tables_test::normalised;
using tables_test::values;

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();

class TableSegments : public ::testing::Test {
protected:
    void SetUp() override { loadLibrary(); }
    void TearDown() override {
        EXPECT_EQ(host.liveBytes(), 0);
        EXPECT_TRUE(host.violations().empty());
    }
    // A table computed from `lists` in turn (the last one's output returned).
    std::vector<float> table(const char* name, float size, std::vector<std::vector<float>> lists, bool rescale) {
        Object o(name, {size});
        o.send("rescale", {rescale ? 1.0f : 0.0f});
        std::vector<float> t;
        for (auto& l : lists) {
            o.list(atoms(l));
            t = values(o);
        }
        return t;
    }
    Host host;
};

// Straight line from a towards b over `span` positions, as a segment draws it.
std::vector<float> line(float a, float b, int count, float span) {
    std::vector<float> v;
    for (int k = 0; k < count; k++) v.push_back((static_cast<float>(k) * (b - a)) / span + a);
    return v;
}

std::vector<float> cat(std::vector<float> a, const std::vector<float>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST_F(TableSegments, Gen7TriangleIsExact) {
    auto t = table("gen7", 512, {{0, 256, 1, 256, 0}}, false);
    ASSERT_EQ(t.size(), 512u);
    for (int k = 0; k < 256; k++) {
        EXPECT_EQ(t[k], static_cast<float>(k) / 256) << k;
        EXPECT_EQ(t[256 + k], 1 - static_cast<float>(k) / 256) << k;
    }
}

TEST_F(TableSegments, Gen7CoversOnlyItsSegments) {
    // positions past the last segment keep what an earlier list left
    EXPECT_EQ(table("gen7", 20, {{0, 10, 1}}, false), cat(line(0, 1, 10, 10), std::vector<float>(10, 0)));
    EXPECT_EQ(table("gen7", 20, {{5, 20, 5}, {0, 10, 1}}, false), cat(line(0, 1, 10, 10), std::vector<float>(10, 5)));
    EXPECT_EQ(table("gen7", 20, {{0, 10, 1}}, true), normalised(cat(line(0, 1, 10, 10), std::vector<float>(10, 0))));
    // a lone value fills nothing; the old table goes out again
    EXPECT_EQ(table("gen7", 4, {{0, 4, 8}, {1}}, false), line(0, 8, 4, 4));
}

TEST_F(TableSegments, Gen7EvenListReachesForALeftOverSlot) {
    EXPECT_EQ(table("gen7", 20, {{0, 10, 1, 10}}, false), cat(line(0, 1, 10, 10), line(1, 0, 10, 10)));
    EXPECT_EQ(table("gen7", 20, {{0, 1, 0, 1, 7}, {0, 10, 1, 10}}, false), cat(line(0, 1, 10, 10), line(1, 7, 10, 10)));
}

TEST_F(TableSegments, Gen7FractionsAndBackwardLengths) {
    // 2.5 + 2.5: ends at 3.5 - 1 → 2 (2 positions), then 3 + 2.5 - 1 → 4 (2 positions)
    EXPECT_EQ(table("gen7", 4, {{0, 2.5f, 1, 2.5f, 2}}, false), cat(line(0, 1, 2, 2), line(1, 2, 2, 2)));
    // a negative length covers nothing and moves the next start back, here
    // to position 0, which is not stored
    EXPECT_EQ(table("gen7", 4, {{9, -1, 0, 4, 4}}, false), (std::vector<float>{1, 2, 3, 0}));
}

TEST_F(TableSegments, Gen5GrowsGeometrically) {
    auto t = table("gen5", 512, {{1, 512, 0.001f}}, true);
    const auto m = static_cast<float>(std::pow(static_cast<double>(0.001f), 1.0 / 512));
    ASSERT_EQ(t.size(), 512u);
    float e = 1;
    for (int q = 0; q < 512; q++) {
        EXPECT_EQ(t[q], e) << q;
        e = e * m;
    }
    EXPECT_GT(t[511], 0.001f);
    // the multiplier's root is taken in double: in single precision these
    // two would come out a bit apart
    for (const auto& [n, end] : {std::pair{7.0f, 0.5f}, std::pair{3.0f, 0.001f}}) {
        const auto r = table("gen5", n, {{1, n, end}}, false);
        const auto k = static_cast<float>(std::pow(static_cast<double>(end), 1.0 / static_cast<double>(n)));
        ASSERT_EQ(r.size(), static_cast<size_t>(n));
        EXPECT_EQ(r[1], k) << n;
        EXPECT_EQ(r.back(), r[r.size() - 2] * k) << n;
    }
}

TEST_F(TableSegments, Gen5DropsFractionsPerSegmentButNotInTheMultiplier) {
    auto t = table("gen5", 24, {{1, 10.5f, 2, 10.5f, 4}}, false);
    const auto m = static_cast<float>(std::pow(2.0, 1.0 / static_cast<double>(10.5f)));
    std::vector<float> expect;
    for (float start : {1.0f, 2.0f}) {
        float e = start;
        for (int q = 0; q < 10; q++, e = e * m) expect.push_back(e);
    }
    for (int q = 20; q < 24; q++) expect.push_back(0);
    EXPECT_EQ(t, expect);
    // a start value lands even beyond the size, and shows once the size grows
    Object o("gen5", {4.0f});
    o.send("rescale", {0.0f});
    o.list({1.0f, 6.0f, 5.0f, 2.0f, 1.0f});
    o.take(0);
    o.send("size", {8.0f});
    o.list({1.0f, 2.0f, 1.0f});  // rewrites entries 0 and 1 only
    const auto m5 = static_cast<float>(std::pow(5.0, 1.0 / 6));
    EXPECT_EQ(values(o), (std::vector<float>{1, 1, m5 * m5, m5 * m5 * m5, 0, 0, 5, 0}));
}

TEST_F(TableSegments, Gen5ZeroAndSignChangesFollowIeee) {
    auto zeroStart = table("gen5", 4, {{0, 4, 1}}, false);
    EXPECT_EQ(zeroStart[0], 0);
    for (int q = 1; q < 4; q++) EXPECT_TRUE(std::isnan(zeroStart[q])) << q;  // 0 × inf
    auto signChange = table("gen5", 4, {{1, 4, -1}}, false);
    EXPECT_EQ(signChange[0], 1);
    for (int q = 1; q < 4; q++) EXPECT_TRUE(std::isnan(signChange[q])) << q;  // a root of a negative ratio
    auto toInfinity = table("gen5", 3, {{1, 2, inf}}, false);
    EXPECT_EQ(toInfinity, (std::vector<float>{1, inf, 0}));
}

TEST_F(TableSegments, Gen24ScalesTheLastPointPastTheEnd) {
    EXPECT_EQ(table("gen24", 4, {{0, 0, 1, 1}}, false), line(0, 1, 4, 5));
    EXPECT_EQ(table("gen24", 4, {{0, 0, 1, 1}}, true), normalised(line(0, 1, 4, 5)));
    auto t = table("gen24", 4, {{0, 0, 1, 1}}, true);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[3], 1);
    // x values 0..2: the midpoint lands at position 5, the end at 9
    EXPECT_EQ(table("gen24", 8, {{0, 0, 1, 4, 2, 0}}, false), cat(line(0, 4, 5, 5), line(4, 0, 3, 4)));
    // the first x is ignored: the line still starts at position 1
    EXPECT_EQ(table("gen24", 4, {{3, 0, 1, 1}}, false), line(0, 1, 4, 5));
}

// All 64 numbers a list holds: 32 points at x = 0..31 over 62 positions
// (scale 2), the last segment drawn too.
TEST_F(TableSegments, Gen24DrawsTheLastOfSixtyFourNumbers) {
    std::vector<float> list, expect;
    for (int k = 0; k < 32; k++) {
        list.push_back(static_cast<float>(k));
        list.push_back(static_cast<float>(k % 5) - 2.5f);
    }
    for (int k = 0; k < 31; k++) {
        const float a = list[2 * k + 1], b = list[2 * k + 3];
        expect = cat(expect, k == 0 ? line(a, b, 3, 3) : line(a, b, k == 30 ? 1 : 2, 2));
    }
    EXPECT_EQ(table("gen24", 62, {list}, false), expect);
}

// A segment's end is (start + length) - 1 in single precision, rounded in
// that order: past 2^24 the other order ends a segment one position off.
// Here the first segment runs far out, the second comes back to end at 7,
// and the third covers positions 8..17.
TEST_F(TableSegments, Gen7EndsRoundAsStartPlusLengthThenMinusOne) {
    auto expect = line(0, 1, 20, 33554436.0f);
    const auto third = line(2, 3, 10, 10);
    std::copy(third.begin(), third.end(), expect.begin() + 7);
    EXPECT_EQ(table("gen7", 20, {{0, 33554436.0f, 1, -33554428.0f, 2, 10, 3}}, false), expect);
}

// Lengths and x values that would run a segment loop for ever, or far past
// the table: the segment draws no further than the table, an undefined end
// draws nothing, and the call returns at once.
TEST_F(TableSegments, HostileLengthsCostNoMoreThanTheTable) {
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        std::vector<float> list;
        std::vector<float> expect;  // from a table of 7s
    };
    auto sevensFirst = [](const char* name) {
        return std::string(name) == "gen24" ? std::vector<float>{0, 7, 4, 7} : std::vector<float>{7, 4, 7};
    };
    const std::vector<float> sevens(4, 7.0f);
    const float big = 9.223372e18f;  // where a huge end saturates
    const Case cases[] = {
        {"gen7", {0, inf, 1}, sevens},
        {"gen7", {0, -inf, 1}, sevens},
        {"gen7", {0, nan, 1}, sevens},
        {"gen7", {0, 1e30f, 1}, line(0, 1, 4, big)},
        {"gen7", {0, 2147483648.0f, 1}, line(0, 1, 4, 2147483648.0f)},
        {"gen7", {0, inf, 1, 2, 3}, sevens},  // what follows an undefined end starts beyond the table
        {"gen5", {1, inf, 2}, sevens},
        {"gen5", {1, nan, 2}, sevens},
        {"gen5", {1, 0, 2}, sevens},
        {"gen5", {1, 1e30f, 2}, {1, 1, 1, 1}},
        {"gen5", {1, 2147483648.0f, 2}, {1, 1, 1, 1}},
        {"gen5", {1, -1e30f, 2, 2, 3}, {1, 7, 7, 7}},  // the end lies far before the table
        {"gen5", {1, 1e30f, 2, 2, 3}, {1, 1, 1, 1}},   // ... or far beyond it
        {"gen24", {0, 0, 0, 1}, sevens},               // a last x of 0: infinite scale
        {"gen24", {0, 0, inf, 1}, {1, 7, 7, 7}},       // scale 0: the next point restarts at position 1
        {"gen24", {0, 0, nan, 1}, sevens},
        {"gen24", {0, 0, 1e-45f, 1}, sevens},  // x × scale overflows
        {"gen24", {0, 0, 1e30f, 1, 1, 2}, line(0, 1, 4, big)},
    };
    for (auto& c : cases) {
        auto t = table(c.name, 4, {sevensFirst(c.name), c.list}, false);
        const bool same = t == c.expect;
        EXPECT_TRUE(same) << c.name << " " << ::testing::PrintToString(c.list) << " gives "
                          << ::testing::PrintToString(t);
    }
}
