#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "shakers/reference.hpp"

using namespace testhost;
using shakers_test::Event;

// A value that is not finite while a shaker sounds may spoil that block and
// the next, but once ordinary values are back the shaker is finite again
// and sounds: no state it keeps (resonators, coefficients tuned at
// collisions, energy, level, the scrape, the envelope, the drops) stays
// spoilt.
TEST(ShakerRecovery, SoundsAgainAfterNonFiniteValues) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::string className;
        std::vector<Event> sounding, hostile, restore;
    };
    const std::vector<Event> shake = {{0, "shake_max", 0.5f}};
    const std::vector<Case> cases = {
        {"cabasa~", shake, {{0, "shake_max", nan}}, {{0, "shake_max", 0.6f}}},
        {"sekere~", shake, {{0, "res_coeff", inf}}, {{0, "res_coeff", 3000.0f}, {0, "shake_max", 0.6f}}},
        {"sleigh~", shake, {{0, "res_freq", nan}}, {{0, "res_freq", 2500.0f}, {0, "shake_max", 0.6f}}},
        {"bamboo~", {{0, "float", 300.0f}, {0, "shake_max", 0.5f}}, {{0, "res_random", inf}},
         {{0, "res_random", 0.1f}, {0, "shake_max", 0.6f}}},
        {"tamb~", shake, {{0, "res_freq1", nan}}, {{0, "res_freq1", 3000.0f}, {0, "shake_max", 0.6f}}},
        {"guiro~", {{0, "bang"}}, {{0, "shake_max", -1e30f}}, {{0, "shake_max", 0.5f}}},
        {"wuter~", {{0, "float", 300.0f}}, {{0, "res_freq", inf}}, {{0, "res_freq", 500.0f}}},
        {"shaker~", shake, {{0, "shake_max", nan}}, {{0, "shake_max", 0.6f}}},
        {"metashake~", {{0, "bamboo"}, {0, "shake_max", 0.5f}}, {{0, "float", inf}},
         {{0, "float", 30.0f}, {0, "shake_max", 0.6f}}},
        {"metashake~", {{0, "guiro"}}, {{0, "scrapeVel", -inf}}, {{0, "scrapeVel", 0.0002f}, {0, "shake_max", 0.1f}}},
    };
    for (const auto& c : cases) {
        Host host;
        Object o(c.className);
        for (const auto& e : c.sounding) physical_test::deliver(o, e);
        o.run1(4);
        for (const auto& e : c.hostile) physical_test::deliver(o, e);
        o.run1(4);
        for (const auto& e : c.restore) physical_test::deliver(o, e);
        const auto y = o.run1(60);
        int sounding = 0;
        for (size_t i = 64; i < y.size(); i++) {
            ASSERT_TRUE(std::isfinite(y[i])) << c.className << " after " << c.hostile[0].selector << ": sample " << i;
            sounding += y[i] != 0.0f;
        }
        EXPECT_GT(sounding, 100) << c.className << " after " << c.hostile[0].selector;
    }
}
