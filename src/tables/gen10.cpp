// gen10: a sum of harmonics of the table's fundamental, given by their
// amplitudes, all starting at phase 0. Each harmonic has a whole number of
// positions per period.
#include <cmath>

#include "tables/frame.hpp"

namespace {

using quavelet::tables::t_listgen;
namespace tables = quavelet::tables;

void gen10_fill(t_listgen* x) {
    const std::int64_t size = x->x_size;
    if (size <= 0) return;
    float* table = x->x_table;
    const float* slot = x->x_params;
    for (std::int64_t i = 0; i < size; i++) table[tables::at(i)] = 0;
    for (std::int64_t k = x->x_listLength - 1; k >= 0; k--) {  // highest harmonic first
        const float amp = slot[k];
        if (amp == 0) continue;
        const std::int64_t period = size / (k + 1);
        if (period == 0) continue;  // a harmonic above the size has no period in the table
        const auto P = static_cast<double>(period);
        for (std::int64_t i = 0; i < size; i++) {
            const double angle = static_cast<double>(static_cast<float>(i)) * 6.2831853 / P;
            table[tables::at(i)] = static_cast<float>(static_cast<double>(table[tables::at(i)]) +
                                                        static_cast<double>(amp) * quavelet::math::sin(angle));
        }
    }
}

}  // namespace

QUAVELET_EXPORT void gen10_setup() { tables::listgen_class<gen10_fill>("gen10", "gen10: sums of harmonics"); }
