// What the small signal utilities share besides the frame helpers: the
// reading of a full-range random draw as a unit value.
#pragma once

#include "frame/host.hpp"
#include "units/random.hpp"

namespace quavelet {

// A full-range draw (0 .. 2^31 - 1) as a value from 0 to 1: rounded to single
// precision (the largest draws become 2^31), then times 2^-31.
inline float unitValue(int draw) { return static_cast<float>(draw) * 4.656612873077393e-10f; }

}  // namespace quavelet
