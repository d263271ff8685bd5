// The body-response tables of the plucked instruments: twelve impulse
// responses of a small instrument body, one per microphone position, each
// 720 samples followed by one 0. mandolin~ knows them as `mand`, blotar~ as
// `blotar`; the data are one and the same. The values are written by
// tools/bodytables.cpp at build time.
#pragma once

#include <array>
#include <cstdint>

#include "frame/host.hpp"

namespace quavelet::body {

inline constexpr int kResponses = 12;
inline constexpr int kResponseLength = 721;  // 720 samples, then 0
inline constexpr int kTableSize = kResponses * kResponseLength;
// One step of a 16-bit recording: every value is a whole multiple of it.
inline constexpr double kUnit = 1000000.0 / 32768.0;

extern const std::array<float, kTableSize> mand;
inline const std::array<float, kTableSize>& blotar = mand;

// Response k (0..11), kResponseLength values.
inline const float* response(const std::array<float, kTableSize>& table, int k) {
    return table.data() + kResponseLength * k;
}

// The microphone a setmic argument selects: its whole part, reduced into
// 0..11 so that counting on past either end wraps (-1 is 11, 12 is 0).
inline std::int32_t micIndex(float f) {
    const std::int64_t m = quavelet::truncateTo<std::int64_t>(f) % kResponses;
    return static_cast<std::int32_t>(m < 0 ? m + kResponses : m);
}

}  // namespace quavelet::body
