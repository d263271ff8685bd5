// The C library's mathematical functions that the library calls give, once
// rounded to single precision (as the library stores every result), the
// values glibc gives on Linux, over the ranges the library calls them with.
// Windows' functions (MinGW's own, and tan from msvcrt.dll) differ from
// glibc's in the last bits of a double now and then; rounded to a float, no
// difference is left on these grids. Each grid's floats are summed up in a
// hash, taken with glibc (Debian 12).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>

namespace {

struct Grid {
    const char* name;
    double lo, hi;        // the first argument
    double lo2, hi2;      // the second one, for two-argument functions
    std::function<double(double, double)> f;
    std::uint64_t glibcHash;
};

std::uint64_t hashOf(const Grid& g) {
    std::uint64_t state = 0x2545f4914f6cdd1dull, hash = 0xcbf29ce484222325ull;
    auto uniform = [&](double lo, double hi) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return lo + (hi - lo) * static_cast<double>(state >> 11) * 0x1p-53;
    };
    for (int i = 0; i < 1 << 16; i++) {
        const double a = uniform(g.lo, g.hi), b = uniform(g.lo2, g.hi2);
        const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(g.f(a, b)));
        for (int k = 0; k < 4; k++) hash = (hash ^ ((bits >> (8 * k)) & 0xff)) * 0x100000001b3ull;
    }
    return hash;
}

TEST(PlatformMath, RoundedToFloatAsWithGlibc) {
    const Grid grids[] = {
        {"sin, one turn and a bit", -8, 8, 0, 0, [](double a, double) { return std::sin(a); }, 0x5a46062974ce705full},
        {"sin, harmonics of a table", -2000, 2000, 0, 0, [](double a, double) { return std::sin(a); }, 0x442e553f068fa80cull},
        {"cos", -8, 8, 0, 0, [](double a, double) { return std::cos(a); }, 0xe92329a15d51a8cbull},
        // both of one angle, which the compiler takes together (sincos)
        {"sin and cos", -8, 8, 0, 1,
         [](double a, double b) {
             const double sa = std::sin(a), ca = std::cos(a);
             return b < 0.5 ? sa : ca;
         },
         0xc3d160b21adf2735ull},
        {"tan, bandwidths", 0, 1.5707, 0, 0, [](double a, double) { return std::tan(a); }, 0xf1f8d6c533862e6bull},
        {"log, below 2", 1e-6, 2, 0, 0, [](double a, double) { return std::log(a); }, 0xb15f8fa96b6e42e1ull},
        {"log, above 1", 1, 1e6, 0, 0, [](double a, double) { return std::log(a); }, 0x6619e4267ecdb3eeull},
        {"pow", 0.001, 10, -8, 8, [](double a, double b) { return std::pow(a, b); }, 0xb09a564841e94d7eull},
        {"exp2", -30, 30, 0, 0, [](double a, double) { return std::exp2(a); }, 0xe94f0c37ba88ca1eull},
        {"fmod", -1e4, 1e4, 0.01, 100, [](double a, double b) { return std::fmod(a, b); }, 0x046220e3c95453c7ull},
    };
    for (const Grid& g : grids) {
        const std::uint64_t h = hashOf(g);
        EXPECT_EQ(h, g.glibcHash) << g.name << ": 0x" << std::hex << h;
    }
    // the vibrato table of the blown and bowed instruments, point by point
    std::uint64_t vibrato = 0;
    for (int i = 0; i < 1024; i++)
        vibrato = vibrato * 31 + std::bit_cast<std::uint32_t>(static_cast<float>(std::sin(i * 6.283185307 * 0.0009765625)));
    EXPECT_EQ(vibrato, 0x589b12fb16fbe7fbull) << "vibrato: 0x" << std::hex << vibrato;
}

}  // namespace
