#include <gtest/gtest.h>

#include <filesystem>

#include "utilities/support_pd.hpp"

using utilities_test::inBothHosts;

TEST(RealHostEscalator, EqualsTheInProcessHostInEveryMode) {
    for (float mode : {0.0f, 0.5f, -1.0f}) {
        const auto r = inBothHosts("escalator~", {mode}, {"osc~ 441|*~ 4.5", "noise~"}, {}, 2048,
                                   "escalator" + std::to_string(static_cast<int>(mode * 2)));
        ASSERT_EQ(r.exitCode, 0);
        EXPECT_TRUE(realhost::notCreated(r.console).empty());
        ASSERT_EQ(r.real.size(), 1u);
        EXPECT_EQ(r.real, r.ours) << "mode argument " << mode;
    }
}

// A host that loads a library file named after the second entry calls it:
// here the library itself under that name, and without the loader, so the
// class exists only through the second entry.
TEST(RealHostEscalator, SecondEntryRegistersTheClass) {
    const std::string dir = realhost::workDir("escal-lib");
    std::filesystem::create_symlink(realhost::libraryFile(), dir + "/escal~" + realhost::libraryExtension());
    const auto r = inBothHosts("escalator~", {-1.0f}, {"osc~ 441|*~ 3.5", "sig~ 0"}, {}, 1024, "escal-entry",
                               {"#X declare -path " + dir + " -lib escal~;"}, false);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(realhost::notCreated(r.console).empty());
    EXPECT_FALSE(realhost::contains(r.console, "Quavelet: version"));  // the loader did not run
    ASSERT_EQ(r.real.size(), 1u);
    EXPECT_EQ(r.real, r.ours);
}
