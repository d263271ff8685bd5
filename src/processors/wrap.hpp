// Read positions of the sample processors: brought into their buffer's
// length by adding or subtracting the length.
#pragma once

#include <cmath>
#include <concepts>

namespace quavelet {

// `pos` brought into [0, length). One step of the length suffices at any
// ordinary speed; a position further out (a huge speed or pitch) is reduced
// at once, which gives the same value as repeated steps. A value that
// rounds onto the length gives 0. A position that is not finite gives -1:
// it has no place in the buffer.
template <std::floating_point T>
T wrapPosition(T pos, T length) noexcept {
    if (pos >= length) {
        pos -= length;
        if (pos >= length) pos = std::fmod(pos, length);
    } else if (pos < T(0)) {
        pos += length;
        if (pos < T(0)) pos = std::fmod(pos, length) + length;
    }
    if (pos >= T(0) && pos < length) return pos;
    return std::isfinite(pos) ? T(0) : T(-1);
}

}  // namespace quavelet
