// The per-sample models of the shaken instruments. Each stand-alone shaker
// runs one of them on its own record and the meta-shaker runs the same ones
// on its shared record; a model returns the unscaled output and the caller
// applies its own scale. Models take the caller's locals.
#pragma once

#include <span>

#include "frame/host.hpp"
#include "frame/lanes.hpp"
#include "shakers/engine.hpp"

// ---------------------------------------------------------------- beads
// One resonator (cabasa, sekere, maraca): decay, collision (draw shifted by
// 5 bits), noise scaled by the level, level decay, resonator step. Returns
// y[n]; *before receives y[n-1].
template <class Count>
inline float Beads_tick(Particles* p, Resonator* shell, Count count, float* before) {
    Particles_decay(p);
    Particles_collideWhere(p, Shaker_collides(count, Random_draw15() >> 5));
    const float x = Noise_tick() * p->level;
    Particles_fade(p);
    *before = shell->y1;
    return Resonator_tick(shell, x);
}

// A centre retuned at a collision, held within half the rate either way:
// past it the cosine folds the centre back, and a random retuning of some
// per cent of a centre far past it lands anywhere in the band, a new
// oscillation at each collision that the ringing grows with; a centre and
// randomness both huge would retune to an infinity, whose cosine is NaN.
inline float Resonator_withinHalfRate(float f, float halfRate) { return quavelet::within(f, -halfRate, halfRate); }

// ---------------------------------------------------------------- sleigh bells
// Five bells, all retuned at random around their base frequencies at every
// collision (bell 1 by up to 5 %, the others by up to 3 %), the angle formed
// with the sample period. Returns s[n-2] - s[n] of the bells' sum.
// The ringing stable settings stay below (about 1500 at most), with a
// wide margin: above it the bells are brought back to rest (Voice_restAbove).
constexpr float kSleighBellsRest = 1e4f;
// Bells ringing near the rest level sound far louder than any stable
// setting (those stay below about 600 out): until they are brought to
// rest at the block's end, what they give out is held here.
constexpr float kSleighBellsLoudest = 2000.0f;

// A collision's new tunings, bell by bell: a noise sample each.
inline void SleighBells_retune(const float (&base)[5], float samplePeriod, float (&a1)[5]) {
    constexpr double spread[5] = {0.05, 0.03, 0.03, 0.03, 0.03};
    for (int k = 0; k < 5; k++) {
        const float n = Noise_tick();
        const float f = base[k] + static_cast<float>(static_cast<double>(n * base[k]) * spread[k]);
        a1[k] = Resonator_coefficientByPeriod(Resonator_withinHalfRate(f, 0.5f / samplePeriod), samplePeriod, -1.98);
    }
}

template <class Count>
inline float SleighBells_tick(Particles* p, std::span<Resonator, 5> bells, const float (&base)[5], float samplePeriod,
                              Count count, OutputDelay* delay) {
    Particles_decay(p);
    if (Shaker_collides(count, Random_draw15() >> 5)) {
        Particles_collide(p);
        float a1[5];
        SleighBells_retune(base, samplePeriod, a1);
        for (int k = 0; k < 5; k++) bells[k].a1 = a1[k];
    }
    const float x = Noise_tick() * p->level;
    const float half = x * 0.5f;
    const float third = static_cast<float>(static_cast<double>(x) * 0.3);
    Particles_fade(p);
    const float y1 = Resonator_tick(&bells[0], x, kSleighBellsRest);
    const float y2 = Resonator_tick(&bells[1], x, kSleighBellsRest);
    const float y3 = Resonator_tick(&bells[2], x, kSleighBellsRest);
    const float y4 = Resonator_tick(&bells[3], half, kSleighBellsRest);
    const float y5 = Resonator_tick(&bells[4], third, kSleighBellsRest);
    const float s = y5 + (y4 + (y3 + (y2 + y1)));
    return quavelet::within(OutputDelay_push(delay, s) - s, -kSleighBellsLoudest, kSleighBellsLoudest);
}

// n samples of SleighBells_tick into out, the same values: in chunks of 64,
// the first four bells in vector lanes, all five rung without the clamp and
// the largest of their outputs kept (see Resonator_tickWatched); a chunk
// whose bells passed the rest level runs again clamped from its start, its
// draws taken again.
template <class Count, class Sample>
inline void SleighBells_run(Particles* p, std::span<Resonator, 5> bells, const float (&base)[5], float samplePeriod,
                            Count count, OutputDelay* delay, Sample* out, int n) {
    using quavelet::lanes::Floats4;
    constexpr int kChunk = 64;
    for (int start = 0; start < n; start += kChunk) {
        const int len = n - start < kChunk ? n - start : kChunk;
        const RandomState random0 = quavelet::detail::randomState;
        Particles q = *p;
        OutputDelay d = *delay;
        Floats4 a1 = {bells[0].a1, bells[1].a1, bells[2].a1, bells[3].a1};
        const Floats4 a2 = {bells[0].a2, bells[1].a2, bells[2].a2, bells[3].a2};
        Floats4 y1 = {bells[0].y1, bells[1].y1, bells[2].y1, bells[3].y1};
        Floats4 y2 = {bells[0].y2, bells[1].y2, bells[2].y2, bells[3].y2};
        Resonator last = bells[4];
        Floats4 peak = {0.0f, 0.0f, 0.0f, 0.0f};
        float lastPeak = 0.0f;
        for (int i = 0; i < len; i++) {
            Particles_decay(&q);
            if (Shaker_collides(count, Random_draw15() >> 5)) {
                Particles_collide(&q);
                float tuned[5];
                SleighBells_retune(base, samplePeriod, tuned);
                a1 = Floats4{tuned[0], tuned[1], tuned[2], tuned[3]};
                last.a1 = tuned[4];
            }
            const float x = Noise_tick() * q.level;
            const float half = x * 0.5f;
            const float third = static_cast<float>(static_cast<double>(x) * 0.3);
            Particles_fade(&q);
            const Floats4 in = {x, x, x, half};
            const Floats4 y = (in - a1 * y1) - a2 * y2;
            y2 = y1;
            y1 = y;
            const Floats4 size = y < 0.0f ? -y : y;
            peak = peak < size ? size : peak;  // a NaN leaves it
            const float y5 = Resonator_tickWatched(&last, third, &lastPeak);
            const float s = y5 + (y[3] + (y[2] + (y[1] + y[0])));
            out[start + i] = quavelet::within(OutputDelay_push(&d, s) - s, -kSleighBellsLoudest, kSleighBellsLoudest);
        }
        if (!(peak[0] > kSleighBellsRest || peak[1] > kSleighBellsRest || peak[2] > kSleighBellsRest ||
              peak[3] > kSleighBellsRest || lastPeak > kSleighBellsRest)) {
            for (int k = 0; k < 4; k++) {
                bells[k].a1 = a1[k];
                bells[k].y = bells[k].y1 = y1[k];
                bells[k].y2 = y2[k];
            }
            bells[4] = last;
            *p = q;
            *delay = d;
            continue;
        }
        quavelet::detail::randomState = random0;
        for (int i = 0; i < len; i++)
            out[start + i] = SleighBells_tick(p, bells, base, samplePeriod, count, delay);
    }
}

// ---------------------------------------------------------------- bamboo chimes
// Three chimes around the centre f, retuned at every collision (draw shifted
// by 3 bits) with spread s and randomness q: chime 1 at (1 + qN) f, chime 2
// at (1 - s + qN) f, chime 3 at (1 + 2s + 2qN) f. Returns their sum.
// The ringing stable settings stay below (about 200: low centres, few and
// loud chimes), with a wide margin.
constexpr float kBambooChimesRest = 2000.0f;

template <class Count>
inline float BambooChimes_tick(Particles* p, std::span<Resonator, 3> chimes, float centre, float spread,
                               float randomness, float sampleRate, Count count) {
    Particles_decay(p);
    if (Shaker_collides(count, Random_draw15() >> 3)) {
        Particles_collide(p);
        const double c = centre, s = spread, q = randomness;
        float n = Noise_tick();
        float f = static_cast<float>((static_cast<double>(n * randomness) + 1.0) * c);
        chimes[0].a1 = Resonator_coefficient(Resonator_withinHalfRate(f, sampleRate * 0.5f), sampleRate, -1.99);
        n = Noise_tick();
        f = static_cast<float>((static_cast<double>(n * randomness) + (1.0 - s)) * c);
        chimes[1].a1 = Resonator_coefficient(Resonator_withinHalfRate(f, sampleRate * 0.5f), sampleRate, -1.99);
        n = Noise_tick();
        f = static_cast<float>((static_cast<double>(n) * (2.0 * q) + (1.0 + 2.0 * s)) * c);
        chimes[2].a1 = Resonator_coefficient(Resonator_withinHalfRate(f, sampleRate * 0.5f), sampleRate, -1.99);
    }
    const float x = Noise_tick() * p->level;
    Particles_fade(p);
    const float y1 = Resonator_tick(&chimes[0], x, kBambooChimesRest);
    const float y2 = Resonator_tick(&chimes[1], x, kBambooChimesRest);
    const float y3 = Resonator_tick(&chimes[2], x, kBambooChimesRest);
    return y3 + (y2 + y1);
}

// ---------------------------------------------------------------- tambourine
// A frame (resonator 1, fed 0.1 x) and two jingles (resonator 2 fed 0.8 x,
// resonator 3 fed x), the jingles retuned at every collision: `wander`
// gives a jingle's new centre from a noise sample and its base frequency.
// Returns s[n-2] - s[n] of the sum.
// The ringing stable settings stay below (about 1500), with a wide margin.
constexpr float kTambourineRest = 1e4f;
// Stable settings give out less than about 30: until the block's end, a
// tambourine ringing near its rest level is held here.
constexpr float kTambourineLoudest = 100.0f;

template <class Count, class Wander>
inline float Tambourine_tick(Particles* p, std::span<Resonator, 3> r, float jingle2, float jingle3, float sampleRate,
                             Count count, Wander wander, OutputDelay* delay) {
    Particles_decay(p);
    if (Shaker_collides(count, Random_draw15() >> 5)) {
        Particles_collide(p);
        r[1].a1 = Resonator_coefficient(Resonator_withinHalfRate(wander(Noise_tick(), jingle2), sampleRate * 0.5f), sampleRate, -1.98);
        r[2].a1 = Resonator_coefficient(Resonator_withinHalfRate(wander(Noise_tick(), jingle3), sampleRate * 0.5f), sampleRate, -1.98);
    }
    const float x = Noise_tick() * p->level;
    const float x1 = static_cast<float>(static_cast<double>(x) * 0.1);
    const float x2 = static_cast<float>(static_cast<double>(x) * 0.8);
    Particles_fade(p);
    const float y1 = Resonator_tick(&r[0], x1, kTambourineRest);
    const float y2 = Resonator_tick(&r[1], x2, kTambourineRest);
    const float y3 = Resonator_tick(&r[2], x, kTambourineRest);
    const float s = y3 + (y2 + y1);
    return quavelet::within(OutputDelay_push(delay, s) - s, -kTambourineLoudest, kTambourineLoudest);
}

// ---------------------------------------------------------------- guiro
// A scrape: the position runs from its start up to 1 by `speed` per sample;
// the ratchet falls faster as the scrape advances (and by a fixed step) and
// jumps back to 1 below 0, so collisions are loudest right after a ridge.
struct Scrape {
    float position;     // the guiro sounds while it is below 1
    float speed;        // position added per sample
    float energy;       // the position of the current sample
    float ratchet;      // 0 .. 1
    float ratchetStep;  // fixed extra fall of the ratchet per sample
};

// One sample: 0 with nothing changed between scrapes; else returns
// s[n] - s[n-2] where s is the sum of the two resonators' previous outputs.
template <class Count>
inline float Guiro_tick(Scrape* g, float* level, float soundDecay, std::span<Resonator, 2> r, Count count,
                        OutputDelay* delay) {
    if (!(g->position < 1.0f)) return 0.0f;
    g->position = g->position + g->speed;
    g->energy = g->position;
    g->ratchet = static_cast<float>(static_cast<double>(g->ratchet) -
                                    (static_cast<double>(g->position) * 0.002 + static_cast<double>(g->ratchetStep)));
    if (g->ratchet < 0.0f) g->ratchet = 1.0f;
    // the increment chosen by bits, -0 where nothing collides (see
    // Particles_collideWhere), where the sum in double, rounded, is *level
    const double lift = static_cast<double>(g->energy) * (static_cast<double>(g->ratchet) * 512.0);
    const bool collides = Shaker_collides(count, Random_draw15() >> 5);
    *level = static_cast<float>(static_cast<double>(*level) + quavelet::selectBits(collides, lift, -0.0));
    const float x = (Noise_tick() * g->ratchet) * *level;
    *level = soundDecay * *level;
    const float s = r[0].y1 + r[1].y1;
    Resonator_tick(&r[0], x);
    Resonator_tick(&r[1], x);
    return s - OutputDelay_push(delay, s);
}

// Where a scrape may start, and how fast it runs. The ratchet falls by the
// position at every sample: from a position below 0 it climbs instead,
// without bound, and so does every collision's lift; a speed below 0 runs
// the position down and away from the end it never reaches. Both are held
// at 0 (a scrape that holds still). A speed past 1 ends the scrape in one
// sample, at a position (the collision's energy) as large as the speed: it
// is held at 1. A NaN passes to be recovered.
inline float Scrape_start(float position) { return position < 0.0f ? 0.0f : position; }
inline float Scrape_speed(float speed) { return quavelet::within(speed, 0.0f, 1.0f); }

// A scrape whose state or level is no longer finite comes to rest between
// scrapes, its ratchet at 0: a ratchet driven far out of its range (by a
// position far below 0) would otherwise overflow the level again.
inline void Scrape_recover(Scrape* g, float* level) {
    if (quavelet::allFinite(g->position, g->energy, g->ratchet, *level)) return;
    g->position = 1.0f;
    g->energy = g->ratchet = *level = 0.0f;
}
