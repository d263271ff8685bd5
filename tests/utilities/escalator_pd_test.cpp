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

// The second entry after the library has loaded: the host renames a class
// registered again under a name in use to "<name>_aliased", so such a box
// would create if the entry registered a second class. It registers nothing:
// the loader's class is the only one, and it plays.
TEST(RealHostEscalator, SecondEntryAfterTheLoaderRegistersNothingAgain) {
    const std::string dir = realhost::workDir("escal-after-load-lib");
    std::filesystem::create_symlink(std::string(QUAVELET_BUILD_DIR) + "/quavelet.pd_linux", dir + "/escal~.pd_linux");
    realhost::Patch p;
    p.raw("#X declare -path " + dir + " -lib escal~;");
    p.obj("escalator~_aliased");
    const int e = p.obj("escalator~ -1");
    const int in = p.obj("sig~ -2.9");
    p.connect(in, 0, e, 0);
    const std::string wav = realhost::workDir("escal-after-load-out") + "/out.wav";
    p.capture({{e, 0}}, 256, wav);
    const auto r = realhost::run(p, "escal-after-load");
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(realhost::contains(r.console, "Quavelet: version"));  // the loader ran first
    EXPECT_TRUE(std::filesystem::exists(dir + "/escal~.pd_linux"));
    EXPECT_EQ(realhost::notCreated(r.console), std::vector<std::string>{"escalator~_aliased"});
    const auto got = realhost::readWav(wav);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], std::vector<float>(256, -2.0f));
}
