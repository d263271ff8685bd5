// The recorded strikes the modal percussion plays into its voice: a mallet on
// a wooden bar (marmstk1; vibraphone~ knows the same values as vibrastk1)
// and a beater on a bell (britestk). 16-bit recording values in units of
// 1,000,000 / 32768, written by tools/striketables.cpp at build time.
#pragma once

#include <array>
#include <cstddef>

namespace quavelet::strike {

inline constexpr std::size_t kMarimbaLength = 256;  // sounding over the first 223
inline constexpr std::size_t kBellLength = 2048;
inline constexpr double kUnit = 1000000.0 / 32768.0;

extern const std::array<float, kMarimbaLength> marmstk1;
inline const std::array<float, kMarimbaLength>& vibrastk1 = marmstk1;
extern const std::array<float, kBellLength> britestk;

}  // namespace quavelet::strike
