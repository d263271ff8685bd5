// The library's one random source, shared by every object that draws random
// numbers, so reseeding restarts the sequence for all of them.
//
// It yields exactly the sequence of the C library's rand()/srand() (the
// additive feedback generator of degree 31 with separation 3), but as the
// library's own state: drawing takes no lock, so perform routines may draw
// every sample, and no other code in the host process can shift the
// sequence. Before any seed it is where srand(1) puts it, as rand() is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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
// a fraction of their cost. Value k of the sequence is value k - 31 plus
// value k - 3 (the tap 3 behind is the value drawn 3 before), so three
// values at a time depend only on values drawn before them: they are summed
// in vector lanes, with the three values before them carried in a register.
// The table is laid out oldest value first ahead of a run, the run appended,
// and the last 31 values go back into the table. Integer sums wrap alike in
// lanes and one by one: every value is the one n calls give.
inline void Random_fill(int* out, int n) {
    using Words4 = std::uint32_t __attribute__((vector_size(16)));
    constexpr int kTable = 31, kRun = 64;
    RandomState& s = quavelet::detail::randomState;
    // the table from its oldest value, then a run, then room for the lanes
    // that pass the run's end
    std::uint32_t h[kTable + kRun + 4];
    int front = s.front;
    while (n > 0) {
        const int run = n < kRun ? n : kRun;
        std::memcpy(h, s.table + front, static_cast<std::size_t>(kTable - front) * sizeof(std::uint32_t));
        std::memcpy(h + (kTable - front), s.table, static_cast<std::size_t>(front) * sizeof(std::uint32_t));
        Words4 last{h[kTable - 3], h[kTable - 2], h[kTable - 1], 0};  // lanes 0-2: the three values before
        for (int m = 0; m < run; m += 3) {
            Words4 old;
            std::memcpy(&old, h + m, sizeof old);  // values m .. m + 2 drawn 31 before (lane 3 unused)
            last += old;
            std::memcpy(h + kTable + m, &last, sizeof last);  // lane 3 is overwritten by the next three
        }
        for (int i = 0; i < run; i++) out[i] = static_cast<int>(h[kTable + i] >> 1);  // the lowest bit is the least random
        front = (front + run) % kTable;
        std::memcpy(s.table + front, h + run, static_cast<std::size_t>(kTable - front) * sizeof(std::uint32_t));
        std::memcpy(s.table, h + run + (kTable - front), static_cast<std::size_t>(front) * sizeof(std::uint32_t));
        out += run;
        n -= run;
    }
    s.front = front;
    s.rear = front < 3 ? front + kTable - 3 : front - 3;
}

// A uniformly distributed integer 0 .. 32767 from one full-range value: its
// top 15 bits, which are better distributed than the low bits.
inline int Random_draw15() { return Random_full() >> 16; }
