// gen25: window tables, mode 1 Hann, mode 2 Hamming; periodic (position N
// would repeat position 0) and always normalised to a peak of 1.
#include <cmath>

#include "frame/text.hpp"
#include "tables/frame.hpp"

namespace {

using quavelet::tables::t_modegen;
namespace tables = quavelet::tables;

void DoTheDo(t_modegen* x) {
    if (!tables::modegen_ready(x)) return;
    const std::int64_t size = x->x_size;
    float* table = x->x_table;
    const auto D = static_cast<double>(static_cast<float>(size));
    if (x->x_mode == 1 || x->x_mode == 2) {
        const double base = x->x_mode == 1 ? 0.5 : 0.54;
        const double depth = x->x_mode == 1 ? 0.5 : 0.46;
        for (std::int64_t i = 0; i < size; i++) {
            const double theta = static_cast<double>(static_cast<float>(i)) * 6.283185307179586 / D;
            table[tables::at(i)] = static_cast<float>(base - depth * quavelet::math::cos(theta));
        }
    }
    tables::normalise(table, size);
    tables::sendTable(x);
}

void gen25_int(t_modegen* x, t_floatarg f) {
    // an undefined mode is as unknown as one out of range; it falls back to Hann
    if (f < 1 || f > 2 || std::isnan(f)) {
        pd_error(x, "don't know about mode %s", quavelet::generalText(f).text);
        x->x_mode = f > 2 ? 2 : 1;
        return;
    }
    x->x_mode = quavelet::truncateTo<std::int64_t>(f);
    post("window type set to %d", static_cast<int>(x->x_mode));
    DoTheDo(x);
}

}  // namespace

QUAVELET_EXPORT void gen25_setup() { tables::modegen_class<DoTheDo>("gen25", gen25_int, 1, "gen25: window functions"); }
