#include <gtest/gtest.h>

#include "host/testhost.hpp"
#include "realhost/pdrun.hpp"

// mandolin~ in the real host, sample for sample against the in-process host:
// a ringing note, and a heavily damped one that dies away into the range
// the capture stores as 0.
TEST(RealHostMandolin, EqualsTheInProcessHost) {
    const std::vector<std::vector<testhost::Message>> presets = {
        {{"stringDamping", {0.99f}}, {"bodySize", {1.0f}}, {"setmic", {3.0f}}, {"freq", {300.0f}},
         {"detuning", {0.997f}}, {"pluckPos", {0.3f}}, {"float", {0.8f}}, {"bang", {}}},
        {{"stringDamping", {0.3f}}, {"bodySize", {1.0f}}, {"freq", {500.0f}}, {"float", {0.8f}}, {"bang", {}}},
    };
    auto run = realhost::runPresets("mandolin~", presets, 8192, "mandolin");
    ASSERT_EQ(run.result.exitCode, 0);
    EXPECT_TRUE(realhost::notCreated(run.result.console).empty());
    EXPECT_TRUE(realhost::contains(run.result.console,
                                   "if you believe the mandolin is linear, i've got another one for ya..."));
    EXPECT_TRUE(realhost::contains(run.result.console, "mando: setting mic: 3"));
    ASSERT_EQ(run.real.size(), presets.size());
    for (size_t k = 0; k < presets.size(); k++) {
        EXPECT_NE(run.ours[k][200], 0.0f) << k;
        EXPECT_EQ(run.real[k], run.ours[k]) << k;
    }
}
