// gen5: a table of exponential segments. The list reads value, length,
// value, length, value, ...; each segment starts at its value and grows
// geometrically towards the next one without storing it.
#include <cmath>

#include "tables/frame.hpp"

namespace {

using quavelet::tables::t_listgen;
namespace tables = quavelet::tables;

void gen5_fill(t_listgen* x) {
    const std::int64_t length = x->x_listLength;
    if (length < 2) return;
    float* table = x->x_table;
    const float* slot = x->x_params;
    std::int64_t p = 0;
    float v = slot[0];
    // the value after the last length may be a slot an earlier list left behind
    for (int i = 1; i < length && i + 1 < tables::slotCount; i += 2) {
        const float n = slot[i];
        const float w = slot[i + 1];
        const float endf = static_cast<float>(p) + n;
        // a segment of no, infinite or undefined length draws nothing
        if (n == 0 || !std::isfinite(endf)) {
            p = tables::segmentEnd(endf);
            v = w;
            continue;
        }
        if (p >= 0 && p < tables::tableLength) table[tables::at(p)] = v;  // even beyond the size
        const float ratio = w / v;
        const auto multiplier =
            static_cast<float>(quavelet::math::pow(static_cast<double>(ratio), 1.0 / static_cast<double>(n)));
        const std::int64_t end = tables::segmentEnd(endf);
        const std::int64_t first = p < 1 ? 1 : tables::nextStart(p);
        const std::int64_t stop = end < x->x_size ? end : x->x_size;
        for (std::int64_t q = first; q < stop; q++) table[tables::at(q)] = table[tables::at(q - 1)] * multiplier;
        p = end;
        v = w;
    }
}

}  // namespace

QUAVELET_EXPORT void gen5_setup() { tables::listgen_class<gen5_fill>("gen5", "gen5: exponential segments"); }
