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

// The order and number of draws are part of what the exact tests compare: one draw more, fewer or
// swapped shifts the random numbers behind every later sample.
inline int draw() { return Random_draw15(); }
inline float noise() {
    // Centres the draw and scales it to about -1 to 1: a draw of 0 gives about -1, 16384 gives 0
    // and 32767 gives about 0.99994. The product is taken in double and rounded to float once.
    const float centred = static_cast<float>(draw()) + -16384.0f;
    return static_cast<float>(static_cast<double>(centred) * 6.103516e-05);
}
// The feedback term of a two-pole resonator, cos(2 pi f / sr) times minus twice the pole radius.
// The caller sets a2 to the square of that radius: -1.4 means a radius of 0.7 and goes with 0.49.
inline float coefficient(float f, float sr, double minusTwoR) {
    return static_cast<float>(std::cos(static_cast<double>(f) * 6.283185307 / static_cast<double>(sr)) * minusTwoR);
}

// A two-pole resonator. After a step y and y1 are equal, so a caller that wants the previous
// output must read y1 before stepping.
struct Res {
    float y = 0, y1 = 0, y2 = 0, a1 = 0, a2 = 0;
    float step(float x) {
        // The grouping is part of the reference: another order of the subtractions rounds
        // differently and breaks a bit-for-bit comparison.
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
        // Events of one block go in list order, and the models compare settings with their copies
        // once per block. Two values for one setting in the same block therefore count as a single
        // change, to the last.
        for (auto& e : events)
            if (e.block == b) m.deliver(e);
        m.control();
        for (int i = 0; i < n; i++) out.push_back(m.sample());
    }
    return out;
}

// A reference created at 44.1 kHz, reseeded as a new object reseeds, played.
template <class Model>
std::vector<float> playReference(const std::vector<Event>& events, int blocks, int perBlock = 64) {
    Model m(44100);
    // The constructors draw nothing, so the first sample takes the first number of the sequence.
    // Without this the draws would carry on from wherever the object under test left them.
    Random_seed(0);
    return playModel(m, events, blocks, perBlock);
}

// Silence means exactly 0, with no tolerance. A NaN counts as sound, and a start past the end
// counts as silent.
inline bool silent(const std::vector<float>& y, size_t from = 0) {
    for (size_t i = from; i < y.size(); i++)
        if (y[i] != 0.0f) return false;
    return true;
}

// Drops the fraction toward zero, so 7.9 becomes 7. The value must fit in 64 bits, since C++
// leaves the result of any other undefined.
inline std::int64_t truncated(float f) { return static_cast<std::int64_t>(f); }
// Zero and negative counts become 1, which keeps the gain formulas from dividing by 0. The pass
// through float rounds large counts as a float field would: 16777217 becomes 16777216.
inline std::int64_t atLeastOne(std::int64_t c) { return static_cast<std::int64_t>(static_cast<float>(c > 0 ? c : 1)); }

// Controls shared by the shaken stand-alone classes: count, damping, shake.
struct Shaken {
    // Shakes feed energy, collisions turn energy into level, and level scales the noise. The
    // fields without a value here must be set by the derived constructor.
    float energy = 0, level = 0, gain, soundDecay, systemDecay;
    std::int64_t count, countCopy;
    // Each copy holds the value last applied. As the pairs start equal, sending 0.9 to a new
    // shaker changes nothing.
    float damp = 0.9f, dampCopy = 0.9f, max = 0.9f, maxCopy = 0.9f;

    // Only stores the value, which takes effect at the next control(). True tells the derived
    // class that the event is used up.
    bool deliverShaken(const Event& e) {
        if (e.selector == "float") count = truncated(e.value);
        else if (e.selector == "shake_damp" || e.selector == "shake_dump") damp = e.value;
        else if (e.selector == "shake_max") max = e.value;
        else return false;
        return true;
    }
    // count (giving n to the gain formula), damping, shake
    template <class Gain>
    void countChange(Gain g) {
        // Compared as floats, so counts that differ only beyond float precision are the same. The
        // count is raised to at least 1 before the gain formula sees it.
        if (static_cast<float>(count) != static_cast<float>(countCopy)) {
            count = countCopy = atLeastOne(count);
            gain = g(static_cast<double>(count));
        }
    }
    // Acts on changes only, so the same shake value sent twice shakes once. A damping of 0.5 gives
    // a decay of 0.999 per sample, and a shake of 0.5 adds 0.05 to the energy, which is capped at
    // 1.
    void dampAndShake() {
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
};

// Needs n above 0, which atLeastOne() ensures. One object gives 0, as ln 1 is 0, and 32 give about
// 3.25; a class keeps its creation gain until the count changes.
inline float lnGain(double n) { return static_cast<float>(std::log(n) * 30.0 / n); }

// cabasa~ and sekere~: the single-resonator engine.
struct Beads : Shaken {
    bool sekere;
    float sr;
    Res r;
    float d1 = 0, d2 = 0;
    float freq, freqCopy;

    Beads(bool isSekere, float rate) : sekere(isSekere), sr(rate) {
        r.a1 = coefficient(sekere ? 5500.0f : 3000.0f, sr, sekere ? -1.2 : -1.4);
        r.a2 = sekere ? 0.36f : 0.49f;
        gain = sekere ? 1.875f : 1.0546875f;
        soundDecay = sekere ? 0.96f : 0.95f;
        systemDecay = sekere ? 0.999f : 0.997f;
        count = countCopy = sekere ? 64 : 512;
        // These differ from the tuning set above. Sending 3000 to a new sekere is no change and
        // leaves its resonator at 5500.
        freq = freqCopy = sekere ? 3000.0f : 2000.0f;
    }
    void deliver(const Event& e) {
        if (deliverShaken(e)) return;
        // Clears only the filter memory. Energy and level stay, so a sounding shaker goes on.
        if (e.selector == "bang") r.y = r.y1 = r.y2 = d1 = d2 = 0;
        else if (e.selector == "res_freq") freq = e.value;
        else if (e.selector == "res_coeff") {
            freq = e.value;
            // Tunes at once with -1.2 for both classes. If the value also differs from freqCopy,
            // control() tunes again with the class's own factor before the next sample.
            r.a1 = coefficient(e.value, sr, -1.2);
        }
    }
    void control() {
        const double factor = sekere ? 40.0 : 120.0;
        // The divisor is ln 4, so this is a logarithm to base 4. It agrees with the creation
        // gains: 64 gives 3 * 40 / 64 = 1.875, and 512 gives 4.5 * 120 / 512 = 1.0546875.
        countChange([factor](double n) { return static_cast<float>(std::log(n) / 1.3862943611198906 * factor / n); });
        if (freq != freqCopy) {
            freqCopy = freq;
            r.a1 = coefficient(freq, sr, sekere ? -1.2 : -1.4);
        }
        dampAndShake();
    }
    float sample() {
        energy = energy * systemDecay;
        // The shift leaves 0 to 1023, so the chance of a collision is count / 1024: 64 objects
        // collide on one sample in 16 on average, and 1024 or more on every sample.
        if (count > (draw() >> 5)) level = gain * energy + level;
        const float x = noise() * level;
        level = level * soundDecay;
        // Read before the step, this is the previous output. The cabasa returns the new output
        // less this one; the sekere returns this one less the output two samples before it, which
        // adds a sample of delay.
        const float p = r.y1;
        const float y = r.step(x);
        if (!sekere) return y - p;
        const float out = p - d2;
        d2 = d1;
        d1 = p;
        return out;
    }
};

// One noise source drives five resonators, and each collision retunes all five at random around
// their set frequencies. New frequencies are therefore not heard before the next collision, and
// control() has no check for them.
struct Sleigh : Shaken {
    float sr, period;
    Res b[5];
    float f[5] = {2500, 5300, 6500, 8300, 9800};
    float e0 = 0, e1 = 0;
    explicit Sleigh(float rate) : sr(rate), period(1.0f / rate) {
        gain = 0.25f, soundDecay = 0.97f, systemDecay = 0.9994f, count = countCopy = 32;
        for (int k = 0; k < 5; k++) b[k].a1 = coefficient(f[k], sr, -1.98), b[k].a2 = 0.9801f;
    }
    void deliver(const Event& e) {
        if (deliverShaken(e)) return;
        if (e.selector == "bang") {
            e0 = e1 = 0;
            for (auto& r : b) r.y = r.y1 = r.y2 = 0;
        }
        const std::string names[5] = {"res_freq", "res_freq1", "res_freq2", "res_freq3", "res_freq4"};
        for (int k = 0; k < 5; k++)
            if (e.selector == names[k]) f[k] = e.value;
    }
    void control() {
        countChange(lnGain);
        dampAndShake();
    }
    float sample() {
        energy = energy * systemDecay;
        if (count > (draw() >> 5)) {
            level = gain * energy + level;
            for (int k = 0; k < 5; k++) {
                // One draw for each resonator, in this order. A sample with a collision takes
                // seven draws in all and one without takes two.
                const float n = noise();
                // The first resonator strays by up to 5 percent, 2500 to between about 2375 and
                // 2625, and the others by up to 3 percent.
                const float g = f[k] + static_cast<float>((n * f[k]) * (k == 0 ? 0.05 : 0.03));
                // Multiplies by the rounded period where coefficient() divides by the rate. The
                // two can round differently, so they are not interchangeable here.
                b[k].a1 = static_cast<float>(std::cos(g * 6.283185307 * static_cast<double>(period)) * -1.98);
            }
        }
        const float x = noise() * level;
        level = soundDecay * level;
        const float y1 = b[0].step(x), y2 = b[1].step(x), y3 = b[2].step(x), y4 = b[3].step(x * 0.5f),
                    y5 = b[4].step(static_cast<float>(x * 0.3));
        const float s = y5 + (y4 + (y3 + (y2 + y1)));
        // The sum from two samples ago less the present one. e0 and e1 must shift only after e1 is
        // read.
        const float out = e1 - s;
        e1 = e0;
        e0 = s;
        return out;
    }
};

struct Bamboo : Shaken {
    float sr;
    Res c[3];
    float centre = 4000, spread = 0, randomness = 0;
    explicit Bamboo(float rate) : sr(rate) {
        gain = 0.8f, soundDecay = 0.95f, systemDecay = 0.99995f, count = countCopy = 5;
        // Unlike the other shaken classes this one starts at 0, so a first shake of 0.9 counts as
        // a change.
        max = maxCopy = 0;
        const float f[3] = {2800, 2240, 3360};
        for (int k = 0; k < 3; k++) c[k].a1 = coefficient(f[k], sr, -1.99), c[k].a2 = 0.990025f;
    }
    void deliver(const Event& e) {
        if (deliverShaken(e)) return;
        if (e.selector == "bang") {
            for (auto& r : c) r.y = r.y1 = r.y2 = 0;
            // countCopy is left alone. If another count was in force, control() sees a change and
            // replaces this gain with lnGain(5), about 9.66; otherwise 0.8 stays.
            count = 5, level = 0, gain = 0.8f;
        }
        if (e.selector == "res_freq") centre = e.value;
        if (e.selector == "res_spread") spread = e.value;
        if (e.selector == "res_random") randomness = e.value;
    }
    void control() {
        countChange(lnGain);
        dampAndShake();
    }
    float sample() {
        energy = energy * systemDecay;
        // The shift leaves 0 to 4095, so five objects collide with a chance of 5 in 4096 per
        // sample.
        if (count > (draw() >> 3)) {
            level = gain * energy + level;
            const double F = centre, S = spread, Q = randomness;
            // The three centres are F, F(1 - S) and F(1 + 2S): 4000 with a spread of 0.2 gives
            // 4000, 3200 and 5600, the last with twice the randomness. Separate statements fix the
            // order of the draws.
            float g = static_cast<float>((noise() * randomness + 1.0) * F);
            c[0].a1 = coefficient(g, sr, -1.99);
            g = static_cast<float>((noise() * randomness + (1.0 - S)) * F);
            c[1].a1 = coefficient(g, sr, -1.99);
            g = static_cast<float>((noise() * (2.0 * Q) + (1.0 + 2.0 * S)) * F);
            c[2].a1 = coefficient(g, sr, -1.99);
        }
        const float x = noise() * level;
        level = soundDecay * level;
        const float y1 = c[0].step(x), y2 = c[1].step(x), y3 = c[2].step(x);
        return y3 + (y2 + y1);
    }
};

struct Tamb : Shaken {
    float sr;
    Res r[3];
    float frame = 3000, frameCopy = 3000, jingle[2] = {3000, 3000};
    float metaRandomness = -1;  // the meta-shaker's jingles: (N f) q + f
    float e0 = 0, e1 = 0;
    explicit Tamb(float rate) : sr(rate) {
        gain = 0.75f, soundDecay = 0.95f, systemDecay = 0.9985f, count = countCopy = 32;
        // The creation tuning is not that of the fields. The frame stays at 2300 until a res_freq
        // other than 3000 arrives, while the jingles move to around their fields' 3000 at the
        // first collision.
        r[0].a1 = coefficient(2300, sr, -1.92), r[0].a2 = 0.9216f;
        r[1].a1 = coefficient(5600, sr, -1.98), r[1].a2 = 0.9801f;
        r[2].a1 = coefficient(8100, sr, -1.98), r[2].a2 = 0.9801f;
    }
    void deliver(const Event& e) {
        if (deliverShaken(e)) return;
        if (e.selector == "bang") {
            e0 = e1 = 0;
            for (auto& q : r) q.y = q.y1 = q.y2 = 0;
        }
        if (e.selector == "res_freq") frame = e.value;
        if (e.selector == "res_freq1") jingle[0] = e.value;
        if (e.selector == "res_freq2") jingle[1] = e.value;
    }
    void control() {
        // 32 objects give 24 / 32 = 0.75, the creation gain.
        countChange([](double n) { return static_cast<float>(24.0 / n); });
        if (frame != frameCopy) {
            frameCopy = frame;
            r[0].a1 = coefficient(frame, sr, -1.92);
        }
        dampAndShake();
    }
    float sample() {
        energy = energy * systemDecay;
        if (count > (draw() >> 5)) {
            level = gain * energy + level;
            for (int k = 0; k < 2; k++) {
                const float n = noise();
                // The two forms round at different points, so a metaRandomness of 0.05 need not
                // match the stand-alone branch bit for bit.
                const float g = metaRandomness >= 0 ? (n * jingle[k]) * metaRandomness + jingle[k]
                                                    : jingle[k] + static_cast<float>((n * jingle[k]) * 0.05);
                r[k + 1].a1 = coefficient(g, sr, -1.98);
            }
        }
        const float x = noise() * level;
        const float x1 = static_cast<float>(x * 0.1), x2 = static_cast<float>(x * 0.8);
        level = soundDecay * level;
        const float y1 = r[0].step(x1), y2 = r[1].step(x2), y3 = r[2].step(x);
        const float s = y3 + (y2 + y1);
        const float out = e1 - s;
        e1 = e0;
        e0 = s;
        return out;
    }
};

// A scrape is a position that climbs to 1 by speed per sample and then stops. It starts at 0, so a
// new guiro sounds without being asked.
struct Guiro {
    float sr;
    float position = 0, speed = 0.00015f, energy = 0.9f, ratchet = 0, level = 0;
    float ratchetStep = 0;  // the meta-shaker's guiro: 0.0005
    Res r[2];
    float e0 = 0, e1 = 0;
    std::int64_t count = 128, countCopy = 128;
    float damp = 0.9f, dampCopy = 0.9f, max = 0.9f, maxCopy = 0.9f;
    float f1 = 2000, f1Copy = 2000, f2 = 3500, f2Copy = 3500;
    explicit Guiro(float rate) : sr(rate) {
        r[0].a1 = coefficient(2500, sr, -1.94), r[1].a1 = coefficient(4000, sr, -1.94);
        r[0].a2 = r[1].a2 = 0.9409f;
    }
    void deliver(const Event& e) {
        if (e.selector == "float") count = truncated(e.value);
        // Acts at once, but a changed shake_max in the same block is applied later, in control(),
        // and overrides this start.
        if (e.selector == "bang") position = 0;
        if (e.selector == "shake_damp") damp = e.value;
        if (e.selector == "shake_max") max = e.value;
        if (e.selector == "res_freq") f1 = e.value;
        if (e.selector == "res_freq2") f2 = e.value;
    }
    void control() {
        if (static_cast<float>(count) != static_cast<float>(countCopy)) count = countCopy = atLeastOne(count);
        if (f1 != f1Copy) f1Copy = f1, r[0].a1 = coefficient(f1, sr, -1.94);
        if (damp != dampCopy) dampCopy = damp, speed = damp < 0 ? 0 : damp;  // a scrape never runs backwards
        // The shake value is where the scrape resumes: 0.5 plays the second half, and 1 or more
        // ends it.
        if (max != maxCopy) maxCopy = max, position = max < 0 ? 0 : max;
        if (f2 != f2Copy) f2Copy = f2, r[1].a1 = coefficient(f2, sr, -1.94);
    }
    float sample() {
        // Written so that a NaN position is silent too. Returning here takes no draws and freezes
        // level, ratchet and resonators until the next scrape.
        if (!(position < 1.0f)) return 0;
        position = position + speed;
        energy = position;
        // The ratchet falls and snaps back to 1 below 0, faster as the position grows: at 0.5 it
        // loses 0.001 a sample, so a tooth lasts about 1000 samples.
        ratchet = static_cast<float>(ratchet - (position * 0.002 + ratchetStep));
        if (ratchet < 0) ratchet = 1.0f;
        if (count > (draw() >> 5)) level = static_cast<float>(level + energy * (ratchet * 512.0));
        const float x = (noise() * ratchet) * level;
        level = soundDecay() * level;
        // Taken before the steps, so the output uses the resonators' previous values. Reading them
        // afterwards would bring the sound one sample forward.
        const float s = r[0].y1 + r[1].y1;
        r[0].step(x);
        r[1].step(x);
        const float out = s - e1;
        e1 = e0;
        e0 = s;
        return out;
    }
    static float soundDecay() { return 0.95f; }
};

// wuter~, both channels interleaved (left, right, left, ...).
struct Wuter {
    float sr;
    Res r[3];
    float level = 0, amp[3] = {0, 0, 0}, freq[3];
    std::int64_t count = 4, countCopy = 4;
    float base = 500, spread = 0.25f, randomness = 0.25f;
    float dump = 0.9f, dumpCopy = 0.9f, max = 0.9f, maxCopy = 0.9f;
    float e0 = 0, e1 = 0, left = 0.76f, right = 0.76f;
    float pendingRight = 0;
    // A frame is computed on the left call and its right half kept for the next one. A block must
    // ask for an even number of samples, or control() would run in the middle of a frame.
    bool haveRight = false;
    explicit Wuter(float rate) : sr(rate) {
        const double angles[3] = {3769.9111842, 7539.8223684, 11309.7335526};
        for (int k = 0; k < 3; k++) {
            freq[k] = static_cast<float>(angles[k] / sr);
            r[k].a1 = static_cast<float>(std::cos(static_cast<double>(freq[k])) * -1.997);
            r[k].a2 = 0.99700224f;
        }
    }
    void deliver(const Event& e) {
        if (e.selector == "float") count = truncated(e.value);
        if (e.selector == "bang") {
            e0 = e1 = 0;
            for (auto& q : r) q.y = q.y1 = q.y2 = 0;
        }
        if (e.selector == "res_freq") base = e.value;
        if (e.selector == "shake_dump") dump = e.value;
        if (e.selector == "shake_max") max = e.value;
    }
    void control() {
        if (static_cast<float>(count) != static_cast<float>(countCopy)) {
            count = countCopy = atLeastOne(count);
            // The gain goes straight to the first resonator's amplitude and then fades like a
            // drop: a count of 10 gives about 6.9, where a collision gives at most about 1.
            amp[0] = lnGain(static_cast<double>(count));
        }
        // Spread and randomness start at 0.25 but their copies at 0.9, so sending 0.9 to a new
        // object leaves them at 0.25.
        if (dump != dumpCopy) dumpCopy = dump, spread = dump;
        if (max != maxCopy) maxCopy = max, randomness = max;
    }
    // one frame: left then right
    float sample() {
        if (haveRight) {
            haveRight = false;
            return pendingRight;
        }
        const int r0 = draw();
        // The integer scaling maps draws to 0 to 32766. Draws 0 and 1 both give 0, so one object
        // collides on either, and a count of 32767 collides on every frame.
        if (count > (r0 * 32767) / 32768) {
            level = 1.0f;
            left = static_cast<float>(static_cast<float>(draw()) * 3.0519e-05);
            right = 1.0f - left;
            // Picks one of three resonators evenly: draws up to 10922 give 0, and the highest,
            // 32767, gives 98301 >> 15 = 2.
            const int j = (3 * draw()) >> 15;
            const float n = noise();
            const double F = base, S = spread, Q = randomness;
            if (j == 0) freq[0] = static_cast<float>((n * randomness + (1.0 - S)) * F);
            if (j == 1) freq[1] = static_cast<float>((n * randomness + 1.0) * F);
            if (j == 2) freq[2] = static_cast<float>((n * (2.0 * Q) + (1.0 + 2.0 * S)) * F);
            amp[j] = std::fabs(noise());
        }
        for (int k = 0; k < 3; k++) {
            amp[k] = static_cast<float>(amp[k] * 0.9985);
            // While a drop is audible its pitch climbs. From an amplitude of 1 that lasts about
            // 4600 frames and raises the frequency by a factor of about 1.58; below the threshold
            // the tuning stays put.
            if (amp[k] > 0.001) {
                freq[k] = static_cast<float>(freq[k] * 1.0001);
                r[k].a1 = coefficient(freq[k], sr, -1.997);
            }
        }
        level = 0.95f * level;
        const float x = noise() * level;
        const float y1 = r[0].step(amp[0] * x), y2 = r[1].step(amp[1] * x), y3 = r[2].step(amp[2] * x);
        const float s = (y3 + (y2 + y1)) * 4.0f;
        const float d = e1 - s;
        e1 = e0;
        e0 = s;
        pendingRight = d * right;
        haveRight = true;
        return left * d;
    }
};

struct Shaker {
    float sr;
    std::int64_t count = 8, countCopy = -1, threshold = 4096;
    float freq = 3200, dump = 0.999f, speed = 0.001f, max = 0;
    // Set apart from the starting values so that the first control() applies every setting.
    float freqCopy = -1, dumpCopy = -1, speedCopy = -1, maxCopy = -1;
    float energy = 0, level = 0, y1 = 0, y2 = 0, a1, a2 = -0.9216f;
    float target = 0, value = 0, rate = 0, attack, decay = 0.001f, sustain = 0, state = 0;
    // the block's working values
    float wCount = 0, wDump = 0, wMax = 0, factor = 0;
    explicit Shaker(float rate_) : sr(rate_) {
        a1 = static_cast<float>(std::cos(20106.1929824 / sr) * static_cast<double>(1.92f));
        attack = static_cast<float>(22.050001047318801 / sr);
    }
    void deliver(const Event& e) {
        if (e.selector == "float") count = truncated(e.value);
        if (e.selector == "bang") y1 = y2 = 0;
        if (e.selector == "res_freq") freq = e.value;
        if (e.selector == "shake_dump") dump = e.value;
        if (e.selector == "shake_speed") speed = e.value;
        if (e.selector == "shake_max") max = e.value;
    }
    void control() {
        // Taken before the conversions below, so the block of a change plays with the raw value
        // and later blocks with the converted one. A shake of 0.5 works as 0.5 for one block, then
        // as 1.
        wCount = static_cast<float>(count), wDump = dump, wMax = max;
        const float wSpeed = speed;
        factor = wCount;
        if (wCount != static_cast<float>(countCopy)) {
            const float m = 129.0f - wCount;
            // The field now holds 129 less the count, and later blocks read that as their factor.
            // The default 8 becomes 121, with a threshold of 32768 / 121, cut to 270.
            count = countCopy = static_cast<std::int64_t>(m);
            // A threshold of 0 is below every draw, so nothing collides, and the test avoids
            // dividing by 0.
            threshold = m > 0 ? static_cast<std::int64_t>(32768.0f / m) : 0;
            factor = m;
        }
        if (freq != freqCopy) {
            freqCopy = freq;
            a2 = -0.9216f;
            // Both coefficients have the opposite sign to those of Res, because sample() adds the
            // feedback terms.
            a1 = static_cast<float>(std::cos(freq * 6.283185307 / sr) * 1.9199999570846558);
        }
        if (wDump != dumpCopy) dump = dumpCopy = static_cast<float>(wDump * 0.02 + 0.98);
        if (wSpeed != speedCopy) {
            speed = speedCopy = static_cast<float>(wSpeed * 0.002);
            // A speed alone does not restart the envelope: a rise under way keeps its old rate,
            // and only the fall uses the new decay.
            const float a = std::fabs(wSpeed);
            attack = static_cast<float>(a * 22050.0 / sr), decay = a, sustain = 0;
        }
        if (wMax != maxCopy) {
            max = maxCopy = wMax + wMax;
            // With a speed of 1.5 from an earlier block, stored as 0.003, a shake of 0.8 gives
            // 0.003 - 0.00002 = 0.00298. At 44.1 kHz that is 0.00149 a sample, about 670 samples
            // to the top. The envelope climbs from its present value, not from 0.
            const float a = std::fabs(wSpeed + static_cast<float>((wMax * 0.5 - 0.5) * 0.0002));
            attack = static_cast<float>(a * 22050.0 / sr), decay = a, sustain = 0;
            target = 1.0f, rate = attack, state = 0;
        }
    }
    float sample() {
        // State 0 rises to the target, 1 falls to the sustain and 2 rests there.
        if (state == 0) {
            value = rate + value;
            if (value > target) value = target, rate = decay, target = sustain, state = 1;
        } else if (state == 1) {
            value = value - decay;
            if (!(value > sustain)) value = sustain, rate = 0, state = 2;
        }
        const float e = value * wMax;
        // The envelope can lift the energy but not pull it down; only the damping lowers it.
        if (e > energy) energy = e;
        energy = energy * wDump;
        if (draw() < threshold) level = (energy * 0.0005f) * factor + level;
        const float x = noise() * level;
        level = level * 0.95f;
        const float y = (a2 * y2) + ((a1 * y1) + x);
        const float out = y - y2;
        y2 = y1;
        y1 = y;
        return out;
    }
};

}  // namespace shakers_test
