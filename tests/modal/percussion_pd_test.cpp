#include <gtest/gtest.h>

#include "host/testhost.hpp"
#include "realhost/pdrun.hpp"

// marimba~, vibraphone~ and agogo~ in the real host, sample for sample
// against the in-process host: struck with hardness and position, with
// vibrato, and with a note-on right at load.
TEST(RealHostModalPercussion, EqualsTheInProcessHost) {
    const std::vector<std::vector<testhost::Message>> presets = {
        {{"freq", {330.0f}}, {"float", {0.6f}}, {"spos", {0.3f}}, {"sa", {0.9f}}},
        {{"vf", {5.0f}}, {"va", {0.2f}}, {"freq", {196.0f}}, {"float", {0.3f}}, {"sa", {1.0f}}},
        {{"sa", {0.5f}}, {"freq", {700.0f}}, {"noteon", {}}},
    };
    for (const std::string name : {"agogo", "marimba", "vibraphone"}) {
        auto run = realhost::runPresets(name + "~", presets, 8192, name);
        ASSERT_EQ(run.result.exitCode, 0) << name;
        EXPECT_TRUE(realhost::notCreated(run.result.console).empty()) << name;
        EXPECT_TRUE(realhost::contains(run.result.console, name + "...")) << name;
        ASSERT_EQ(run.real.size(), presets.size()) << name;
        for (size_t k = 0; k < presets.size(); k++) {
            EXPECT_NE(run.ours[k][100], 0.0f) << name << " " << k;
            EXPECT_EQ(run.real[k], run.ours[k]) << name << " " << k;
        }
    }
}
