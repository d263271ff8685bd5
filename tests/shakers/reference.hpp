// The shakers written out step by step from their descriptions, as the
// references of the exact tests, and a player that sends events before
// chosen blocks. References draw from the library's random source as the
// objects do and run in the host's floating-point mode.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "host/testhost.hpp"
#include "physical/support.hpp"
#include "units/random.hpp"

namespace shakers_test {

using physical_test::Event;

inline int draw() { return Random_draw15(); }
inline float noise() {
    const float centred = static_cast<float>(draw()) + -16384.0f;
    return static_cast<float>(static_cast<double>(centred) * 6.103516e-05);
}
inline float coefficient(float f, float sr, double minusTwoR) {
    return static_cast<float>(std::cos(static_cast<double>(f) * 6.283185307 / static_cast<double>(sr)) * minusTwoR);
}

struct Res {
    float y = 0, y1 = 0, y2 = 0, a1 = 0, a2 = 0;
    float step(float x) {
        y = (x - a1 * y1) - a2 * y2;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// Plays a reference: for each block, the events of that block go to
// `deliver`, then `block` fills the block's samples.
template <class Model>
std::vector<float> playModel(Model& m, const std::vector<Event>& events, int blocks, int n = 64) {
    physical_test::HostFloatMode mode;
    std::vector<float> out;
    for (int b = 0; b < blocks; b++) {
        for (auto& e : events)
            if (e.block == b) m.deliver(e);
        m.control();
        for (int i = 0; i < n; i++) out.push_back(m.sample());
    }
    return out;
}

inline std::int64_t truncated(float f) { return static_cast<std::int64_t>(f); }
inline std::int64_t atLeastOne(std::int64_t c) { return static_cast<std::int64_t>(static_cast<float>(c > 0 ? c : 1)); }

// cabasa~ and sekere~: the single-resonator engine.
struct Beads {
    bool sekere;
    float sr;
    float energy = 0, level = 0, gain, soundDecay, systemDecay;
    Res r;
    float d1 = 0, d2 = 0;
    std::int64_t count, countCopy;
    float damp = 0.9f, dampCopy = 0.9f, max = 0.9f, maxCopy = 0.9f, freq, freqCopy;

    Beads(bool isSekere, float rate) : sekere(isSekere), sr(rate) {
        r.a1 = coefficient(sekere ? 5500.0f : 3000.0f, sr, sekere ? -1.2 : -1.4);
        r.a2 = sekere ? 0.36f : 0.49f;
        gain = sekere ? 1.875f : 1.0546875f;
        soundDecay = sekere ? 0.96f : 0.95f;
        systemDecay = sekere ? 0.999f : 0.997f;
        count = countCopy = sekere ? 64 : 512;
        freq = freqCopy = sekere ? 3000.0f : 2000.0f;
    }
    void deliver(const Event& e) {
        if (e.selector == "float") count = truncated(e.value);
        else if (e.selector == "bang") r.y = r.y1 = r.y2 = d1 = d2 = 0;
        else if (e.selector == "res_freq") freq = e.value;
        else if (e.selector == "res_coeff") {
            freq = e.value;
            r.a1 = coefficient(e.value, sr, -1.2);
        } else if (e.selector == "shake_damp" || e.selector == "shake_dump") damp = e.value;
        else if (e.selector == "shake_max") max = e.value;
    }
    void control() {
        if (static_cast<float>(count) != static_cast<float>(countCopy)) {
            const std::int64_t n = atLeastOne(count);
            count = countCopy = n;
            gain = static_cast<float>(std::log(static_cast<double>(n)) / 1.3862943611198906 * (sekere ? 40.0 : 120.0) /
                                      static_cast<double>(n));
        }
        if (freq != freqCopy) {
            freqCopy = freq;
            r.a1 = coefficient(freq, sr, sekere ? -1.2 : -1.4);
        }
        if (damp != dampCopy) {
            dampCopy = damp;
            systemDecay = static_cast<float>(damp * 0.002 + 0.998);
        }
        if (max != maxCopy) {
            maxCopy = max;
            energy = static_cast<float>(energy + max * 0.1);
            if (energy > 1.0f) energy = 1.0f;
        }
    }
    float sample() {
        energy = energy * systemDecay;
        if (count > (draw() >> 5)) level = gain * energy + level;
        const float x = noise() * level;
        level = level * soundDecay;
        const float p = r.y1;
        const float y = r.step(x);
        if (!sekere) return y - p;
        const float out = p - d2;
        d2 = d1;
        d1 = p;
        return out;
    }
};

}  // namespace shakers_test
