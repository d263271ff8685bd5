// The library's one random source: the process-wide standard generator.
// Every object that draws random numbers shares it, so reseeding restarts
// the sequence for all of them.
#pragma once

#include <cstdlib>

// The 15-bit draw below takes the top bits of a 31-bit value.
static_assert(RAND_MAX == 2147483647, "the random source needs a 31-bit rand()");

// Reseeds the shared generator.
inline void Random_seed(unsigned seed) { std::srand(seed); }

// A uniformly distributed integer 0 .. 2147483647.
inline int Random_full() { return std::rand(); }

// A uniformly distributed integer 0 .. 32767 from one full-range value: its
// top 15 bits (rand() >> 16), which are better distributed than the low bits.
inline int Random_draw15() { return std::rand() >> 16; }
