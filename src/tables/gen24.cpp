// gen24: straight-line segments between points (x y x y ...), the x values
// scaled so that the last point falls just beyond the end of the table.
#include <cmath>

#include "tables/frame.hpp"

namespace {

using quavelet::tables::t_listgen;
namespace tables = quavelet::tables;

void gen24_fill(t_listgen* x) {
    const std::int64_t length = x->x_listLength;
    if (length < 2) return;
    const float* slot = x->x_params;
    const float scale = static_cast<float>(x->x_size) / slot[length - 2];
    float a = slot[1];  // the first x is not used: the first segment starts at position 1
    std::int64_t j = 1;
    for (int i = 1; i < length && i + 2 < tables::slotCount; i += 2) {
        const float xi = slot[i + 1];
        const float b = slot[i + 2];
        const float endf = xi * scale + 1.0f;
        const std::int64_t end = tables::segmentEnd(endf);
        if (std::isfinite(endf)) tables::lineSegment(x, j, end, a, b);  // nor here (e.g. a last x of 0)
        j = tables::nextStart(end);
        a = b;
    }
}

}  // namespace

QUAVELET_EXPORT void gen24_setup() { tables::listgen_class<gen24_fill>("gen24", "gen24: straight-line segments by x"); }
