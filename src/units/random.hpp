// The library's one random source, shared by every object that draws random
// numbers, so reseeding restarts the sequence for all of them.
//
// It yields exactly the sequence of the C library's rand()/srand() (the
// additive feedback generator of degree 31 with separation 3), but as the
// library's own state: drawing takes no lock, so perform routines may draw
// every sample, and no other code in the host process can shift the
// sequence. Before any seed it is where srand(1) puts it, as rand() is.
#pragma once

#include <cstdint>

struct RandomState {
    std::uint32_t table[31];
    int front;  // the tap that is updated, 3 ahead of `rear`
    int rear;
};

namespace quavelet::detail {

constexpr int randomStep(RandomState& s) {
    const std::uint32_t v = s.table[s.front] += s.table[s.rear];
    if (++s.front == 31) s.front = 0;
    if (++s.rear == 31) s.rear = 0;
    return static_cast<int>(v >> 1);  // the lowest bit is the least random
}

// The state a seed gives (0 counts as 1): the table filled by the minimal
// standard generator (x * 16807 mod 2^31 - 1), then 310 values let go by so
// that the first ones are mixed.
constexpr RandomState seededRandomState(unsigned seed) {
    RandomState s{};
    if (seed == 0) seed = 1;
    s.table[0] = seed;
    // the words are signed 32-bit, so a seed from 2^31 on starts negative
    std::int32_t word = static_cast<std::int32_t>(seed);
    for (int i = 1; i < 31; i++) {
        const std::int64_t hi = word / 127773, lo = word % 127773;
        word = static_cast<std::int32_t>(16807 * lo - 2836 * hi);
        if (word < 0) word += 2147483647;
        s.table[i] = static_cast<std::uint32_t>(word);
    }
    s.front = 3;
    s.rear = 0;
    for (int i = 0; i < 310; i++) randomStep(s);
    return s;
}

extern RandomState randomState;

}  // namespace quavelet::detail

// Reseeds the shared generator (0 counts as 1, as for srand).
inline void Random_seed(unsigned seed) { quavelet::detail::randomState = quavelet::detail::seededRandomState(seed); }

// A uniformly distributed integer 0 .. 2147483647.
inline int Random_full() { return quavelet::detail::randomStep(quavelet::detail::randomState); }

// `n` successive values of Random_full into `out`, as n calls give them, at
// a fraction of their cost: the taps move in runs within the table, without
// a test for the end at every value, and stay in registers.
inline void Random_fill(int* out, int n) {
    RandomState& s = quavelet::detail::randomState;
    int front = s.front, rear = s.rear;
    while (n > 0) {
        const int room = 31 - (front > rear ? front : rear);
        const int run = room < n ? room : n;
        std::uint32_t* f = s.table + front;
        const std::uint32_t* r = s.table + rear;
        for (int i = 0; i < run; i++) out[i] = static_cast<int>((f[i] += r[i]) >> 1);
        out += run;
        n -= run;
        front += run;
        rear += run;
        if (front == 31) front = 0;
        if (rear == 31) rear = 0;
    }
    s.front = front;
    s.rear = rear;
}

// A uniformly distributed integer 0 .. 32767 from one full-range value: its
// top 15 bits, which are better distributed than the low bits.
inline int Random_draw15() { return Random_full() >> 16; }
