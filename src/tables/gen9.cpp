// gen9: a sum of sine partials, each given as partial number (cycles per
// table, any real), amplitude and phase in degrees.
#include <cmath>

#include "tables/frame.hpp"

namespace {

using quavelet::tables::t_listgen;
namespace tables = quavelet::tables;

void gen9_fill(t_listgen* x) {
    const std::int64_t size = x->x_size;
    if (size <= 0) return;
    float* table = x->x_table;
    const float* slot = x->x_params;
    // The partials are accumulated with +=, so old contents must be cleared first.
    for (std::int64_t i = 0; i < size; i++) table[tables::at(i)] = 0;
    // complete triplets counted from the end of the list, the last one first
    for (std::int64_t t = x->x_listLength - 1; t >= 2; t -= 3) {
        // With 7 values, t is 6 and then 3; slot[0] belongs to no triplet and is ignored.
        const float partial = slot[t - 2];
        const float amp = slot[t - 1];
        const float phase = slot[t];
        if (amp == 0) continue;
        // Positions per cycle: size 512 and partial 2 give 256. Partial 0 gives infinity, which
        // makes r 0 throughout, so the triplet adds a constant set by its phase.
        const float cycle = static_cast<float>(size) / partial;
        const double turn = static_cast<double>(phase) / 360;
        for (std::int64_t i = 0; i < size; i++) {
            const float r = static_cast<float>(i) / cycle;
            // Phase and position are both in turns here: phase 0 at index 64 of a 256-position
            // cycle gives a quarter turn, where the sine peaks and adds amp.
            const double theta = 6.2831853 * (turn + static_cast<double>(r));
            table[tables::at(i)] += static_cast<float>(static_cast<double>(amp) * quavelet::math::sin(theta));
        }
    }
}

}  // namespace

QUAVELET_EXPORT void gen9_setup() { tables::listgen_class<gen9_fill>("gen9", "gen9: sums of sine partials"); }
