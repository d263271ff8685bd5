// gen24: straight-line segments between points (x y x y ...), the x values
// scaled so that the last point falls just beyond the end of the table.
#include <cmath>

#include "tables/frame.hpp"

namespace {

using quavelet::tables::t_listgen;
namespace tables = quavelet::tables;

t_class* gen24_class;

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

void DoTheDo(t_listgen* x) { tables::listgen_run(x, gen24_fill); }

void* gen24_new(t_floatarg size, t_floatarg offset) {
    return tables::listgen_new(gen24_class, size, offset, "gen24: straight-line segments by x");
}
void gen24_free(t_listgen* x) { tables::freeTable(x); }
void gen24_bang(t_listgen* x) { DoTheDo(x); }
void gen24_size(t_listgen* x, t_floatarg f) { tables::setSize(x, f); }
void gen24_offset(t_listgen* x, t_floatarg f) { tables::setOffset(x, f); }
void gen24_rescale(t_listgen* x, t_floatarg f) { tables::listgen_rescale(x, f); }
void gen24_list(t_listgen* x, t_symbol*, int argc, t_atom* argv) {
    if (tables::listgen_store(x, argc, argv)) DoTheDo(x);
}

}  // namespace

QUAVELET_EXPORT void gen24_setup() {
    gen24_class = tables::listgen_class("gen24", gen24_new, gen24_free, gen24_bang, gen24_size, gen24_offset,
                                        gen24_rescale, gen24_list, "gen24");
}
