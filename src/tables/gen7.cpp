// gen7: a table of straight-line segments. The list reads value, length,
// value, length, value, ...; each segment rises from its value towards the
// next one without storing it.
#include <cmath>

#include "tables/frame.hpp"

namespace {

using quavelet::tables::t_listgen;
namespace tables = quavelet::tables;

t_class* gen7_class;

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

void DoTheDo(t_listgen* x) { tables::listgen_run(x, gen7_fill); }

void* gen7_new(t_floatarg size, t_floatarg offset) {
    return tables::listgen_new(gen7_class, size, offset, "gen7: straight-line segments");
}
void gen7_free(t_listgen* x) { tables::freeTable(x); }
void gen7_bang(t_listgen* x) { DoTheDo(x); }
void gen7_size(t_listgen* x, t_floatarg f) { tables::setSize(x, f); }
void gen7_offset(t_listgen* x, t_floatarg f) { tables::setOffset(x, f); }
void gen7_rescale(t_listgen* x, t_floatarg f) { tables::listgen_rescale(x, f); }
void gen7_list(t_listgen* x, t_symbol*, int argc, t_atom* argv) {
    if (tables::listgen_store(x, argc, argv)) DoTheDo(x);
}

}  // namespace

QUAVELET_EXPORT void gen7_setup() {
    gen7_class = tables::listgen_class("gen7", gen7_new, gen7_free, gen7_bang, gen7_size, gen7_offset, gen7_rescale,
                                       gen7_list, "gen7");
}
