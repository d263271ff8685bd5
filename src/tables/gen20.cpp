// gen20: tables of random values with one of six distributions, mapped to
// -1..+1. Every computation seeds its own generator from the logical time,
// so two computations at the same moment give the same table.
#include <cmath>

#include "frame/text.hpp"
#include "tables/frame.hpp"

namespace {

using quavelet::tables::t_modegen;
namespace tables = quavelet::tables;

// A linear congruential generator; bits 16..30 of its low word make a
// 15-bit draw.
struct Draws {
    // Unsigned, so the multiplication in next() wraps modulo 2^64 instead of overflowing.
    std::uint64_t s;
    int next() {
        s = s * 1103515245u + 12345u;
        return static_cast<int>((s >> 16) & 32767);
    }
    // Ranges from 0 to 32767/32768, so 1 itself is not reached.
    float unit() { return static_cast<float>(next()) * 3.0517578125e-05f; }  // × 2^-15, exact
};

// Twelve draws average about 6, which lands on 0.5. Sums g from about 3 to 9 map into 0..1;
// outside that, twelve fresh draws are taken.
float gaussian(Draws& r) {
    for (;;) {
        int sum = 0;
        for (int k = 0; k < 12; k++) sum += r.next();
        const float g = static_cast<float>(sum) / 32768.0f;
        const float v = (g + -6.0f) * 0.166666f + 0.5f;
        if (v >= 0 && v <= 1) return v;
    }
}

float cauchy(Draws& r) {
    for (;;) {
        // 0.5 would put the tangent at its pole, so it is drawn again. A draw of 0.25 gives tan =
        // 1 and about 0.506.
        float u = r.unit();
        while (u == 0.5f) u = r.unit();
        const auto a = static_cast<float>(static_cast<double>(u) * 3.141592654);
        const auto v = static_cast<float>(quavelet::math::tan(static_cast<double>(a)) * static_cast<double>(0.00628338f) + 0.5);
        if (v >= 0 && v <= 1) return v;
    }
}

float entry(std::int64_t mode, Draws& r) {
    switch (mode) {
        case 0:
            return r.unit();
        case 1: {
            // The smaller of two draws favours low values, so the table leans towards -1; mode 2
            // mirrors this.
            const float u1 = r.unit(), u2 = r.unit();
            return u2 < u1 ? u2 : u1;
        }
        case 2: {
            const float u1 = r.unit(), u2 = r.unit();
            return u2 > u1 ? u2 : u1;
        }
        case 3: {
            const float u1 = r.unit(), u2 = r.unit();
            // The mean of two draws peaks at the middle, 0 in the table.
            return (u2 + u1) * 0.5f;
        }
        case 4:
            return gaussian(r);
        case 5:
            return cauchy(r);
        default:
            return 0;
    }
}

void DoTheDo(t_modegen* x) {
    if (!tables::modegen_ready(x)) return;
    // One generator serves the whole table, so each entry continues where the previous one's draws
    // stopped, however many those took.
    Draws r{static_cast<std::uint64_t>(quavelet::truncateTo<std::int64_t>(clock_getlogicaltime()))};
    float* table = x->x_table;
    for (std::int64_t i = 0; i < x->x_size; i++) {
        const float e = entry(x->x_mode, r);
        table[tables::at(i)] = static_cast<float>(static_cast<double>(e) * 2 + -1.0);
    }
    tables::sendTable(x);
}

void gen20_int(t_modegen* x, t_floatarg f) {
    // The range is tested before truncation: 2.7 selects mode 2, but 5.5 is refused. A refusal
    // falls back to mode 0 and sends nothing until the next bang or valid mode.
    if (!(f >= 0 && f <= 5)) {  // NaN included
        pd_error(x, "don't know about mode %s", quavelet::generalText(f).text);
        x->x_mode = 0;
        return;
    }
    x->x_mode = quavelet::truncateTo<std::int64_t>(f);
    post("mode set to %d", static_cast<int>(x->x_mode));
    DoTheDo(x);
}

}  // namespace

QUAVELET_EXPORT void gen20_setup() {
    tables::modegen_class<DoTheDo>("gen20", gen20_int, 0, "gen20: random distributions");
}
