#include <gtest/gtest.h>

#include "host/testhost.hpp"
#include "realhost/pdrun.hpp"

// brass~ in the real host, sample for sample against the in-process host:
// one blown at its creation tuning with vibrato, one retuned with the lips at
// twice the note and the full slide.
TEST(RealHostBrass, EqualsTheInProcessHost) {
    const std::vector<std::vector<testhost::Message>> presets = {
        {{"maxPressure", {0.5f}}, {"vibrGain", {0.02f}}},
        {{"maxPressure", {0.7f}}, {"vibrGain", {0.0f}}, {"float", {2.0f}}, {"slideTargetMult", {1.0f}},
         {"freq", {196.0f}}},
    };
    auto run = realhost::runPresets("brass~", presets, 8192, "brass");
    ASSERT_EQ(run.result.exitCode, 0);
    EXPECT_TRUE(realhost::notCreated(run.result.console).empty());
    EXPECT_TRUE(realhost::contains(run.result.console, "what exactly is that sound?"));
    ASSERT_EQ(run.real.size(), presets.size());
    for (size_t k = 0; k < presets.size(); k++) {
        EXPECT_NE(run.ours[k][4000], 0.0f) << k;
        EXPECT_EQ(run.real[k], run.ours[k]) << k;
    }
}
