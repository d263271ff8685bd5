// What the small signal utilities share: a main signal inlet whose floats
// reach the class's own float method, a choice between floats that keeps
// loops vectorisable, and the reading of a full-range random draw as a unit
// value.
#pragma once

#include <bit>
#include <cstdint>

#include "frame/host.hpp"
#include "units/random.hpp"

namespace quavelet {

// The host calls constructors and methods through generic pointers; the
// detour through void(*)() says the cast is meant.
template <class F>
t_newmethod asNew(F f) {
    return reinterpret_cast<t_newmethod>(reinterpret_cast<void (*)()>(f));
}
template <class F>
t_method asMethod(F f) {
    return reinterpret_cast<t_method>(reinterpret_cast<void (*)()>(f));
}

// The null method under "signal": the main inlet takes a signal, and a float
// sent to it reaches the class's float method (an unconnected main inlet
// carries 0).
inline void addSignalMethod(t_class* c) { class_addmethod(c, nullfn, &s_signal, A_NULL); }

// x where pick holds, else y, chosen by bits. Where a choice is written as
// a branch or a conditional expression, the compiler may compute a float
// that only one side uses on that side alone, and a float operation under a
// branch keeps a loop from vector instructions; this keeps both computed.
inline t_float selectBits(bool pick, t_float x, t_float y) {
    const std::uint32_t mask = 0u - static_cast<std::uint32_t>(pick);
    return std::bit_cast<t_float>((std::bit_cast<std::uint32_t>(x) & mask) | (std::bit_cast<std::uint32_t>(y) & ~mask));
}

// A full-range draw (0 .. 2^31 - 1) as a value from 0 to 1: rounded to single
// precision (the largest draws become 2^31), then times 2^-31.
inline t_float unitValue(int draw) { return static_cast<t_float>(draw) * 4.656612873077393e-10f; }

}  // namespace quavelet
