// Sample-table players: HeaderSnd plays a copy of a table built into the
// library, RawWvIn a table read from a headerless 16-bit file. Both read at
// any rate, with linear interpolation when the rate has a fractional part,
// once ("oneshot") or in a loop ("looping"), and normalise their table to a
// peak of 1 when they load it.
//
// The buffer holds length + 1 floats: the extra one is the guard point that
// interpolation reads past the last sample (a copy of sample 0 when looping,
// of the last sample when one-shot).
//
// A player with nothing to play (no buffer because loading failed, or a
// table of no samples) yields 0 and reports itself finished.
#pragma once

#include <cmath>
#include <cstdint>

#include "frame/numbers.hpp"

struct HeaderSnd {
    std::int64_t length;       // samples played; the buffer holds one more
    std::int32_t looping;
    std::int32_t finished;     // a one-shot table ran past its end
    std::int32_t interpolate;  // the rate has a positive fractional part
    float* buffer;
    float time;                // read position in samples
    float rate;                // samples advanced per tick
    float lastOutput;
};

struct RawWvIn {
    std::int64_t length;
    std::int32_t looping;
    std::int32_t finished;
    std::int32_t interpolate;
    float* buffer;
    float time;
    float rate;
    float lastOutput;
};

namespace quavelet::detail {

// Brings a looping read position back into 0 .. len by whole table lengths.
// The usual one or two steps are single-precision subtractions and additions
// as they always were; a position that many lengths away (a huge rate) is
// reduced by fmod instead, which gives the same value while |t| < 2^24, and
// whatever cannot name a position (NaN, infinities, a wrap that rounded onto
// len) restarts at 0, so the index taken from it always lies in the table.
inline float wrapLoopTime(float t, float len) {
    for (int n = 0; t >= len && n < 8; n++) t -= len;
    if (t >= len) t = static_cast<float>(std::fmod(static_cast<double>(t), static_cast<double>(len)));
    for (int n = 0; t < 0.0f && n < 8; n++) t += len;
    if (t < 0.0f)
        t = static_cast<float>(std::fmod(static_cast<double>(t), static_cast<double>(len)) + static_cast<double>(len));
    if (!(t >= 0.0f && t < len)) t = 0.0f;
    return t;
}

// One playback step of either player. kRestOnLast: a finished one-shot
// parks its position on the last sample (RawWvIn) instead of leaving it past
// the end (HeaderSnd).
template <bool kRestOnLast, class P>
inline int wavePlayerStep(P* p) {
    const float* const buf = p->buffer;
    const std::int64_t len = p->length;
    if (!buf || len <= 0) {
        p->lastOutput = 0.0f;
        return 1;
    }
    if (p->finished) return 1;
    float t = p->time;
    // The position is kept within 0 .. len - 1 below; this only pins the index.
    std::int64_t i = truncateTo<std::int64_t>(t);
    if (i < 0) i = 0;
    if (i >= len) i = len - 1;
    float out;
    if (p->interpolate)
        out = (buf[i + 1] - buf[i]) * (t - static_cast<float>(i)) + buf[i];
    else
        out = buf[i];
    p->lastOutput = out;
    t = t + p->rate;
    const float lenf = static_cast<float>(len);
    if (p->looping) {
        p->time = wrapLoopTime(t, lenf);
        return 0;
    }
    if (t >= lenf) {
        p->finished = 1;
        if constexpr (kRestOnLast) t = static_cast<float>(static_cast<double>(len) - 1.0);
        p->time = t;
        return 1;
    }
    // Before the start: hold sample 0. A NaN position (from a NaN rate) too.
    if (!(t >= 0.0f)) t = 0.0f;
    p->time = t;
    return 0;
}

}  // namespace quavelet::detail

// ---------------------------------------------------------------- HeaderSnd
// Copies the first tableLength - 1 entries of `table` (its last entry gives
// way to the guard point); mode "looping" or "oneshot".
void HeaderSnd_alloc(HeaderSnd* p, const float* table, std::int64_t tableLength, const char* mode);
void HeaderSnd_free(HeaderSnd* p);

// One step; returns 1 once a one-shot table has finished (and for a player
// with nothing to play), else 0.
inline int HeaderSnd_informTick(HeaderSnd* p) { return quavelet::detail::wavePlayerStep<false>(p); }

inline float HeaderSnd_tick(HeaderSnd* p) {
    HeaderSnd_informTick(p);
    return p->lastOutput;
}

void HeaderSnd_setRate(HeaderSnd* p, float rate);
// rate = freq * length / sampleRate: freq periods per second of a one-period table.
void HeaderSnd_setFreq(HeaderSnd* p, float freq, float sampleRate);
void HeaderSnd_reset(HeaderSnd* p);
void HeaderSnd_normalize(HeaderSnd* p, float peak);

// ---------------------------------------------------------------- RawWvIn
// Reads the file at `path` as signed 16-bit little-endian samples.
void RawWvIn_alloc(RawWvIn* p, const char* path, const char* mode);
void RawWvIn_free(RawWvIn* p);

inline int RawWvIn_informTick(RawWvIn* p) { return quavelet::detail::wavePlayerStep<true>(p); }

inline float RawWvIn_tick(RawWvIn* p) {
    RawWvIn_informTick(p);
    return p->lastOutput;
}

void RawWvIn_setRate(RawWvIn* p, float rate);
void RawWvIn_setFreq(RawWvIn* p, float freq, float sampleRate);
void RawWvIn_reset(RawWvIn* p);
void RawWvIn_normalize(RawWvIn* p, float peak);
