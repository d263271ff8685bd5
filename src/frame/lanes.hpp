// Vector lanes as the compiler's vector extensions give them: each lane an
// IEEE value of its own, every operation the scalar one lane by lane (with
// the same rounding, no contraction), so that lanes give the very values a
// scalar loop gives, on every processor (where it has no such registers the
// compiler does the lanes one by one).
#pragma once

namespace quavelet::lanes {

using Floats4 = float __attribute__((vector_size(16)));
using Floats2 = float __attribute__((vector_size(8)));
using Doubles2 = double __attribute__((vector_size(16)));
using Doubles4 = double __attribute__((vector_size(32)));  // two registers of two where a register holds two

}  // namespace quavelet::lanes
