#include <gtest/gtest.h>

#include "host/testhost.hpp"
#include "realhost/pdrun.hpp"

// bowed~ in the real host, sample for sample against the in-process host:
// one at its defaults (with vibrato), one bowed nearer the bridge, retuned,
// with a steeper friction curve and no vibrato.
TEST(RealHostBowed, EqualsTheInProcessHost) {
    const std::vector<std::vector<testhost::Message>> presets = {
        {},
        {{"float", {3.0f}}, {"bpos", {0.1f}}, {"bv", {0.3f}}, {"va", {0.0f}}, {"freq", {392.0f}}},
    };
    auto run = realhost::runPresets("bowed~", presets, 8192, "bowed");
    ASSERT_EQ(run.result.exitCode, 0);
    EXPECT_TRUE(realhost::notCreated(run.result.console).empty());
    EXPECT_TRUE(realhost::contains(run.result.console, "scritch, scritch, SCRITCH..."));
    ASSERT_EQ(run.real.size(), presets.size());
    for (size_t k = 0; k < presets.size(); k++) {
        EXPECT_NE(run.ours[k][4000], 0.0f) << k;
        EXPECT_EQ(run.real[k], run.ours[k]) << k;
    }
}
