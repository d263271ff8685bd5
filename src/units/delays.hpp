// Circular delay lines: whole-sample (DLineN), linear interpolation (DLineL)
// and first-order allpass interpolation (DLineA). Each owns a buffer from
// the host allocator: alloc in the owner's constructor, free in its free
// function, never re-allocated.
//
// Invariant: while a line has a buffer, the write and read indices lie in
// 0 .. length - 1. A line whose allocation failed has no buffer; clearing,
// setting and ticking it are then harmless (tick returns 0 and touches
// nothing), so an owner may go on using it after the failure was reported.
#pragma once

#include <cmath>
#include <cstdint>

#include "frame/numbers.hpp"

namespace quavelet {
// The largest buffer a unit asks the allocator for, in samples (1 GiB of
// floats, more than an hour and a half at 44.1 kHz). Larger requests, which
// come from absurd creation arguments, take the out-of-memory path without
// asking: a request of that size can only fail or exhaust the machine.
inline constexpr std::int64_t kMaxUnitSamples = std::int64_t{1} << 28;
}  // namespace quavelet

namespace quavelet::detail {
// Index i brought into 0 .. len - 1 circularly. In-range indices stay; an
// index equal to len becomes 0 and a negative one gains whole lengths, as
// the lines always treated them; larger ones lose whole lengths.
inline std::int64_t wrapIndex(std::int64_t i, std::int64_t len) {
    if (i >= 0 && i < len) return i;
    i %= len;
    return i < 0 ? i + len : i;
}

// Single-precision read position of the interpolating lines, brought into
// 0 .. len. Negative positions gain whole lengths as always (one step for
// any lag the line can hold); positions from negative lags, which run past
// the end, lose whole lengths by fmod (exact, and the same position the
// line always used where it still lay within the buffer). What names no
// position (from an infinite lag) reads as the largest delay.
inline float wrapPosition(float pos, float len, float largest) {
    for (int n = 0; pos < 0.0f && n < 4; n++) pos += len;
    if (pos < 0.0f || pos >= len)
        pos = static_cast<float>(std::fmod(static_cast<double>(pos), static_cast<double>(len)));
    if (pos < 0.0f) pos += len;
    if (!(pos >= 0.0f && pos <= len)) pos = largest;
    return pos;
}
}  // namespace quavelet::detail

// ---------------------------------------------------------------- DLineN
struct DLineN {
    float* buffer;
    std::int64_t writeIndex;
    std::int64_t readIndex;
    std::int64_t length;  // maxLength + 1 floats, so the largest delay is maxLength
    float lastOutput;
};

void DLineN_alloc(DLineN* p, std::int64_t maxLength);
void DLineN_clear(DLineN* p);
void DLineN_setDelay(DLineN* p, float lag);
void DLineN_free(DLineN* p);

// The write comes first, so a delay of 0 returns x itself.
inline float DLineN_tick(DLineN* p, float x) {
    float* const buf = p->buffer;
    if (!buf) return 0.0f;
    buf[p->writeIndex] = x;
    if (++p->writeIndex >= p->length) p->writeIndex = 0;
    const float y = buf[p->readIndex];
    if (++p->readIndex >= p->length) p->readIndex = 0;
    p->lastOutput = y;
    return y;
}

// ---------------------------------------------------------------- DLineL
struct DLineL {
    float* buffer;
    std::int64_t writeIndex;
    std::int64_t readIndex;
    std::int64_t length;
    float alpha;         // fractional part of the read position
    float omAlpha;       // 1 - alpha
    float lastOutput;
};

void DLineL_alloc(DLineL* p, std::int64_t maxLength);
void DLineL_clear(DLineL* p);
void DLineL_free(DLineL* p);

// Inline: some instruments move their delay every sample.
inline void DLineL_setDelay(DLineL* p, float lag) {
    if (!p->buffer) return;
    const std::int64_t len = p->length;
    const float lenf = static_cast<float>(len);
    const float largest = static_cast<float>(p->writeIndex) + 1.0f;
    float pos;
    if (!(lag <= lenf - 1.0f))  // NaN too
        pos = largest;
    else
        pos = static_cast<float>(p->writeIndex) - lag;
    pos = quavelet::detail::wrapPosition(pos, lenf, largest);
    const std::int64_t read = quavelet::truncateTo<std::int64_t>(pos);
    p->alpha = pos - static_cast<float>(read);
    p->omAlpha = 1.0f - p->alpha;
    p->readIndex = quavelet::detail::wrapIndex(read, len);
}

inline float DLineL_tick(DLineL* p, float x) {
    float* const buf = p->buffer;
    if (!buf) return 0.0f;
    buf[p->writeIndex] = x;
    if (++p->writeIndex >= p->length) p->writeIndex = 0;
    const float s0 = buf[p->readIndex];
    if (++p->readIndex >= p->length) p->readIndex = 0;
    const float s1 = buf[p->readIndex];
    const float y = s0 * p->omAlpha + s1 * p->alpha;
    p->lastOutput = y;
    return y;
}

// ---------------------------------------------------------------- DLineA
struct DLineA {
    float* buffer;
    std::int64_t writeIndex;
    std::int64_t readIndex;
    std::int64_t length;
    float alpha;         // fractional delay, kept within 0.1 .. 1.1
    float coeff;         // allpass coefficient (1 - alpha) / (1 + alpha)
    float lastIn;        // last sample read from the buffer
    float lastOutput;
};

void DLineA_alloc(DLineA* p, std::int64_t maxLength);
void DLineA_clear(DLineA* p);
void DLineA_setDelay(DLineA* p, float lag);
void DLineA_free(DLineA* p);

inline float DLineA_tick(DLineA* p, float x) {
    float* const buf = p->buffer;
    if (!buf) return 0.0f;
    buf[p->writeIndex] = x;
    if (++p->writeIndex >= p->length) p->writeIndex = 0;
    const float s = buf[p->readIndex];
    if (++p->readIndex >= p->length) p->readIndex = 0;
    const float y = (p->coeff * s + p->lastIn) - p->lastOutput * p->coeff;
    p->lastIn = s;
    p->lastOutput = y;
    return y;
}
