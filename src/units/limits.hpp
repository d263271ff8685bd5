// Limits on values a user can type, set where a class's behaviour ends: a
// pole pushed to or past the unit circle, a frequency past half the rate,
// a gain far past anything its range is for. Every value inside a limit
// passes exactly as it is, so every setting within it sounds as before; a
// NaN passes too, for the recovery at the block's end (units/recovery.hpp).
#pragma once

namespace quavelet {

constexpr float within(float v, float lo, float hi) noexcept { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace quavelet
