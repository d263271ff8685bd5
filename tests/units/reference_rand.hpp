// The reference for the library's random source: the sequence of glibc's
// rand() and srand(), which the library replays on every platform. Where the
// C library is glibc, the reference is rand() itself. Elsewhere (Windows' C
// library has a generator of its own) it is glibc's generator as documented,
// written out here: the table filled from the seed by the minimal standard
// generator, the first 310 values dropped, then each value the sum of those
// 31 and 3 places back, halved. A test checks this writing against rand()
// where rand() is glibc's, and against known values everywhere.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace reference {

class GlibcRand {
public:
    explicit GlibcRand(unsigned seed) { reseed(seed); }
    void reseed(unsigned seed) {
        r_[0] = static_cast<std::int32_t>(seed == 0 ? 1 : seed);
        for (int i = 1; i < 31; i++) {
            // 16807 * r mod (2^31 - 1), in signed 64-bit arithmetic
            std::int64_t v = (16807 * static_cast<std::int64_t>(r_[i - 1])) % 2147483647;
            if (v < 0) v += 2147483647;
            r_[i] = static_cast<std::int32_t>(v);
        }
        for (int i = 31; i < 34; i++) r_[i] = r_[i - 31];
        n_ = 34;
        for (int i = 34; i < 344; i++) step();
    }
    int next() { return static_cast<int>(step() >> 1); }

private:
    // the last 34 values r[n-34] .. r[n-1], kept in a ring
    std::uint32_t step() {
        const std::uint32_t v = static_cast<std::uint32_t>(at(n_ - 31)) + static_cast<std::uint32_t>(at(n_ - 3));
        r_[n_ % 34] = static_cast<std::int32_t>(v);
        n_++;
        return v;
    }
    std::int32_t at(long i) const { return r_[i % 34]; }
    std::int32_t r_[34];
    long n_ = 0;
};

inline GlibcRand& written() {
    static GlibcRand g(1);
    return g;
}

// srand() and rand() of the reference sequence.
inline void srand(unsigned seed) {
#ifdef __GLIBC__
    std::srand(seed);
#else
    written().reseed(seed);
#endif
}
inline int rand() {
#ifdef __GLIBC__
    return std::rand();
#else
    return written().next();
#endif
}

}  // namespace reference
