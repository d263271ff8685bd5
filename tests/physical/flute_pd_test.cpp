#include <gtest/gtest.h>

#include "host/testhost.hpp"
#include "realhost/pdrun.hpp"

// flute~ in the real host, sample for sample against the in-process host:
// one at its defaults (breath noise and vibrato), one blown harder without
// noise, retuned, with a longer jet.
TEST(RealHostFlute, EqualsTheInProcessHost) {
    const std::vector<std::vector<testhost::Message>> presets = {
        {},
        {{"float", {0.9f}}, {"ng", {0.0f}}, {"vf", {5.0f}}, {"va", {0.04f}}, {"freq", {523.0f}}, {"jd", {0.4f}}},
    };
    auto run = realhost::runPresets("flute~", presets, 8192, "flute");
    ASSERT_EQ(run.result.exitCode, 0);
    EXPECT_TRUE(realhost::notCreated(run.result.console).empty());
    EXPECT_TRUE(realhost::contains(run.result.console, "you can play the flute too"));
    ASSERT_EQ(run.real.size(), presets.size());
    for (size_t k = 0; k < presets.size(); k++) {
        EXPECT_NE(run.ours[k][4000], 0.0f) << k;
        EXPECT_EQ(run.real[k], run.ours[k]) << k;
    }
}
