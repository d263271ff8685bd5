#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "physical/body_tables.hpp"

using namespace quavelet::body;

namespace {
std::vector<double> responseOf(int k) {
    const float* r = response(mand, k);
    return std::vector<double>(r, r + kResponseLength - 1);
}
// Energy share of a band, from a DFT of the response.
double bandShare(const std::vector<double>& x, double lo, double hi) {
    double in = 0, all = 0;
    for (int b = 1; b < 1024; b++) {
        const double f = b * 44100.0 / 2048;
        double re = 0, im = 0;
        for (size_t n = 0; n < x.size(); n++) {
            re += x[n] * std::cos(2 * M_PI * b * n / 2048.0);
            im -= x[n] * std::sin(2 * M_PI * b * n / 2048.0);
        }
        const double p = re * re + im * im;
        all += p;
        if (f >= lo && f <= hi) in += p;
    }
    return in / all;
}
}  // namespace

TEST(BodyTables, FormatOfTheTwelveResponses) {
    EXPECT_EQ(&blotar, &mand);
    EXPECT_EQ(mand.size(), 8652u);
    for (int k = 0; k < kResponses; k++) {
        const float* r = response(mand, k);
        EXPECT_EQ(r[0], 0.0f) << k;    // silent until the body is struck
        EXPECT_EQ(r[720], 0.0f) << k;  // the closing 0
        float peak = 0;
        for (int i = 0; i < kResponseLength; i++) {
            const double steps = r[i] / kUnit;
            EXPECT_EQ(steps, std::round(steps)) << k << " " << i;
            EXPECT_LE(std::fabs(steps), 32767.0);
            peak = std::max(peak, std::fabs(r[i]));
        }
        EXPECT_GT(peak, 0.5e6f) << k;  // a well-used 16-bit range
    }
}

// Body resonances between about 100 Hz and 6 kHz that die within the
// response, starting with a bright click.
TEST(BodyTables, SoundLikeASmallBody) {
    for (int k = 0; k < kResponses; k++) {
        const auto x = responseOf(k);
        EXPECT_GT(bandShare(x, 90, 6500), 0.85) << k;
        size_t onset = 0;
        while (x[onset] == 0) onset++;
        EXPECT_LT(onset, 50u) << k;
        double head = 0, tail = 0;
        for (size_t n = onset; n < onset + 100; n++) head += x[n] * x[n];
        for (size_t n = 620; n < 720; n++) tail += x[n] * x[n];
        EXPECT_LT(tail, head * 1e-2) << k;
        // brighter in its first millisecond than in its ring
        const double click = bandShare(std::vector<double>(x.begin() + onset, x.begin() + onset + 44), 2000, 22050);
        const double ring = bandShare(std::vector<double>(x.begin() + 200, x.end()), 2000, 22050);
        EXPECT_GT(click, 2 * ring) << k;
    }
}

// Each microphone hears the modes with its own weights and signs.
TEST(BodyTables, MicrophonesDiffer) {
    for (int a = 0; a < kResponses; a++) {
        for (int b = a + 1; b < kResponses; b++) {
            const auto x = responseOf(a), y = responseOf(b);
            double xy = 0, xx = 0, yy = 0;
            for (size_t n = 0; n < x.size(); n++) xy += x[n] * y[n], xx += x[n] * x[n], yy += y[n] * y[n];
            EXPECT_LT(std::fabs(xy) / std::sqrt(xx * yy), 0.9) << a << " " << b;
        }
    }
}
