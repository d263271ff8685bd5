// The frame every table generator shares: the records, the creation steps,
// the size/offset/rescale settings, normalisation and the output of one
// (position value) list per entry. A generator's own unit adds its class
// registration and the routine that fills the table.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "frame/host.hpp"

namespace quavelet::tables {

// Storage is always this long; the size selects how much of it is used.
constexpr std::int64_t tableLength = 32768;
constexpr std::size_t tableBytes = static_cast<std::size_t>(tableLength) * sizeof(t_float);
constexpr std::int64_t defaultSize = 512;
constexpr int slotCount = 64;

// Wide enough for any sum or difference of two saturated 64-bit positions
// and for size × offset, so output positions and segment spans never wrap.
__extension__ using Wide = __int128;

// List-driven generators: the numbers of the last list are the parameters.
struct t_listgen {
    t_object x_obj;
    t_outlet* x_outlet;
    std::int64_t x_listLength;
    std::int64_t x_size;
    std::int64_t x_offset;
    t_float x_params[slotCount];
    t_float* x_table;
    std::int64_t x_rescale;
};

// Mode-driven generators: a number selects a fixed shape.
struct t_modegen {
    t_object x_obj;
    t_outlet* x_outlet;
    std::int64_t x_mode;
    std::int64_t x_size;
    std::int64_t x_offset;
    t_float* x_table;
};

using ListFill = void (*)(t_listgen*);

inline std::int64_t sizeFrom(t_float f) {
    const auto n = truncateTo<std::int64_t>(f);
    return n > tableLength ? tableLength : n;  // no lower limit: 0 or less outputs nothing
}

// Index of a table entry q in 0..tableLength-1, as the fill loops see it.
inline std::size_t at(std::int64_t q) { return static_cast<std::size_t>(q); }

// Creation steps after the record's own fields: size, storage, cleared
// entries, the outlet and the credit line. False when the storage was
// refused; the object then lives on without table or outlet.
template <class R>
bool attachTable(R* x, t_float size, const char* allocError, const char* credit) {
    x->x_size = defaultSize;
    if (size != 0) x->x_size = sizeFrom(size);
    x->x_table = static_cast<t_float*>(getbytes(tableBytes));
    if (!x->x_table) {
        pd_error(x, "%s", allocError);
        return false;
    }
    for (std::int64_t i = 0; i < x->x_size; i++) x->x_table[at(i)] = 0;
    x->x_outlet = addFloatOutlet(&x->x_obj);
    post("%s", credit);
    return true;
}

template <class R>
void freeTable(R* x) {
    if (x->x_table) freebytes(x->x_table, tableBytes);
}

template <class R>
void setSize(R* x, t_float f) {
    x->x_size = sizeFrom(f);
}

template <class R>
void setOffset(R* x, t_float f) {
    x->x_offset = truncateTo<std::int64_t>(f);
}

// Divides entries 0..n-1 by their largest magnitude. A table of zeros has
// no scale to divide by and stays as it is.
inline void normalise(t_float* table, std::int64_t n) {
    t_float m = 0;
    for (std::int64_t i = 0; i < n; i++) {
        const t_float a = std::fabs(table[at(i)]);
        if (a > m) m = a;  // a NaN entry never wins
    }
    if (m == 0) return;
    for (std::int64_t i = 0; i < n; i++) table[at(i)] = table[at(i)] / m;
}

// One (position value) list per entry. Size and offset are read for every
// entry: a patch looping back into the object may change them meanwhile.
template <class R>
void sendTable(R* x) {
    t_atom pair[2];
    for (std::int64_t i = 0; i < x->x_size; i++) {
        const Wide position = static_cast<Wide>(i) + static_cast<Wide>(x->x_size) * x->x_offset;
        SETFLOAT(&pair[0], static_cast<t_float>(position));
        SETFLOAT(&pair[1], x->x_table[at(i)]);
        outlet_list(x->x_outlet, &s_list, 2, pair);
    }
}

// ---- list-driven generators

inline void* listgen_new(t_class* c, t_float size, t_float offset, const char* credit) {
    auto* x = reinterpret_cast<t_listgen*>(pd_new(c));
    x->x_offset = offset != 0 ? truncateTo<std::int64_t>(offset) : 0;
    for (t_float& p : x->x_params) p = 0;
    x->x_rescale = 1;
    attachTable(x, size, "memory allocation error\n", credit);
    return x;
}

inline void listgen_rescale(t_listgen* x, t_float f) {
    x->x_rescale = truncateTo<std::int64_t>(clampFloat<t_float>(f, 0, 1));
}

// Fill, normalise if asked, output. An object without storage does nothing.
inline void listgen_run(t_listgen* x, ListFill fill) {
    if (!x->x_table) return;
    fill(x);
    if (x->x_rescale && x->x_size > 0) normalise(x->x_table, x->x_size);
    if (x->x_size > 0) sendTable(x);
}

// Numbers go to their slots, symbols leave theirs alone; slots past the
// list keep what earlier lists left there. False for an object without
// storage, which ignores lists.
inline bool listgen_store(t_listgen* x, int argc, const t_atom* argv) {
    if (!x->x_table) return false;
    const int n = argc < 0 ? 0 : (argc < slotCount ? argc : slotCount);
    for (int k = 0; k < n; k++)
        if (argv[k].a_type == A_FLOAT) x->x_params[k] = argv[k].a_w.w_float;
    x->x_listLength = n;
    return true;
}

using FloatMethod = void (*)(t_listgen*, t_floatarg);

// Registers a list-driven class: two optional float arguments, bang, size,
// offset, rescale and list.
inline t_class* listgen_class(const char* name, void* (*ctor)(t_floatarg, t_floatarg), void (*freeFn)(t_listgen*),
                              void (*bang)(t_listgen*), FloatMethod size, FloatMethod offset, FloatMethod rescale,
                              void (*list)(t_listgen*, t_symbol*, int, t_atom*), const char* help) {
    t_class* c = newClass<t_listgen>(name, asNew(ctor), asMethod(freeFn), A_DEFFLOAT, A_DEFFLOAT);
    class_addbang(c, asMethod(bang));
    class_addmethod(c, asMethod(size), gensym("size"), A_FLOAT, A_NULL);
    class_addmethod(c, asMethod(offset), gensym("offset"), A_FLOAT, A_NULL);
    class_addmethod(c, asMethod(rescale), gensym("rescale"), A_FLOAT, A_NULL);
    class_addmethod(c, asMethod(list), &s_list, A_GIMME, A_NULL);
    setHelp(c, help);
    return c;
}

// ---- mode-driven generators

inline void* modegen_new(t_class* c, t_float size, t_float offset, std::int64_t mode, const char* credit) {
    auto* x = reinterpret_cast<t_modegen*>(pd_new(c));
    x->x_offset = offset != 0 ? truncateTo<std::int64_t>(offset) : 0;
    x->x_mode = mode;
    attachTable(x, size, "memory allocation error", credit);
    return x;
}

// True when there is a table to compute and send.
inline bool modegen_ready(const t_modegen* x) { return x->x_table && x->x_size > 0; }

using ModeMethod = void (*)(t_modegen*, t_floatarg);

// Registers a mode-driven class: two optional float arguments, bang, the
// mode float, size and offset.
inline t_class* modegen_class(const char* name, void* (*ctor)(t_floatarg, t_floatarg), void (*freeFn)(t_modegen*),
                              void (*bang)(t_modegen*), ModeMethod mode, ModeMethod size, ModeMethod offset,
                              const char* help) {
    t_class* c = newClass<t_modegen>(name, asNew(ctor), asMethod(freeFn), A_DEFFLOAT, A_DEFFLOAT);
    class_addbang(c, asMethod(bang));
    class_doaddfloat(c, asMethod(mode));
    class_addmethod(c, asMethod(size), gensym("size"), A_FLOAT, A_NULL);
    class_addmethod(c, asMethod(offset), gensym("offset"), A_FLOAT, A_NULL);
    setHelp(c, help);
    return c;
}

// ---- segment positions

// A segment end taken from a float: truncated toward zero, saturating at
// the 64-bit limits. The caller has already skipped non-finite ends.
inline std::int64_t segmentEnd(t_float f) { return truncateTo<std::int64_t>(f); }

// The position after `end`, saturating (positions that far out never reach
// the table).
inline std::int64_t nextStart(std::int64_t end) {
    return end == std::numeric_limits<std::int64_t>::max() ? end : end + 1;
}

// Straight line over positions j..end (counted from 1: position k is entry
// k-1), from a towards b without reaching b; only positions 1..size are
// stored, so only those are visited.
inline void lineSegment(t_listgen* x, std::int64_t j, std::int64_t end, t_float a, t_float b) {
    if (j > end) return;
    const auto span = static_cast<t_float>(static_cast<Wide>(end) - j + 1);
    const t_float d = b - a;
    const std::int64_t first = j > 1 ? j : 1;
    const std::int64_t last = end < x->x_size ? end : x->x_size;
    for (std::int64_t k = first; k <= last; k++)
        x->x_table[at(k - 1)] = (static_cast<t_float>(static_cast<Wide>(k) - j) * d) / span + a;
}

}  // namespace quavelet::tables
