#include <gtest/gtest.h>

#include "host/testhost.hpp"
#include "realhost/pdrun.hpp"

// clarinet~ in the real host, sample for sample against the in-process host:
// one blown with breath noise and vibrato, one without noise, retuned and
// with its own reed slope.
TEST(RealHostClarinet, EqualsTheInProcessHost) {
    const std::vector<std::vector<testhost::Message>> presets = {
        {{"maxPressure", {0.7f}}, {"noiseGain", {0.1f}}, {"vf", {5.5f}}, {"vibrGain", {0.05f}}, {"freq", {220.0f}},
         {"float", {-0.3f}}},
        {{"maxPressure", {0.8f}}, {"noiseGain", {0.0f}}, {"freq", {466.0f}}, {"float", {-0.4f}}},
    };
    auto run = realhost::runPresets("clarinet~", presets, 8192, "clarinet");
    ASSERT_EQ(run.result.exitCode, 0);
    EXPECT_TRUE(realhost::notCreated(run.result.console).empty());
    EXPECT_TRUE(realhost::contains(run.result.console, "just try to sound like Wobbleton!"));
    ASSERT_EQ(run.real.size(), presets.size());
    for (size_t k = 0; k < presets.size(); k++) {
        EXPECT_NE(run.ours[k][4000], 0.0f) << k;
        EXPECT_EQ(run.real[k], run.ours[k]) << k;
    }
}
