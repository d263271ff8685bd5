#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "shakers/models.hpp"

// The engine's pieces directly: the resonator's order of operations and
// coefficient, the collision test, shaking, counts and the gain formulas
// (against the presets' own constants).

TEST(ShakerEngine, ResonatorStepsInItsOrder) {
    Resonator r{0, 0.3f, -0.7f, -1.4f, 0.49f};
    const float y = Resonator_tick(&r, 0.25f);
    EXPECT_EQ(y, (0.25f - -1.4f * 0.3f) - 0.49f * -0.7f);
    EXPECT_EQ(r.y1, y);
    EXPECT_EQ(r.y2, 0.3f);
    // the creation constants (6.283185307 times the frequency) and the
    // formula agree to the bit
    EXPECT_EQ(Resonator_coefficient(3000.0f, 44100.0f, -1.4),
              static_cast<float>(std::cos(18849.555921 / 44100.0) * -1.4));
    EXPECT_EQ(Resonator_coefficient(5500.0f, 48000.0f, -1.2),
              static_cast<float>(std::cos(34557.5191885 / 48000.0) * -1.2));
    // the product with the period rounds differently from the quotient
    int differ = 0;
    for (float f = 1000.0f; f < 2000.0f; f += 7.0f)
        differ += Resonator_coefficientByPeriod(f, 1.0f / 44100.0f, -1.98) != Resonator_coefficient(f, 44100.0f, -1.98);
    EXPECT_GT(differ, 0);
}

// A resonator's output is held within the limit, exactly as computed below
// it; a NaN passes. At the block's end a resonator at the limit (or not
// finite) and an output delay beyond it start again from silence.
TEST(ShakerEngine, ResonatorIsHeldWithinItsLimit) {
    Resonator r{0, 6e7f, -6e7f, -1.99f, 0.990025f};
    const float below = (0.5f - -1.99f * 6e7f) - 0.990025f * -6e7f;  // about 1.8e8
    ASSERT_GT(below, kResonatorLimit);
    EXPECT_EQ(Resonator_tick(&r, 0.5f), kResonatorLimit);
    Resonator s{0, 3e7f, 1e7f, -1.2f, 0.5f};
    EXPECT_EQ(Resonator_tick(&s, 0.5f), (0.5f - -1.2f * 3e7f) - 0.5f * 1e7f);
    Resonator n{0, std::numeric_limits<float>::quiet_NaN(), 0, -1.2f, 0.5f};
    EXPECT_TRUE(std::isnan(Resonator_tick(&n, 0.5f)));

    Resonator_recover(&r);
    EXPECT_EQ(r.y1, 0.0f);
    EXPECT_EQ(r.y2, 0.0f);
    Resonator_recover(&s);  // below the limit: kept
    EXPECT_EQ(s.y2, 3e7f);
    OutputDelay d{2e8f, 1.0f};
    OutputDelay_recover(&d);
    EXPECT_EQ(d.e0, 0.0f);
    EXPECT_EQ(d.e1, 0.0f);
    OutputDelay e{std::numeric_limits<float>::quiet_NaN(), 5e7f};
    OutputDelay_recover(&e);
    EXPECT_EQ(e.e0, 0.0f);
    EXPECT_EQ(e.e1, 5e7f);
}

TEST(ShakerEngine, CollisionsCompareIntegerAndFractionalCounts) {
    // a count of 2.5 collides with the shifted draws 0, 1 and 2
    for (int d : {0, 1, 2}) EXPECT_TRUE(Shaker_collides(2.5f, d)) << d;
    EXPECT_FALSE(Shaker_collides(2.5f, 3));
    EXPECT_TRUE(Shaker_collides(std::int64_t{3}, 2));
    EXPECT_FALSE(Shaker_collides(std::int64_t{3}, 3));
    EXPECT_TRUE(Shaker_collides(std::int64_t{1024}, 1023));  // every sample
}

// The collision chosen by bits gives the level the branch gives, bit for
// bit: signed zeros, a product that overflows, non-finite levels.
TEST(ShakerEngine, CollisionByBitsEqualsTheBranch) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float gains[] = {0.0f, 1.0546875f, 31.8f};
    const float energies[] = {0.0f, -0.0f, 0.5f, -0.25f, -3e38f, 1e-30f};
    const float levels[] = {0.0f, -0.0f, 0.75f, -1e-38f, 3e38f, inf, -inf, nan};
    for (float g : gains)
        for (float e : energies)
            for (float l : levels)
                for (bool collides : {false, true}) {
                    Particles byBranch{e, l, g, 0.95f, 0.997f}, byBits = byBranch;
                    if (collides) Particles_collide(&byBranch);
                    Particles_collideWhere(&byBits, collides);
                    EXPECT_EQ(std::bit_cast<std::uint32_t>(byBits.level), std::bit_cast<std::uint32_t>(byBranch.level))
                        << "gain " << g << " energy " << e << " level " << l << " collides " << collides;
                }
}

TEST(ShakerEngine, ShakingAndDamping) {
    Particles p{0.95f, 0, 0, 0, 0};
    Particles_shake(&p, 0.9f);
    EXPECT_EQ(p.energy, 1.0f);  // capped
    Particles_shake(&p, -3.0f);
    EXPECT_EQ(p.energy, static_cast<float>(1.0 + static_cast<double>(-3.0f) * 0.1));  // no lower bound
    EXPECT_EQ(Shaker_systemDecay(0.9f), static_cast<float>(static_cast<double>(0.9f) * 0.002 + 0.998));
}

TEST(ShakerEngine, CountsAtTheNextBlock) {
    for (auto [sent, want] : {std::pair{0.0f, 1LL}, {-5.0f, 1LL}, {0.7f, 1LL}, {40.9f, 40LL}}) {
        std::int64_t count = Shaker_count(sent), copy = 32;
        EXPECT_TRUE(Shaker_noticeCount(&count, &copy)) << sent;
        EXPECT_EQ(count, want);
        EXPECT_EQ(copy, want);
        EXPECT_FALSE(Shaker_noticeCount(&count, &copy));
    }
    // beyond the integers, and NaN, without undefined behaviour
    for (float f : {std::numeric_limits<float>::infinity(), 1e30f, std::numeric_limits<float>::quiet_NaN()}) {
        std::int64_t count = Shaker_count(f), copy = 1;
        Shaker_noticeCount(&count, &copy);
        EXPECT_GE(count, 1) << f;
    }
}

// The gains the presets start with are the formulas for their counts.
TEST(ShakerEngine, PresetGainsAreTheFormulas) {
    EXPECT_EQ(Shaker_gainLog4(512, 120.0), 1.0546875f);  // cabasa
    EXPECT_EQ(Shaker_gainLog4(64, 40.0), 1.875f);        // sekere
    EXPECT_EQ(Shaker_gainLn(32, 30.0), 3.2491274f);      // the meta-shaker's sleigh bells
    EXPECT_EQ(Shaker_gainLog4(25, 40.0), 3.715085f);     // its maraca
    // counts where ln 4 to fewer digits than a double holds gives another float
    EXPECT_EQ(Shaker_gainLog4(68, 40.0), 0x1.ca59a2p+0f);
    EXPECT_EQ(Shaker_gainLog4(73, 120.0), 0x1.459a0ap+2f);
    EXPECT_EQ(Shaker_gainLn(1, 30.0), 0.0f);             // one object adds nothing
    EXPECT_EQ(Shaker_gainLn(std::numeric_limits<double>::infinity(), 30.0), 0.0f);  // the limit, not NaN
}

TEST(ShakerEngine, OutputDelayGivesTheValueTwoSamplesBack) {
    OutputDelay d{0, 0};
    EXPECT_EQ(OutputDelay_push(&d, 1.0f), 0.0f);
    EXPECT_EQ(OutputDelay_push(&d, 2.0f), 0.0f);
    EXPECT_EQ(OutputDelay_push(&d, 3.0f), 1.0f);
    EXPECT_EQ(OutputDelay_push(&d, 4.0f), 2.0f);
}

// The sleigh bells' block run against their one-sample step, bit for bit,
// over blocks that ring as usual and that pass the rest level within a chunk
// (run again clamped).
namespace {

std::vector<std::uint32_t> bitsOf(const std::vector<float>& v) {
    std::vector<std::uint32_t> b;
    for (float f : v) b.push_back(std::bit_cast<std::uint32_t>(f));
    return b;
}

}  // namespace

TEST(ShakerEngine, SleighBellsRunGivesTheSamplesOfItsTicks) {
    struct Case {
        const char* name;
        float base0;
        float rate;
        std::int64_t count;
        float ringing;  // the first bell's past output at the start
    };
    for (const Case& c : {Case{"ordinary", 2500.0f, 44100.0f, 32, 0.0f},
                          Case{"near half the rate", 11100.0f, 22050.0f, 128, 0.0f},
                          Case{"past the rest level", 2500.0f, 44100.0f, 32, 2e4f}}) {
        SCOPED_TRACE(c.name);
        const float base[5] = {c.base0, 5300.0f, 6500.0f, 8300.0f, 9800.0f};
        std::vector<float> out[2];
        for (int way = 0; way < 2; way++) {
            Random_seed(3);
            Particles p{1.0f, 0.0f, Shaker_gainLn(static_cast<double>(c.count), 30.0), 0.97f, 0.9994f};
            Resonator bells[5];
            for (int k = 0; k < 5; k++) {
                Resonator_clear(&bells[k]);
                bells[k].a1 = Resonator_coefficient(base[k], c.rate, -1.98);
                bells[k].a2 = 0.9801f;
            }
            bells[0].y1 = c.ringing;
            OutputDelay d;
            OutputDelay_clear(&d);
            float block[128];
            for (int b = 0; b < 16; b++) {
                if (way == 0)
                    SleighBells_run(&p, std::span(bells), base, 1.0f / c.rate, c.count, &d, block, 128);
                else
                    for (float& s : block) s = SleighBells_tick(&p, std::span(bells), base, 1.0f / c.rate, c.count, &d);
                out[way].insert(out[way].end(), block, block + 128);
                if (Voice_restAbove(std::span(bells), &d, kSleighBellsRest)) p.energy = p.level = 0.0f;
            }
        }
        EXPECT_EQ(bitsOf(out[0]), bitsOf(out[1]));
    }
}
