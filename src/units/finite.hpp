// Finiteness tests, and settling a class's own scalar states: what a perform
// routine needs to recover its plain floats without the units (whose
// recovery is in units/recovery.hpp).
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace quavelet {

// Finite: the exponent bits are not all ones (NaN and the infinities).
inline bool isFinite(float v) noexcept { return (std::bit_cast<std::uint32_t>(v) & 0x7f800000u) != 0x7f800000u; }

template <class... F>
inline bool allFinite(F... v) noexcept {
    return (isFinite(v) && ...);
}

// Whether all n floats from p on are finite. Adding one to an exponent of
// all ones carries into the sign bit, which no finite value reaches. Eight
// lanes of a fixed count let the compiler do this with vector instructions,
// about one instruction per sample checked.
inline bool allFiniteSpan(const float* p, std::int64_t n) noexcept {
    constexpr std::uint32_t exponent = 0x7f800000u, carry = 0x00800000u;
    constexpr int lanes = 8;
    std::uint32_t acc[lanes] = {};
    std::int64_t i = 0;
    for (; i + lanes <= n; i += lanes)
        for (int k = 0; k < lanes; k++) acc[k] |= (std::bit_cast<std::uint32_t>(p[i + k]) & exponent) + carry;
    std::uint32_t all = 0;
    for (; i < n; i++) all |= (std::bit_cast<std::uint32_t>(p[i]) & exponent) + carry;
    for (int k = 0; k < lanes; k++) all |= acc[k];
    return (all & 0x80000000u) == 0;
}

// A 64-bit-float host's samples: whether each is finite once taken into
// single precision (quavelet::single), where a value beyond float's range
// becomes an infinity.
inline bool allFiniteSpan(const double* p, std::int64_t n) noexcept {
    constexpr double largest = std::numeric_limits<float>::max();
    for (std::int64_t i = 0; i < n; i++)
        if (!(std::fabs(p[i]) <= largest)) return false;  // NaN too
    return true;
}

// Whether the `count` samples written last into a circular buffer of
// `length` floats, ending just before `writeIndex`, are all finite. A count
// of the length or more checks the whole buffer.
inline bool recentFinite(const float* buffer, std::int64_t length, std::int64_t writeIndex,
                         std::int64_t count) noexcept {
    if (!buffer || length <= 0 || count <= 0) return true;
    if (count >= length) return allFiniteSpan(buffer, length);
    const std::int64_t start = writeIndex - count;
    if (start >= 0) return allFiniteSpan(buffer + start, count);
    return allFiniteSpan(buffer, writeIndex) && allFiniteSpan(buffer + length + start, -start);
}

// Sets each of a class's own scalar states that is no longer finite back to 0.
template <class... F>
inline void settle(F&... v) noexcept {
    ((v = isFinite(v) ? v : 0.0f), ...);
}

}  // namespace quavelet
