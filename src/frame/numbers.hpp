// The library's number helpers: turning the host's floats into single
// precision and into whole numbers without ever reaching undefined
// behaviour, limiting, and choosing by bits. They know nothing of the host,
// so the DSP units use them without its header.
#pragma once

#include <bit>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

namespace quavelet {

// Truncates toward zero. NaN gives 0; values beyond the range of I (the
// infinities included) give I's nearest limit. This is the one way the
// library turns a float into an index, a length or a count.
template <std::integral I>
constexpr I truncateTo(double v) noexcept {
    if (std::isnan(v)) return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<I>::min());
    // max()+1 is a power of two and exact in double; compare against it so
    // that the largest value that still truncates into range is kept.
    constexpr double hiExclusive = static_cast<double>(std::numeric_limits<I>::max() / 2 + 1) * 2.0;
    if (v <= lo) return std::numeric_limits<I>::min();
    if (v >= hiExclusive) return std::numeric_limits<I>::max();
    return static_cast<I>(v);
}

// The library computes in single precision in every host. Every value the
// host gives (a message's float, a signal's sample, the sample rate, an
// array's word) enters through here: unchanged in a 32-bit-float host; in a
// 64-bit-float host (pd64) rounded to the nearest float (beyond float's range,
// the infinity of its sign, as a 32-bit host reads such a number), so that
// every value a float represents gives the samples it gives there.
constexpr float single(float v) noexcept { return v; }
constexpr float single(double v) noexcept {
    constexpr double largest = std::numeric_limits<float>::max();
    if (v > largest) return std::numeric_limits<float>::infinity();
    if (v < -largest) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);  // NaN stays NaN
}

// Truncates toward zero, then limits to lo..hi. NaN gives lo.
template <std::integral I>
constexpr I truncateClamped(double v, I lo, I hi) noexcept {
    if (std::isnan(v)) return lo;
    const I t = truncateTo<I>(v);
    return t < lo ? lo : (t > hi ? hi : t);
}

// Limits a float to lo..hi; NaN gives lo.
template <std::floating_point F>
constexpr F clampFloat(F v, F lo, F hi) noexcept {
    if (!(v >= lo)) return lo;  // catches NaN too
    return v > hi ? hi : v;
}

// x where pick holds, else y, chosen by bits. Where a choice is written as
// a branch or a conditional expression, the compiler may compute a float
// that only one side uses on that side alone, and a float operation under a
// branch keeps a loop from vector instructions (or costs a mispredicted
// branch); this keeps both computed.
inline float selectBits(bool pick, float x, float y) {
    const std::uint32_t mask = 0u - static_cast<std::uint32_t>(pick);
    return std::bit_cast<float>((std::bit_cast<std::uint32_t>(x) & mask) | (std::bit_cast<std::uint32_t>(y) & ~mask));
}

inline double selectBits(bool pick, double x, double y) {
    const std::uint64_t mask = 0u - static_cast<std::uint64_t>(pick);
    return std::bit_cast<double>((std::bit_cast<std::uint64_t>(x) & mask) | (std::bit_cast<std::uint64_t>(y) & ~mask));
}

}  // namespace quavelet
