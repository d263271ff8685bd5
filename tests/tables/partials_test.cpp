// gen9, gen10 and gen17: sums of partials, harmonics and Chebyshev
// polynomials, each table cleared before it is summed.
#include <gtest/gtest.h>

#include <cmath>

#include "tables/tables.hpp"

using namespace testhost;
using tables_test::atoms;
using tables_test::normalised;
using tables_test::values;

namespace {

class TablePartials : public ::testing::Test {
protected:
    void SetUp() override { loadLibrary(); }
    void TearDown() override {
        EXPECT_EQ(host.liveBytes(), 0);
        EXPECT_TRUE(host.violations().empty());
    }
    std::vector<float> table(const char* name, float size, const std::vector<float>& list, bool rescale = true) {
        Object o(name, {size});
        o.send("rescale", {rescale ? 1.0f : 0.0f});
        o.list(atoms(list));
        return values(o);
    }
    Host host;
};

// Harmonics summed highest first, each with a whole-number period.
std::vector<float> harmonics(int n, const std::vector<float>& amps) {
    std::vector<float> t(n, 0.0f);
    for (int k = static_cast<int>(amps.size()) - 1; k >= 0; k--) {
        if (amps[k] == 0 || n / (k + 1) == 0) continue;
        const double P = n / (k + 1);
        for (int i = 0; i < n; i++)
            t[i] = static_cast<float>(static_cast<double>(t[i]) +
                                      static_cast<double>(amps[k]) *
                                          std::sin(static_cast<double>(static_cast<float>(i)) * 6.2831853 / P));
    }
    return t;
}

}  // namespace

TEST_F(TablePartials, Gen10SumsHarmonicsOfWholePeriods) {
    const auto sine = table("gen10", 512, {1});
    EXPECT_EQ(sine, normalised(harmonics(512, {1})));
    EXPECT_EQ(sine[0], 0);
    EXPECT_EQ(sine[128], 1);
    // harmonic 3 has period 170 in 512 positions
    EXPECT_EQ(table("gen10", 512, {1, 0, 0.5f}, false), harmonics(512, {1, 0, 0.5f}));
    EXPECT_EQ(table("gen10", 512, {2}, false), harmonics(512, {2}));
    EXPECT_EQ(table("gen10", 512, {2}, false)[128], 2);
}

TEST_F(TablePartials, Gen10SkipsHarmonicsAboveTheSize) {
    // the ninth harmonic of an 8-entry table has no period: it is left out
    // instead of turning the table into NaN
    const std::vector<float> nine{1, 0.5f, 0.25f, 0, 0, 0, 0, 0.1f, 1};
    const auto t = table("gen10", 8, nine, false);
    EXPECT_EQ(t, table("gen10", 8, {1, 0.5f, 0.25f, 0, 0, 0, 0, 0.1f}, false));
    for (float v : t) EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(table("gen10", 1, {1, 1}, false), std::vector<float>{0});
}

TEST_F(TablePartials, Gen9MatchesGen10AndShiftsByPhase) {
    EXPECT_EQ(table("gen9", 512, {1, 1, 0}), table("gen10", 512, {1}));
    const auto cosine = table("gen9", 512, {1, 1, 90});
    EXPECT_EQ(cosine[0], 1);
    EXPECT_NEAR(cosine[256], -1, 1e-6);
    for (float v : table("gen9", 512, {0.5f, 1, 0})) EXPECT_GE(v, 0);
    // a partial with any number of cycles, exactly as summed
    std::vector<float> expect(64);
    for (int i = 0; i < 64; i++) {
        const float r = static_cast<float>(i) / (64.0f / 2.5f);
        expect[i] = static_cast<float>(0.75 * std::sin(6.2831853 * (static_cast<double>(30.0f) / 360 + r)));
    }
    EXPECT_EQ(table("gen9", 64, {2.5f, 0.75f, 30}, false), expect);
}

TEST_F(TablePartials, Gen9UsesCompleteTripletsFromTheEnd) {
    EXPECT_EQ(table("gen9", 64, {9, 1, 1, 0}), table("gen9", 64, {1, 1, 0}));
    EXPECT_EQ(table("gen9", 64, {7, 7, 2, 0.5f, 0, 1, 1, 0}), table("gen9", 64, {2, 0.5f, 0, 1, 1, 0}));
    EXPECT_EQ(table("gen9", 64, {3, 0, 0, 1, 1, 0}), table("gen9", 64, {1, 1, 0}));  // amplitude 0 adds nothing
    EXPECT_EQ(table("gen9", 64, {1, 1}), std::vector<float>(64, 0.0f));
}

TEST_F(TablePartials, EachComputationStartsFromZeros) {
    for (const char* name : {"gen9", "gen10", "gen17"}) {
        Object o(name, {32.0f});
        o.send("rescale", {0.0f});
        o.list({1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f});
        o.take(0);
        o.list({0.0f});
        EXPECT_EQ(values(o), std::vector<float>(32, 0.0f)) << name;
    }
}

TEST_F(TablePartials, Gen17WeighsChebyshevPolynomials) {
    // T1: the identity from -1 to +1 for an even size
    const auto ramp = table("gen17", 512, {1});
    EXPECT_EQ(ramp.front(), -1);
    EXPECT_EQ(ramp.back(), 1);
    const float h = 255.5f;
    for (int i = 0; i < 512; i++) EXPECT_EQ(ramp[i], static_cast<float>(i) / h + -1.0f) << i;
    // T2 = 2x² - 1: 1 at both ends, about -1 at the centre
    const auto t2 = table("gen17", 512, {0, 1}, false);
    EXPECT_EQ(t2.front(), 1);
    EXPECT_EQ(t2.back(), 1);
    EXPECT_NEAR(t2[256], -1, 1e-4);
    for (int i = 0; i < 512; i++) {
        const float x = static_cast<float>(i) / h + -1.0f;
        EXPECT_EQ(t2[i], 0 * x + 1 * ((x + x) * x - 1)) << i;
    }
    // an odd size runs half a step past +1
    const auto odd = table("gen17", 9, {1}, false);
    EXPECT_EQ(odd.back(), 8.0f / 3.5f + -1.0f);
    EXPECT_GT(odd.back(), 1);
}

TEST_F(TablePartials, Gen17WithoutWeightsFillsZeros) {
    Object o("gen17", {16.0f});
    o.send("rescale", {0.0f});
    o.list({1.0f});
    o.take(0);
    o.list({});
    EXPECT_EQ(values(o), std::vector<float>(16, 0.0f));
    Object fresh("gen17", {16.0f});
    fresh.bang();
    EXPECT_EQ(values(fresh), std::vector<float>(16, 0.0f));
}
