// gen17: a waveshaping transfer function, the weighted sum of Chebyshev
// polynomials T1, T2, ... over -1..+1 (no constant term).
#include <cmath>

#include "tables/frame.hpp"

namespace {

using quavelet::tables::t_listgen;
namespace tables = quavelet::tables;

// Leaves the raw weighted sums in the table; listgen_run normalises them afterwards if rescale is
// on.
void gen17_fill(t_listgen* x) {
    const std::int64_t size = x->x_size;
    if (size <= 0) return;
    float* table = x->x_table;
    const float* slot = x->x_params;
    const std::int64_t length = x->x_listLength;
    // An empty list still overwrites the old curve, and normalise leaves the zeros alone.
    if (length == 0) {
        for (std::int64_t i = 0; i < size; i++) table[tables::at(i)] = 0;
        return;
    }
    // For an even size this maps the ends exactly: at 512, h is 255.5, so entry 0 gives -1 and
    // entry 511 gives 2 - 1 = +1.
    const auto h = static_cast<float>(static_cast<double>(size / 2) - 0.5);
    for (std::int64_t i = 0; i < size; i++) {
        const float xv = static_cast<float>(i) / h + -1.0f;
        // Starting from T0 = 1 and T1 = xv makes slot[0] weigh T1.
        float sum = 0, previous = 1, current = xv;
        const float twice = xv + xv;
        for (std::int64_t k = 0; k < length; k++) {
            sum = sum + slot[k] * current;
            const float next = twice * current - previous;  // T(n+1) = 2x T(n) - T(n-1)
            previous = current;
            current = next;
        }
        table[tables::at(i)] = sum;
    }
}

}  // namespace

QUAVELET_EXPORT void gen17_setup() { tables::listgen_class<gen17_fill>("gen17", "gen17: Chebyshev transfer functions"); }
