#include <gtest/gtest.h>

#include "host/testhost.hpp"
#include "realhost/pdrun.hpp"

// blotar~ in the real host, sample for sample against the in-process host:
// one plucked and blown with breath noise, one only plucked, which dies away
// into the range the capture stores as 0. Both draw breath noise from the
// library's random source on every sample, in turn, block by block: the
// comparison runs them in the real host's order and from a fresh source.
TEST(RealHostBlotar, EqualsTheInProcessHost) {
    const std::vector<std::vector<testhost::Message>> presets = {
        {{"bodySize", {1.0f}}, {"bp", {0.9f}}, {"jr", {0.5f}}, {"er", {0.5f}}, {"jd", {900.0f}}, {"ng", {0.05f}},
         {"vf", {5.0f}}, {"va", {0.05f}}, {"setmic", {-1.0f}}, {"freq", {330.0f}}, {"filterRatio", {0.8f}},
         {"float", {0.5f}}, {"bang", {}}},
        {{"bodySize", {1.0f}}, {"er", {0.3f}}, {"jr", {0.2f}}, {"freq", {500.0f}}, {"float", {0.5f}}, {"bang", {}}},
    };
    auto run = realhost::runPresets("blotar~", presets, 8192, "blotar");
    ASSERT_EQ(run.result.exitCode, 0);
    EXPECT_TRUE(realhost::notCreated(run.result.console).empty());
    EXPECT_TRUE(realhost::contains(run.result.console, "dooooooooooode, air guitar!"));
    EXPECT_TRUE(realhost::contains(run.result.console, "blotar: setting mic: 11"));
    ASSERT_EQ(run.real.size(), presets.size());
    for (size_t k = 0; k < presets.size(); k++) {
        EXPECT_NE(run.ours[k][500], 0.0f) << k;
        EXPECT_EQ(run.real[k], run.ours[k]) << k;
    }
}
