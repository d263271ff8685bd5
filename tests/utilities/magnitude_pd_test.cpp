/*
 * Plays absmax~ and absmin~ in the real host and in-process on the same sources, with two signals
 * or with a number argument, and requires identical samples.
 */
#include <gtest/gtest.h>

#include "utilities/support_pd.hpp"

using utilities_test::inBothHosts;

// Both classes, each mode, in the real host against the in-process host.
TEST(RealHostMagnitude, EqualsTheInProcessHost) {
    struct Case {
        const char* cls;
        std::vector<testhost::Atom> args;
        std::vector<std::string> sources;
    } cases[] = {
        {"absmax~", {}, {"osc~ 441", "osc~ 313"}},
        {"absmin~", {}, {"osc~ 441", "noise~"}},
        {"absmax~", {-0.5f}, {"osc~ 441"}},
        {"absmin~", {0.25f}, {"noise~"}},
    };
    int k = 0;
    for (auto& c : cases) {
        const auto r = inBothHosts(c.cls, c.args, c.sources, {}, 2048, "magnitude" + std::to_string(k++));
        ASSERT_EQ(r.exitCode, 0);
        EXPECT_TRUE(realhost::notCreated(r.console).empty());
        ASSERT_EQ(r.real.size(), 1u);
        ASSERT_EQ(r.real[0].size(), 2048u);
        // Guards against a silent capture, since two all-zero results would also compare equal.
        EXPECT_NE(r.real[0][100], 0.0f);
        EXPECT_EQ(r.real, r.ours) << c.cls;
    }
}
