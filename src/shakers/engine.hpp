// The particle engine every shaker is built on. Shaking puts energy into an
// instrument; the energy dies away slowly (the system decay). Every sample a
// random test decides whether one of its objects collides; a collision lifts
// the sound level in proportion to the energy left, and the level dies away
// quickly (the sound decay). The level scales white noise through two-pole
// resonators that stand for the shell or the bells.
//
// All draws come from the library's one random source: the 15-bit draw
// (Random_draw15) and the noise sample made from one draw (Noise_tick).
// Every value is a 32-bit float; the steps done in double are written out
// with their rounding points, which are part of the sound. The engine knows
// nothing of the host; each shaker registers itself in its own file.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "frame/math.hpp"
#include "frame/numbers.hpp"
#include "units/excitation.hpp"
#include "units/finite.hpp"
#include "units/limits.hpp"
#include "units/random.hpp"

// ---------------------------------------------------------------- collisions
// The collision test: the object count against a draw shifted right. An
// integer count compares as an integer, a float count (the meta-shaker's,
// kept fractional) as a float.
inline bool Shaker_collides(std::int64_t count, int shiftedDraw) { return count > shiftedDraw; }
inline bool Shaker_collides(float count, int shiftedDraw) { return count > static_cast<float>(shiftedDraw); }

// ---------------------------------------------------------------- Resonator
// A bound on what a resonator rings with. A resonator retuned at every
// collision reads its two past outputs as an oscillation at the new
// frequency, which can be far larger than the one they came from; when
// collisions come faster than the ringing dies away (dense shakers, wide
// random tunings, centres past half a low rate), that grows without bound
// into infinity within a block. Stable settings stay far below it (about
// 1e7 at the very loudest). A resonator that reaches it is treated at the
// block's end as one that is no longer finite.
constexpr float kResonatorLimit = 1e8f;
inline bool Resonator_withinLimit(float v) { return std::fabs(v) < kResonatorLimit; }  // false for NaN

// Two-pole resonator: y = (x - a1 y1) - a2 y2, in single precision, in that
// order. For a centre f and pole radius R, a1 = -2R cos(2 pi f / sr) and
// a2 = R^2.
struct Resonator {
    float y, y1, y2;  // the current output and the two before it
    float a1, a2;
};

// Every output is held within plus or minus the limit (a NaN passes, to be
// recovered at the block's end); no stable setting comes near it. A voice
// retuned at every collision passes the lower limit it rests above
// (Voice_restAbove), so that a runaway stays there within the block too.
inline float Resonator_tick(Resonator* r, float x, float limit = kResonatorLimit) {
    r->y = std::min(std::max((x - r->a1 * r->y1) - r->a2 * r->y2, -limit), limit);
    r->y2 = r->y1;
    r->y1 = r->y;
    return r->y;
}

inline void Resonator_clear(Resonator* r) { r->y = r->y1 = r->y2 = 0.0f; }

// A resonator step without the clamp, the largest output kept in *peak (a
// NaN leaves it as it is). As long as *peak stays within the limit it gives
// what Resonator_tick gives, bit for bit (the clamp passes every value within
// it, and a NaN): a loop runs watched, off the clamp's two steps in each
// resonator's chain from sample to sample, and runs again clamped from where
// it started when *peak passed the limit.
inline float Resonator_tickWatched(Resonator* r, float x, float* peak) {
    r->y = (x - r->a1 * r->y1) - r->a2 * r->y2;
    r->y2 = r->y1;
    r->y1 = r->y;
    *peak = std::max(*peak, std::fabs(r->y));
    return r->y;
}

// The angle of centre f, in double, from the decimal 2 pi and the rate (for
// a double or a vector of doubles, lane by lane).
template <class Real>
inline Real Resonator_angle(Real f, double sampleRate) {
    return f * 6.283185307 / sampleRate;
}

// a1 for centre f: the cosine of its angle times the double constant -2R,
// rounded once.
inline float Resonator_coefficient(float f, float sampleRate, double minusTwoR) {
    return static_cast<float>(
        quavelet::math::cos(Resonator_angle(static_cast<double>(f), static_cast<double>(sampleRate))) * minusTwoR);
}

// The same with the angle formed by multiplying with the sample period.
inline float Resonator_coefficientByPeriod(float f, float samplePeriod, double minusTwoR) {
    return static_cast<float>(quavelet::math::cos(static_cast<double>(f) * 6.283185307 * static_cast<double>(samplePeriod)) *
                              minusTwoR);
}

// A resonator whose state is no longer finite, or at the limit, rings down
// from silence; a coefficient that is no longer finite (a centre
// frequency that was) becomes 0, a resonance at a quarter of the rate, until
// the next tuning.
inline void Resonator_recover(Resonator* r) {
    if (!(Resonator_withinLimit(r->y) && Resonator_withinLimit(r->y1) && Resonator_withinLimit(r->y2)))
        Resonator_clear(r);
    if (!quavelet::isFinite(r->a1)) r->a1 = 0.0f;
    if (!quavelet::isFinite(r->a2)) r->a2 = 0.0f;
}

// The last two values entering an output filter.
struct OutputDelay {
    float e0, e1;
};

inline void OutputDelay_clear(OutputDelay* d) { d->e0 = d->e1 = 0.0f; }

// A voice whose resonators are retuned at every collision can run away
// well below that limit: retuned close to 0 Hz or to half the rate (wide
// random tunings, dense collisions, a low rate), each collision reads the
// ringing as a larger oscillation, and the level climbs far above anything
// a stable setting reaches, often to stay there. No coefficient limit
// separates the two, so each such class names the ringing its stable
// settings stay well below (measured, with a wide margin) and at the
// block's end a voice ringing above it is brought back to rest, resonators
// and output delay alike. The caller also stills what excites it (a shaken
// instrument its energy and level, as a hand damps it, until it is shaken
// again): left as it is, the same collisions would run it away at once.
// Returns whether it did.
inline bool Resonator_below(const Resonator& r, float rest) {
    return std::fabs(r.y1) < rest && std::fabs(r.y2) < rest;  // false for NaN
}

template <std::size_t N>
inline bool Voice_restAbove(std::span<Resonator, N> r, OutputDelay* delay, float rest) {
    bool calm = true;
    for (const Resonator& k : r) calm = calm && Resonator_below(k, rest);
    if (calm) return false;
    for (Resonator& k : r) Resonator_clear(&k);
    if (delay) OutputDelay_clear(delay);
    return true;
}

// ---------------------------------------------------------------- Particles
// The shake energy and the sound level it feeds.
struct Particles {
    float energy;       // left from shaking
    float level;        // the sound level: amplitude of the noise
    float gain;         // level added per collision per unit energy
    float soundDecay;   // per-sample factor of the level
    float systemDecay;  // per-sample factor of the energy
};

inline void Particles_decay(Particles* p) { p->energy = p->energy * p->systemDecay; }
inline void Particles_collide(Particles* p) { p->level = p->gain * p->energy + p->level; }
inline void Particles_fade(Particles* p) { p->level = p->level * p->soundDecay; }

// A collision where the test holds, without a branch: where the test goes
// either way at random (half the draws for the cabasa's 512 beads) a branch
// on it is mispredicted every other sample. The increment is chosen by bits
// instead, off the level's own chain from sample to sample, and added; where
// nothing collides it is -0, which leaves every level as it is (a -0 too),
// so the level is the same, bit for bit, as the branch gives.
inline void Particles_collideWhere(Particles* p, bool collides) {
    p->level = quavelet::selectBits(collides, p->gain * p->energy, -0.0f) + p->level;
}

// A shake: energy + 0.1 shake_max in double, rounded, within -1 .. 1. Energy
// below 0 sounds as loud as its size: held at -1, negative shakes cannot pile
// it up past every level a shake reaches.
inline void Particles_shake(Particles* p, float shakeMax) {
    p->energy = static_cast<float>(static_cast<double>(p->energy) + static_cast<double>(shakeMax) * 0.1);
    if (p->energy > 1.0f) p->energy = 1.0f;
    if (p->energy < -1.0f) p->energy = -1.0f;
}

// The system decay a damping d gives: 0.998 + 0.002 d, in double, rounded,
// held within -1 .. 1 (d from -999 to 1): a larger factor grows the energy
// at every sample instead of letting it die away.
inline float Shaker_systemDecay(float damping) {
    return quavelet::within(static_cast<float>(static_cast<double>(damping) * 0.002 + 0.998), -1.0f, 1.0f);
}

// Gains for n objects: ln(n) / ln 4 * factor / n, and ln(n) * factor / n,
// in double, rounded. A gain that is not finite (n without bound) is 0, the
// limit of both.
inline float Shaker_finiteGain(double g) {
    const float f = static_cast<float>(g);
    return quavelet::isFinite(f) ? f : 0.0f;
}
inline float Shaker_gainLog4(double n, double factor) {
    return Shaker_finiteGain(quavelet::math::log(n) / 1.3862943611198906 * factor / n);
}
inline float Shaker_gainLn(double n, double factor) { return Shaker_finiteGain(quavelet::math::log(n) * factor / n); }

// Energy and level that are no longer finite go back to rest.
inline void Particles_recover(Particles* p) { quavelet::settle(p->energy, p->level); }


// Takes s in and returns the value that entered two samples before it.
inline float OutputDelay_push(OutputDelay* d, float s) {
    const float older = d->e1;
    d->e1 = d->e0;
    d->e0 = s;
    return older;
}

// The values that entered it go the way of the resonators they came from.
inline void OutputDelay_recover(OutputDelay* d) {
    quavelet::settle(d->e0, d->e1);
    if (!(Resonator_withinLimit(d->e0) && Resonator_withinLimit(d->e1))) OutputDelay_clear(d);
}

// ---------------------------------------------------------------- controls
// A count from a message: the float truncated toward zero.
inline std::int64_t Shaker_count(double f) { return quavelet::truncateTo<std::int64_t>(f); }

// Whether a control differs from its remembered copy, compared as floats (a
// NaN never compares equal); if so the copy takes the value.
inline bool Shaker_notice(float value, float* copy) {
    if (value == *copy) return false;
    *copy = value;
    return true;
}

// The integer count against its copy (as floats): when they differ, a count
// of 0 or less becomes 1, passed through single precision, and both take it.
inline bool Shaker_noticeCount(std::int64_t* count, std::int64_t* copy) {
    if (static_cast<float>(*count) == static_cast<float>(*copy)) return false;
    *count = *copy = quavelet::truncateTo<std::int64_t>(static_cast<float>(*count > 0 ? *count : 1));
    return true;
}
