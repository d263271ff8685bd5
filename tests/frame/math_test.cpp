#include "frame/math.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace qm = quavelet::math;

namespace {

// Distance in units in the last place between two finite doubles.
std::int64_t ulps(double a, double b) {
    auto key = [](double v) {
        const auto i = std::bit_cast<std::int64_t>(v);
        return i < 0 ? std::numeric_limits<std::int64_t>::min() - i : i;
    };
    const std::int64_t d = key(a) - key(b);
    return d < 0 ? -d : d;
}

// A fixed stream of doubles in [0, 1).
struct Stream {
    std::uint64_t s = 88172645463325252ull;
    double next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<double>(s >> 11) * 0x1p-53;
    }
};

}  // namespace

// Values known to many more digits than a double holds, each rounded to the
// nearest double: ours lie within one unit in the last place.
TEST(PortableMath, KnownValues) {
    const struct {
        double got, exact;
    } cases[] = {
        {qm::sin(1.0), 0.84147098480789650665},  {qm::cos(1.0), 0.54030230586813971740},
        {qm::sin(100.0), -0.50636564110975879366}, {qm::cos(-3.0), -0.98999249660044545727},
        {qm::tan(0.5), 0.54630248984379051326},  {qm::exp2(0.5), 1.41421356237309504880},
        {qm::exp2(-10.25), 0.00082118790552120561}, {qm::log(10.0), 2.30258509299404568402},
        {qm::log(0.001), -6.90775527898213705205}, {qm::pow(2.0, 1.0 / 12.0), 1.05946309435929526456},
        {qm::pow(10.0, -4.0), 0.0001},           {qm::pow(0.75, -4.0), 3.16049382716049382716},
    };
    for (auto& c : cases) EXPECT_LE(ulps(c.got, c.exact), 1) << c.got << " vs " << c.exact;
    EXPECT_EQ(qm::sin(0.0), 0.0);
    EXPECT_TRUE(std::signbit(qm::sin(-0.0)));
    EXPECT_EQ(qm::cos(0.0), 1.0);
    EXPECT_EQ(qm::exp2(3.0), 8.0);
    EXPECT_EQ(qm::pow(3.0, 2.0), 9.0);
    EXPECT_EQ(qm::pow(-2.0, 3.0), -8.0);
}

// Beside the C library of this machine over the ranges the library meets:
// within a few units in the last place (the two differ where either rounds
// differently, which is the point of having ours).
TEST(PortableMath, CloseToTheCLibrary) {
#ifndef __GLIBC__
    // Windows' C library is the less exact one (hundreds of units in the last
    // place for sines of large arguments): the values above hold ours to the
    // exact ones there.
    GTEST_SKIP() << "measured against glibc only";
#endif
    Stream r;
    std::int64_t worst[6] = {};
    for (int i = 0; i < 200000; i++) {
        const double u = r.next(), x = (u - 0.5) * 2000.0, y = r.next() * 8.0 - 4.0;
        const double ours[6] = {qm::sin(x), qm::cos(x), qm::tan(x * 0.001), qm::exp2(x * 0.05),
                                qm::log(u * 1e6 + 1e-300), qm::pow(u * 3.0, y)};
        const double theirs[6] = {std::sin(x), std::cos(x), std::tan(x * 0.001), std::exp2(x * 0.05),
                                  std::log(u * 1e6 + 1e-300), std::pow(u * 3.0, y)};
        for (int k = 0; k < 6; k++) worst[k] = std::max(worst[k], ulps(ours[k], theirs[k]));
    }
    const std::int64_t allowed[6] = {2, 3, 4, 2, 2, 8};
    for (int k = 0; k < 6; k++) EXPECT_LE(worst[k], allowed[k]) << "function " << k;
    // the phases of long tables reach 2^20: reduced without fmod up to there
    std::int64_t far = 0;
    for (int i = 0; i < 20000; i++) {
        const double x = 0x1p19 * (1.0 + r.next());
        far = std::max({far, ulps(qm::sin(x), std::sin(x)), ulps(qm::cos(x), std::cos(x))});
    }
    EXPECT_LE(far, 3);
}

TEST(PortableMath, NonFiniteArguments) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(qm::sin(inf)));
    EXPECT_TRUE(std::isnan(qm::cos(nan)));
    EXPECT_TRUE(std::isnan(qm::tan(-inf)));
    EXPECT_EQ(qm::exp2(inf), inf);
    EXPECT_EQ(qm::exp2(-inf), 0.0);
    EXPECT_EQ(qm::exp2(5000.0), inf);
    EXPECT_EQ(qm::log(0.0), -inf);
    EXPECT_TRUE(std::isnan(qm::log(-1.0)));
    EXPECT_EQ(qm::log(inf), inf);
    EXPECT_EQ(qm::pow(0.0, -4.0), inf);
    EXPECT_EQ(qm::pow(1e300, 2.0), inf);
    EXPECT_EQ(qm::pow(1e-300, 2.0), 0.0);
    EXPECT_TRUE(std::isnan(qm::pow(-2.0, 0.5)));
    EXPECT_TRUE(std::isnan(qm::pow(nan, 2.0)));
    EXPECT_EQ(qm::pow(nan, 0.0), 1.0);
    // angles far out still give values of a sine
    for (double x : {1e10, -3e15, 1e300}) EXPECT_LE(std::fabs(qm::sin(x)), 1.0) << x;
}

// The same bits on every processor: a fingerprint of many results, taken on
// amd64. The suite run on arm64 and armv7 (tools/test-foreign-hosts
// --in-process) checks it there; the C library's own functions do not pass
// such a check (arm64's exp2 and armv7's sin, cos, tan, log and pow differ).
TEST(PortableMath, SameBitsOnEveryProcessor) {
    Stream r;
    std::uint64_t h = 0;
    for (int i = 0; i < 100000; i++) {
        const double u = r.next(), x = (u - 0.5) * 2000.0, y = r.next() * 40.0 - 20.0;
        for (double v : {qm::sin(x), qm::cos(x), qm::tan(x * 0.001), qm::exp2(x * 0.5), qm::log(u * 1e6 + 1e-300),
                         qm::pow(u * 3.0, y)})
            h = h * 1000003u ^ std::bit_cast<std::uint64_t>(v);
    }
    EXPECT_EQ(h, 0x2ab53618893e740aull) << std::hex << h;
}

// The rounding to a whole number that the reductions use is nearbyint's, bit
// for bit (signed zeros, ties to even, the spacings around 2^51 to 2^53, the
// infinities and NaN), so that it changes no result.
TEST(PortableMath, NearestWholeIsNearbyint) {
    const double inf = std::numeric_limits<double>::infinity();
    const double cases[] = {0.0, -0.0, 0.5, -0.5, 1.5, 2.5, -2.5, 0.49999999999999994, -0.3, 3.7, 1e15 + 0.5,
                            0x1p51 + 0.5, 0x1p51 + 1.5, -0x1p51 - 0.5, 0x1p52 - 0.5, 0x1p52, 0x1p52 + 1.0, 0x1p53 + 2.0,
                            1e300, -1e300, inf, -inf, 4.9e-324, -4.9e-324};
    auto same = [](double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); };
    for (double v : cases) EXPECT_TRUE(same(qm::detail::nearestWhole(v), std::nearbyint(v))) << v;
    EXPECT_TRUE(std::isnan(qm::detail::nearestWhole(std::numeric_limits<double>::quiet_NaN())));
    Stream r;
    for (int i = 0; i < 200000; i++) {
        const double scale = std::ldexp(1.0, static_cast<int>(r.next() * 60.0) - 4);
        const double v = (r.next() - 0.5) * scale;
        const double half = std::floor(v) + 0.5;  // a tie beside it
        for (double w : {v, half, -half})
            ASSERT_TRUE(same(qm::detail::nearestWhole(w), std::nearbyint(w))) << w;
    }
}
