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
#include <cstdint>

#include "units/delays.hpp"
#include "units/excitation.hpp"
#include "units/filters.hpp"
#include "units/finite.hpp"
#include "units/players.hpp"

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
