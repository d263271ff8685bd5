// The library's own number formatting against the C library's printf where
// that is glibc's, and against known texts everywhere.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "frame/text.hpp"

using quavelet::fixedText;
using quavelet::generalText;
using quavelet::integerText;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(NumberText, KnownTexts) {
    struct Case {
        double v;
        const char* f;
        const char* g;
    };
    const Case cases[] = {
        {0.0, "0.000000", "0"},
        {-0.0, "-0.000000", "-0"},
        {1.0, "1.000000", "1"},
        {-2.5, "-2.500000", "-2.5"},
        {0.1f, "0.100000", "0.1"},
        {1e-5, "0.000010", "1e-05"},
        {0.0001, "0.000100", "0.0001"},
        {123456.0, "123456.000000", "123456"},
        {1234567.0, "1234567.000000", "1.23457e+06"},
        {999999.5, "999999.500000", "1e+06"},
        {0.0000005, "0.000000", "5e-07"},   // 0.0000005 is a little below the half
        {0.0000015, "0.000002", "1.5e-06"}, // and this a little above
        {2.5e-7 * 2, "0.000000", "5e-07"},
        {1e100, "10000000000000000159028911097599180468360808563945281389781327557747838772170381060813469985856815104.000000",
         "1e+100"},
        {3.4028234663852886e38, "340282346638528859811704183484516925440.000000", "3.40282e+38"},
        {1.401298464324817e-45, "0.000000", "1.4013e-45"},
        {4.9406564584124654e-324, "0.000000", "4.94066e-324"},
        {22050.0f, "22050.000000", "22050"},
        {0.125, "0.125000", "0.125"},
        {1000.0005, "1000.000500", "1000"},
        {inf, "inf", "inf"},
        {-inf, "-inf", "-inf"},
        {nan, "nan", "nan"},
        {-nan, "-nan", "-nan"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(fixedText(c.v).text, c.f) << c.g;
        EXPECT_STREQ(generalText(c.v).text, c.g) << c.f;
    }
    EXPECT_STREQ(integerText(0).text, "0");
    EXPECT_STREQ(integerText(-42).text, "-42");
    EXPECT_STREQ(integerText(std::numeric_limits<long long>::min()).text, "-9223372036854775808");
    EXPECT_STREQ(integerText(std::numeric_limits<long long>::max()).text, "9223372036854775807");
}

#ifdef __GLIBC__
// Every kind of float the library posts (floats widened to double), and
// doubles, written as glibc writes them: halfway cases, tiny and huge
// values, subnormals and bit patterns from a fixed sequence.
TEST(NumberText, AsGlibcPrintfWrites) {
    std::uint64_t state = 0x9e3779b97f4a7c15ull;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    auto check = [](double v) {
        char f[400], g[64];
        std::snprintf(f, sizeof f, "%f", v);
        std::snprintf(g, sizeof g, "%g", v);
        ASSERT_STREQ(fixedText(v).text, f) << g;
        ASSERT_STREQ(generalText(v).text, g) << f;
    };
    for (int i = 0; i < 200000; i++) {
        const auto bits = static_cast<std::uint32_t>(next());
        check(static_cast<double>(std::bit_cast<float>(bits)));
        // decimals that halve exactly, around the places %f and %g round at
        check(static_cast<double>(static_cast<std::int64_t>(next() % 20000001) - 10000000) / 64.0);
        check(static_cast<double>(next() % 100000000) * 0.0000005);
    }
    for (int i = 0; i < 20000; i++) check(std::bit_cast<double>(next()));
    for (double v = 1e-320; v < 1e300; v *= 9.999) check(v);
    for (int k = 0; k < 40; k++) check(static_cast<double>(k) + 0.5);
    for (long long v : {0ll, 7ll, -7ll, 1ll << 40, -(1ll << 62)}) {
        char t[32];
        std::snprintf(t, sizeof t, "%lld", v);
        EXPECT_STREQ(integerText(v).text, t);
    }
}
#endif

}  // namespace
