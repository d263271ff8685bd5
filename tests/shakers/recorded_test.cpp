#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "shakers/reference.hpp"

using namespace testhost;
using shakers_test::Event;

// Each shaker played once at ordinary settings, its samples recorded when
// its exact tests against the description passed, and compared bit for bit
// since. The exact references share the random source with the objects and
// step resonators written as the engine's, so a fault in the shared engine
// or in the random source can pass them; the recording catches it.
namespace {

struct Recording {
    const char* className;
    std::vector<Event> events;
    int blocks;
    std::uint64_t fingerprint;
};

// Both outlets of a two-outlet class, one after the other.
std::vector<float> playAll(const Recording& r) {
    Object o(r.className);
    std::vector<float> out, right;
    for (int b = 0; b < r.blocks; b++) {
        for (auto& e : r.events)
            if (e.block == b) physical_test::deliver(o, e);
        const auto y = o.run(1);
        out.insert(out.end(), y[0].begin(), y[0].end());
        if (y.size() > 1) right.insert(right.end(), y[1].begin(), y[1].end());
    }
    out.insert(out.end(), right.begin(), right.end());
    return out;
}

}  // namespace

TEST(ShakersRecorded, SamplesAsRecorded) {
    const Recording recordings[] = {
        {"cabasa~", {{0, "shake_max", 0.5f}, {30, "float", 200}, {30, "shake_max", 0.7f}}, 60, 0x5a21f8d769465486},
        {"sekere~", {{0, "shake_max", 0.5f}, {30, "res_coeff", 4000}, {30, "shake_max", 0.7f}}, 60, 0x03339c7e7cbb2189},
        {"sleigh~", {{0, "shake_max", 0.5f}, {30, "res_freq1", 5000}, {30, "shake_max", 0.7f}}, 60, 0x085124ea9cef1361},
        {"bamboo~", {{0, "float", 300}, {0, "shake_max", 0.5f}, {20, "res_spread", 0.2f}, {20, "res_random", 0.1f}},
         60, 0x0ebe9b80f92a17dd},
        {"tamb~", {{0, "shake_max", 0.5f}, {30, "res_freq2", 4000}, {30, "shake_max", 0.7f}}, 60, 0xf306b5200ed11543},
        {"guiro~", {{0, "bang"}, {40, "res_freq2", 3000}, {40, "bang"}}, 80, 0x102520aefa2c8d6c},
        {"wuter~", {{0, "float", 300}, {30, "res_freq", 700}}, 60, 0xa00d23d7acd46d70},
        {"shaker~", {{2, "shake_speed", 1.5f}, {3, "shake_max", 0.8f}, {30, "float", 50}, {30, "shake_max", 0.5f}},
         60, 0x6f669041cd9249db},
        {"metashake~", {{0, "shake_max", 0.5f}, {20, "bamboo"}, {20, "float", 30}, {20, "shake_max", 0.6f},
                        {40, "guiro"}, {40, "shake_max", 0.2f}}, 70, 0x0b62d7ff883a03f1},
    };
    for (const auto& r : recordings) {
        Host host;
        Random_seed(1);
        const auto y = playAll(r);
        float peak = 0;
        for (float v : y) peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.001f) << r.className;
        EXPECT_EQ(physical_test::fingerprint(y), r.fingerprint)
            << r.className << " plays " << physical_test::fingerprintText(y);
    }
}
