// The frame every table generator shares: the records, the creation steps,
// the size/offset/rescale settings, normalisation and the output of one
// (position value) list per entry. A generator's own unit adds its class
// registration and the routine that fills the table.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "frame/host.hpp"
#include "frame/math.hpp"

namespace quavelet::tables {

// Storage is always this long; the size selects how much of it is used.
constexpr std::int64_t tableLength = 32768;
constexpr std::size_t tableBytes = static_cast<std::size_t>(tableLength) * sizeof(float);
constexpr std::int64_t defaultSize = 512;
constexpr int slotCount = 64;


// List-driven generators: the numbers of the last list are the parameters.
struct t_listgen {
    t_object x_obj;
    t_outlet* x_outlet;
    std::int64_t x_listLength;
    std::int64_t x_size;
    std::int64_t x_offset;
    float x_params[slotCount];
    float* x_table;
    std::int64_t x_rescale;
};

// Mode-driven generators: a number selects a fixed shape.
struct t_modegen {
    t_object x_obj;
    t_outlet* x_outlet;
    std::int64_t x_mode;
    std::int64_t x_size;
    std::int64_t x_offset;
    float* x_table;
};

using ListFill = void (*)(t_listgen*);

inline std::int64_t sizeFrom(double f) {
    const auto n = truncateTo<std::int64_t>(f);
    return n > tableLength ? tableLength : n;  // no lower limit: 0 or less outputs nothing
}

// Index of a table entry q in 0..tableLength-1, as the fill loops see it.
inline std::size_t at(std::int64_t q) { return static_cast<std::size_t>(q); }

// Creation steps after the record's own fields: size, storage, cleared
// entries, the outlet and the credit line. False when the storage was
// refused; the object then lives on without table or outlet.
template <class R>
bool attachTable(R* x, t_floatarg size, const char* allocError, const char* credit) {
    x->x_size = defaultSize;
    if (size != 0) x->x_size = sizeFrom(size);
    x->x_table = static_cast<float*>(getbytes(tableBytes));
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
void setSize(R* x, t_floatarg f) {
    x->x_size = sizeFrom(f);
}

template <class R>
void setOffset(R* x, t_floatarg f) {
    x->x_offset = truncateTo<std::int64_t>(f);
}

// Divides entries 0..n-1 by their largest magnitude. A table of zeros has
// no scale to divide by and stays as it is.
inline void normalise(float* table, std::int64_t n) {
    float m = 0;
    for (std::int64_t i = 0; i < n; i++) {
        const float a = std::fabs(table[at(i)]);
        if (a > m) m = a;  // a NaN entry never wins
    }
    if (m == 0) return;
    for (std::int64_t i = 0; i < n; i++) table[at(i)] = table[at(i)] / m;
}

// One (position value) list per entry. Size and offset are read for every
// entry: a patch looping back into the object may change them meanwhile.
// The float nearest to i + size × offset for 0 <= i < size <= tableLength,
// though the product may pass 64 bits: the exact sum as hi × 2^32 + lo from
// 64-bit steps alone, then one rounding, alike on every processor.
inline float positionOf(std::int64_t i, std::int64_t size, std::int64_t offset) {
    std::int64_t hi = size * (offset >> 32);                                       // |hi| <= 2^46
    std::int64_t lo = size * static_cast<std::int64_t>(offset & 0xffffffff) + i;  // 0 <= lo < 2^48
    hi += lo >> 32;
    lo &= 0xffffffff;
    constexpr std::int64_t fits = std::int64_t{1} << 31;
    if (hi >= -fits && hi < fits) return static_cast<float>(hi * 4294967296 + lo);
    // Beyond 2^63 floats lie 2^40 apart: the sum rounds as any value strictly
    // between hi × 2^32 and (hi + 1) × 2^32 does, such as (2 hi + 1) × 2^31.
    return static_cast<float>(2 * hi + (lo != 0 ? 1 : 0)) * 2147483648.0f;
}

template <class R>
void sendTable(R* x) {
    t_atom pair[2];
    for (std::int64_t i = 0; i < x->x_size; i++) {
        SETFLOAT(&pair[0], positionOf(i, x->x_size, x->x_offset));
        SETFLOAT(&pair[1], x->x_table[at(i)]);
        outlet_list(x->x_outlet, &s_list, 2, pair);
    }
}

// ---- list-driven generators

inline void* listgen_new(t_class* c, t_floatarg size, t_floatarg offset, const char* credit) {
    auto* x = reinterpret_cast<t_listgen*>(pd_new(c));
    x->x_offset = offset != 0 ? truncateTo<std::int64_t>(offset) : 0;
    for (float& p : x->x_params) p = 0;
    x->x_rescale = 1;
    attachTable(x, size, "memory allocation error\n", credit);
    return x;
}

inline void listgen_rescale(t_listgen* x, t_floatarg f) {
    x->x_rescale = truncateTo<std::int64_t>(clampFloat(single(f), 0.0f, 1.0f));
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
        if (argv[k].a_type == A_FLOAT) x->x_params[k] = single(argv[k].a_w.w_float);
    x->x_listLength = n;
    return true;
}

// A list-driven generator is its fill routine: the class, its constructor,
// bang and list are made from it once, here.
template <ListFill Fill>
struct ListGenerator {
    static inline t_class* cls = nullptr;
    static inline const char* credit = nullptr;
    static void* create(t_floatarg size, t_floatarg offset) { return listgen_new(cls, size, offset, credit); }
    static void bang(t_listgen* x) { listgen_run(x, Fill); }
    static void list(t_listgen* x, t_symbol*, int argc, t_atom* argv) {
        if (listgen_store(x, argc, argv)) listgen_run(x, Fill);
    }
};

// Registers a list-driven class `name` that posts
// `credit` when created: two optional float arguments, bang, size, offset,
// rescale and list.
template <ListFill Fill>
void listgen_class(const char* name, const char* credit) {
    using G = ListGenerator<Fill>;
    G::credit = credit;
    t_class* c = newClass<t_listgen>(name, G::create, freeTable<t_listgen>, A_DEFFLOAT, A_DEFFLOAT);
    addMethod(c, "bang", G::bang);
    addMethod(c, "size", setSize<t_listgen>);
    addMethod(c, "offset", setOffset<t_listgen>);
    addMethod(c, "rescale", listgen_rescale);
    addMethod(c, "list", G::list);
    G::cls = c;
}

// ---- mode-driven generators

inline void* modegen_new(t_class* c, t_floatarg size, t_floatarg offset, std::int64_t mode, const char* credit) {
    auto* x = reinterpret_cast<t_modegen*>(pd_new(c));
    x->x_offset = offset != 0 ? truncateTo<std::int64_t>(offset) : 0;
    x->x_mode = mode;
    attachTable(x, size, "memory allocation error", credit);
    return x;
}

// True when there is a table to compute and send.
inline bool modegen_ready(const t_modegen* x) { return x->x_table && x->x_size > 0; }

using ModeRun = void (*)(t_modegen*);
using ModeMethod = void (*)(t_modegen*, t_floatarg);

// A mode-driven generator is its run (compute and send) and its mode
// method; the class, its constructor and bang are made from them once, here.
template <ModeRun Run>
struct ModeGenerator {
    static inline t_class* cls = nullptr;
    static inline const char* credit = nullptr;
    static inline std::int64_t firstMode = 0;
    static void* create(t_floatarg size, t_floatarg offset) {
        return modegen_new(cls, size, offset, firstMode, credit);
    }
    static void bang(t_modegen* x) { Run(x); }
};

// Registers a mode-driven class `name` that starts in
// `firstMode` and posts `credit` when created: two optional float
// arguments, bang, the mode float, size and offset.
template <ModeRun Run>
void modegen_class(const char* name, ModeMethod mode, std::int64_t firstMode, const char* credit) {
    using G = ModeGenerator<Run>;
    G::credit = credit;
    G::firstMode = firstMode;
    t_class* c = newClass<t_modegen>(name, G::create, freeTable<t_modegen>, A_DEFFLOAT, A_DEFFLOAT);
    addMethod(c, "bang", G::bang);
    addMethod(c, "float", mode);
    addMethod(c, "size", setSize<t_modegen>);
    addMethod(c, "offset", setOffset<t_modegen>);
    G::cls = c;
}

// ---- segment positions

// A segment end taken from a float: truncated toward zero, saturating at
// the 64-bit limits. The caller has already skipped non-finite ends.
inline std::int64_t segmentEnd(double f) { return truncateTo<std::int64_t>(f); }

// The position after `end`, saturating (positions that far out never reach
// the table).
inline std::int64_t nextStart(std::int64_t end) {
    return end == std::numeric_limits<std::int64_t>::max() ? end : end + 1;
}

// Straight line over positions j..end (counted from 1: position k is entry
// k-1), from a towards b without reaching b; only positions 1..size are
// stored, so only those are visited.
inline void lineSegment(t_listgen* x, std::int64_t j, std::int64_t end, float a, float b) {
    if (j > end) return;
    // end - j + 1 and k - j are 1..2^64 and 0..2^64-1: exact in 64 unsigned
    // bits (but for 2^64), then rounded once
    const std::uint64_t gap = static_cast<std::uint64_t>(end) - static_cast<std::uint64_t>(j);
    const float span = gap == std::numeric_limits<std::uint64_t>::max() ? 18446744073709551616.0f
                                                                       : static_cast<float>(gap + 1);
    const float d = b - a;
    const std::int64_t first = j > 1 ? j : 1;
    const std::int64_t last = end < x->x_size ? end : x->x_size;
    for (std::int64_t k = first; k <= last; k++)
        x->x_table[at(k - 1)] = (static_cast<float>(static_cast<std::uint64_t>(k) - static_cast<std::uint64_t>(j)) * d) / span + a;
}

}  // namespace quavelet::tables
