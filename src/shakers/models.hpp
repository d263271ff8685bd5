// The per-sample models of the shaken instruments. Each stand-alone shaker
// runs one of them on its own record and the meta-shaker runs the same ones
// on its shared record; a model returns the unscaled output and the caller
// applies its own scale. Models take the caller's locals.
#pragma once

#include <span>

#include "shakers/engine.hpp"
#include "shakers/setup.hpp"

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

// ---------------------------------------------------------------- sleigh bells
// Five bells, all retuned at random around their base frequencies at every
// collision (bell 1 by up to 5 %, the others by up to 3 %), the angle formed
// with the sample period. Returns s[n-2] - s[n] of the bells' sum.
template <class Count>
inline float SleighBells_tick(Particles* p, std::span<Resonator, 5> bells, const float (&base)[5], float samplePeriod,
                              Count count, OutputDelay* delay) {
    constexpr double spread[5] = {0.05, 0.03, 0.03, 0.03, 0.03};
    Particles_decay(p);
    if (Shaker_collides(count, Random_draw15() >> 5)) {
        Particles_collide(p);
        for (int k = 0; k < 5; k++) {
            const float n = Noise_tick();
            const float f = base[k] + static_cast<float>(static_cast<double>(n * base[k]) * spread[k]);
            bells[k].a1 = Resonator_coefficientByPeriod(f, samplePeriod, -1.98);
        }
    }
    const float x = Noise_tick() * p->level;
    const float half = x * 0.5f;
    const float third = static_cast<float>(static_cast<double>(x) * 0.3);
    Particles_fade(p);
    const float y1 = Resonator_tick(&bells[0], x);
    const float y2 = Resonator_tick(&bells[1], x);
    const float y3 = Resonator_tick(&bells[2], x);
    const float y4 = Resonator_tick(&bells[3], half);
    const float y5 = Resonator_tick(&bells[4], third);
    const float s = y5 + (y4 + (y3 + (y2 + y1)));
    return OutputDelay_push(delay, s) - s;
}

// ---------------------------------------------------------------- bamboo chimes
// Three chimes around the centre f, retuned at every collision (draw shifted
// by 3 bits) with spread s and randomness q: chime 1 at (1 + qN) f, chime 2
// at (1 - s + qN) f, chime 3 at (1 + 2s + 2qN) f. Returns their sum.
template <class Count>
inline float BambooChimes_tick(Particles* p, std::span<Resonator, 3> chimes, float centre, float spread,
                               float randomness, float sampleRate, Count count) {
    Particles_decay(p);
    if (Shaker_collides(count, Random_draw15() >> 3)) {
        Particles_collide(p);
        const double c = centre, s = spread, q = randomness;
        float n = Noise_tick();
        float f = static_cast<float>((static_cast<double>(n * randomness) + 1.0) * c);
        chimes[0].a1 = Resonator_coefficient(f, sampleRate, -1.99);
        n = Noise_tick();
        f = static_cast<float>((static_cast<double>(n * randomness) + (1.0 - s)) * c);
        chimes[1].a1 = Resonator_coefficient(f, sampleRate, -1.99);
        n = Noise_tick();
        f = static_cast<float>((static_cast<double>(n) * (2.0 * q) + (1.0 + 2.0 * s)) * c);
        chimes[2].a1 = Resonator_coefficient(f, sampleRate, -1.99);
    }
    const float x = Noise_tick() * p->level;
    Particles_fade(p);
    const float y1 = Resonator_tick(&chimes[0], x);
    const float y2 = Resonator_tick(&chimes[1], x);
    const float y3 = Resonator_tick(&chimes[2], x);
    return y3 + (y2 + y1);
}

// ---------------------------------------------------------------- tambourine
// A frame (resonator 1, fed 0.1 x) and two jingles (resonator 2 fed 0.8 x,
// resonator 3 fed x), the jingles retuned at every collision: `wander`
// gives a jingle's new centre from a noise sample and its base frequency.
// Returns s[n-2] - s[n] of the sum.
template <class Count, class Wander>
inline float Tambourine_tick(Particles* p, std::span<Resonator, 3> r, float jingle2, float jingle3, float sampleRate,
                             Count count, Wander wander, OutputDelay* delay) {
    Particles_decay(p);
    if (Shaker_collides(count, Random_draw15() >> 5)) {
        Particles_collide(p);
        r[1].a1 = Resonator_coefficient(wander(Noise_tick(), jingle2), sampleRate, -1.98);
        r[2].a1 = Resonator_coefficient(wander(Noise_tick(), jingle3), sampleRate, -1.98);
    }
    const float x = Noise_tick() * p->level;
    const float x1 = static_cast<float>(static_cast<double>(x) * 0.1);
    const float x2 = static_cast<float>(static_cast<double>(x) * 0.8);
    Particles_fade(p);
    const float y1 = Resonator_tick(&r[0], x1);
    const float y2 = Resonator_tick(&r[1], x2);
    const float y3 = Resonator_tick(&r[2], x);
    const float s = y3 + (y2 + y1);
    return OutputDelay_push(delay, s) - s;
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

// A scrape whose state or level is no longer finite comes to rest between
// scrapes, its ratchet at 0: a ratchet driven far out of its range (by a
// position far below 0) would otherwise overflow the level again.
inline void Scrape_recover(Scrape* g, float* level) {
    if (quavelet::allFinite(g->position, g->energy, g->ratchet, *level)) return;
    g->position = 1.0f;
    g->energy = g->ratchet = *level = 0.0f;
}
