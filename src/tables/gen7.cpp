// gen7: a table of straight-line segments. The list reads value, length,
// value, length, value, ...; each segment rises from its value towards the
// next one without storing it.
#include <cmath>

#include "tables/frame.hpp"

namespace {

using quavelet::tables::t_listgen;
namespace tables = quavelet::tables;

void gen7_fill(t_listgen* x) {
    const std::int64_t length = x->x_listLength;
    if (length < 2) return;
    const float* slot = x->x_params;
    std::int64_t j = 1;  // positions count from 1
    float a = slot[0];
    for (int i = 1; i < length && i + 1 < tables::slotCount; i += 2) {
        const float n = slot[i];
        const float b = slot[i + 1];
        const float endf = (static_cast<float>(j) + n) + -1.0f;
        const std::int64_t end = tables::segmentEnd(endf);
        if (std::isfinite(endf)) tables::lineSegment(x, j, end, a, b);  // an undefined end draws nothing
        j = tables::nextStart(end);
        a = b;
    }
}

}  // namespace

QUAVELET_EXPORT void gen7_setup() { tables::listgen_class<gen7_fill>("gen7", "gen7: straight-line segments"); }
