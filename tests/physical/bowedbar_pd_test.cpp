#include <gtest/gtest.h>

#include "host/testhost.hpp"
#include "realhost/pdrun.hpp"

// bowedbar~ in the real host, sample for sample against the in-process host:
// one bowed at its defaults once a frequency sets up the modes, one with
// three modes at the top of the range, a steeper friction curve and some
// integration; and one left at creation, which stays silent.
TEST(RealHostBowedBar, EqualsTheInProcessHost) {
    const std::vector<std::vector<testhost::Message>> presets = {
        {{"freq", {523.0f}}},
        {{"float", {1.0f}}, {"bpos", {0.4f}}, {"integration_const_", {0.2f}}, {"GAIN", {0.998f}}, {"freq", {2000.0f}}},
        {},
    };
    auto run = realhost::runPresets("bowedbar~", presets, 8192, "bowedbar");
    ASSERT_EQ(run.result.exitCode, 0);
    EXPECT_TRUE(realhost::notCreated(run.result.console).empty());
    EXPECT_TRUE(realhost::contains(run.result.console, "some people do this for a living..."));
    ASSERT_EQ(run.real.size(), presets.size());
    for (size_t k = 0; k < 2; k++) EXPECT_NE(run.ours[k][4000], 0.0f) << k;
    EXPECT_EQ(run.ours[2], std::vector<float>(8192, 0.0f));
    for (size_t k = 0; k < presets.size(); k++) EXPECT_EQ(run.real[k], run.ours[k]) << k;
}
