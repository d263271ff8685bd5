// Recovery from values that are no longer finite. One NaN or infinity that
// reaches a recursive state (a filter memory, a delay line, an envelope, a
// phase) would otherwise stay there for good. Every perform routine, once per
// block and just before it writes its state back, calls the _recover function
// of each unit it keeps and quavelet::settle on its own scalar states: what is
// no longer finite goes back to rest (a delay line to silence, a filter to
// zero state), and while everything is finite nothing changes at all.
//
// Delay lines are not scanned whole: a value in a line was written there in
// some block, and the block that wrote it checks what it wrote, so the caller
// passes how many samples it wrote into the line in this block (its ticks,
// plus any excitation or fill of the control part).
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "units/delays.hpp"
#include "units/excitation.hpp"
#include "units/filters.hpp"
#include "units/players.hpp"

namespace quavelet {

// Finite: the exponent bits are not all ones (NaN and the infinities).
inline bool isFinite(float v) noexcept { return (std::bit_cast<std::uint32_t>(v) & 0x7f800000u) != 0x7f800000u; }

template <class... F>
inline bool allFinite(F... v) noexcept {
    return (isFinite(v) && ...);
}

// Whether all n floats from p on are finite. Adding one to an exponent of
// all ones carries into the sign bit, which no finite value reaches. Eight
// lanes of a fixed count let the compiler do this with vector instructions,
// about one instruction per sample checked.
inline bool allFiniteSpan(const float* p, std::int64_t n) noexcept {
    constexpr std::uint32_t exponent = 0x7f800000u, carry = 0x00800000u;
    constexpr int lanes = 8;
    std::uint32_t acc[lanes] = {};
    std::int64_t i = 0;
    for (; i + lanes <= n; i += lanes)
        for (int k = 0; k < lanes; k++) acc[k] |= (std::bit_cast<std::uint32_t>(p[i + k]) & exponent) + carry;
    std::uint32_t all = 0;
    for (; i < n; i++) all |= (std::bit_cast<std::uint32_t>(p[i]) & exponent) + carry;
    for (int k = 0; k < lanes; k++) all |= acc[k];
    return (all & 0x80000000u) == 0;
}

// A 64-bit-float host's samples: whether each is finite once taken into
// single precision (quavelet::single), where a value beyond float's range
// becomes an infinity.
inline bool allFiniteSpan(const double* p, std::int64_t n) noexcept {
    constexpr double largest = std::numeric_limits<float>::max();
    for (std::int64_t i = 0; i < n; i++)
        if (!(std::fabs(p[i]) <= largest)) return false;  // NaN too
    return true;
}

// Whether the `count` samples written last into a circular buffer of
// `length` floats, ending just before `writeIndex`, are all finite. A count
// of the length or more checks the whole buffer.
inline bool recentFinite(const float* buffer, std::int64_t length, std::int64_t writeIndex,
                         std::int64_t count) noexcept {
    if (!buffer || length <= 0 || count <= 0) return true;
    if (count >= length) return allFiniteSpan(buffer, length);
    const std::int64_t start = writeIndex - count;
    if (start >= 0) return allFiniteSpan(buffer + start, count);
    return allFiniteSpan(buffer, writeIndex) && allFiniteSpan(buffer + length + start, -start);
}

// Sets each of a class's own scalar states that is no longer finite back to 0.
template <class... F>
inline void settle(F&... v) noexcept {
    ((v = isFinite(v) ? v : 0.0f), ...);
}

}  // namespace quavelet

// ---------------------------------------------------------------- filters
inline void OnePole_recover(OnePole* p) {
    if (!quavelet::allFinite(p->prevOutput, p->lastOutput)) OnePole_clear(p);
}

inline void OneZero_recover(OneZero* p) {
    if (!quavelet::allFinite(p->prevInput, p->lastOutput)) p->prevInput = p->lastOutput = 0.0f;
}

inline void DCBlock_recover(DCBlock* p) {
    if (!quavelet::allFinite(p->prevInput, p->prevOutput, p->lastOutput))
        p->prevInput = p->prevOutput = p->lastOutput = 0.0f;
}

inline void BiQuad_recover(BiQuad* p) {
    if (!quavelet::allFinite(p->states[0], p->states[1], p->lastOutput)) BiQuad_clear(p);
}

inline void LipFilt_recover(LipFilt* p) {
    if (!quavelet::allFinite(p->states[0], p->states[1], p->filterOutput, p->lastOutput))
        p->states[0] = p->states[1] = p->filterOutput = p->lastOutput = 0.0f;
}

inline void BowTabl_recover(BowTabl* p) { quavelet::settle(p->lastOutput); }
inline void ReedTabl_recover(ReedTabl* p) { quavelet::settle(p->lastOutput); }

// An envelope whose value or target is no longer finite comes to rest at 0;
// its rate is a setting and stays.
inline void Envelope_recover(Envelope* p) {
    if (!quavelet::allFinite(p->value, p->target)) {
        p->value = p->target = 0.0f;
        p->state = 0;
    }
}

// ---------------------------------------------------------------- delay lines
// `written`: samples written into the line since the last check. The lines
// are cleared here rather than through their _clear functions, which live
// out of line: handing a perform routine's local copy of a line to one of
// them would make the compiler keep that copy in memory throughout the loop.
namespace quavelet::detail {
inline void silence(float* buffer, std::int64_t length) { std::fill_n(buffer, length, 0.0f); }
}  // namespace quavelet::detail

inline void DLineN_recover(DLineN* p, std::int64_t written) {
    if (!p->buffer) return;
    if (!quavelet::isFinite(p->lastOutput) || !quavelet::recentFinite(p->buffer, p->length, p->writeIndex, written))
    {
        quavelet::detail::silence(p->buffer, p->length);
        p->lastOutput = 0.0f;
    }
}

inline void DLineL_recover(DLineL* p, std::int64_t written) {
    if (!p->buffer) return;
    if (!quavelet::isFinite(p->lastOutput) || !quavelet::recentFinite(p->buffer, p->length, p->writeIndex, written))
    {
        quavelet::detail::silence(p->buffer, p->length);
        p->lastOutput = 0.0f;
    }
}

inline void DLineA_recover(DLineA* p, std::int64_t written) {
    if (!p->buffer) return;
    if (!quavelet::allFinite(p->lastIn, p->lastOutput) ||
        !quavelet::recentFinite(p->buffer, p->length, p->writeIndex, written))
    {
        quavelet::detail::silence(p->buffer, p->length);
        p->lastIn = p->lastOutput = 0.0f;
    }
}

// ---------------------------------------------------------------- wave players
// Their tables are written only when loaded; what can go wrong is the output
// (a NaN rate or gain). The position is kept in range by the players.
inline void HeaderSnd_recover(HeaderSnd* p) { quavelet::settle(p->lastOutput); }
inline void RawWvIn_recover(RawWvIn* p) { quavelet::settle(p->lastOutput); }
