/*
 * Checks the stored strike tables first as data, then as sound. The format test walks single
 * samples, while the sound test reduces whole tables to a spectral centroid and to the energies of
 * chosen stretches. Both helpers take raw pointers, so a caller must keep its counts and ranges
 * within the table.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "modal/strike_tables.hpp"

using namespace quavelet::strike;

namespace {

// Power-weighted mean frequency of x taken at `rate` samples a second.
double centroid(const float* x, int n, double rate) {
    double weighted = 0, total = 0;
    // Bin 0 is left out so that a constant offset cannot pull the mean down. Bin b stands for b *
    // rate / n: 22050 over 223 samples gives steps of about 99 Hz.
    for (int b = 1; b < n / 2; b++) {
        double re = 0, im = 0;
        for (int k = 0; k < n; k++) {
            re += x[k] * std::cos(2 * M_PI * b * k / n);
            im -= x[k] * std::sin(2 * M_PI * b * k / n);
        }
        const double p = re * re + im * im;
        weighted += p * b * rate / n, total += p;
    }
    return weighted / total;
}

double energy(const float* x, int from, int to) {
    double e = 0;
    for (int k = from; k < to; k++) e += static_cast<double>(x[k]) * x[k];
    return e;
}

}  // namespace

TEST(StrikeTables, Format) {
    EXPECT_EQ(&vibrastk1, &marmstk1);
    struct Case {
        const float* table;
        int length, sounding;
    } cases[] = {{marmstk1.data(), 256, 223}, {britestk.data(), 2048, 2048}};
    for (auto& c : cases) {
        float peak = 0;
        for (int i = 0; i < c.length; i++) {
            const double steps = c.table[i] / kUnit;
            EXPECT_EQ(steps, std::round(steps)) << i;
            EXPECT_LE(std::fabs(steps), 32767.0);
            // Tests both directions: marmstk1 has no zero in samples 0 to 222 and nothing but
            // zeros from 223 to 255.
            EXPECT_EQ(c.table[i] != 0.0f, i < c.sounding) << i;
            peak = std::max(peak, std::fabs(c.table[i]));
        }
        EXPECT_GT(peak, 0.5e6f);
    }
    float peak = 0;
    for (float v : britestk) peak = std::max(peak, std::fabs(v));
    EXPECT_EQ(britestk[2047], britestk[2046]);
    EXPECT_NEAR(britestk[2047] / peak, 0.012, 0.001);
}

// Heard at the speeds the instruments play them: a short woody click, and
// a brighter bell strike that dies into its slow swell.
TEST(StrikeTables, SoundLikeTheirStrikes) {
    const double wood = centroid(marmstk1.data(), 223, 22050), bell = centroid(britestk.data(), 2048, 308700);
    EXPECT_GT(wood, 1000);
    EXPECT_LT(wood, 5000);
    EXPECT_GT(bell, 1.3 * wood);
    EXPECT_LT(energy(marmstk1.data(), 173, 223), 0.05 * energy(marmstk1.data(), 0, 50));
    // The late stretch has 1048 samples against 300, so per sample it must stay under about 0.6
    // percent of the strike.
    EXPECT_LT(energy(britestk.data(), 1000, 2048), 0.02 * energy(britestk.data(), 0, 300));
}
