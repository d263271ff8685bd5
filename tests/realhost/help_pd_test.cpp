// Every help patch opens in the real host with every object created, and
// every class the library registers has one.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/testhost.hpp"
#include "realhost/pdrun.hpp"

namespace fs = std::filesystem;

namespace {
fs::path helpDir() { return fs::path(QUAVELET_SOURCE_DIR) / "help"; }
}  // namespace

TEST(HelpPatches, EveryObjectCreates) {
    int opened = 0;
    for (auto& entry : fs::directory_iterator(helpDir())) {
        if (entry.path().extension() != ".pd") continue;
        auto r = realhost::openAndQuit(entry.path().string());
        EXPECT_EQ(r.exitCode, 0) << entry.path();
        EXPECT_EQ(realhost::notCreated(r.console), std::vector<std::string>{}) << entry.path();
        EXPECT_FALSE(realhost::contains(r.console, "error: ")) << entry.path();
        EXPECT_FALSE(realhost::contains(r.console, "connection failed")) << entry.path();
        EXPECT_TRUE(realhost::contains(r.console, "Quavelet: version: 0.09")) << entry.path() << " loads the library";
        opened++;
    }
    EXPECT_GT(opened, 0);
}

TEST(HelpPatches, EveryClassHasOne) {
    testhost::loadLibrary();
    for (auto& c : testhost::classes()) {
        if (c.name == "Quavelet") continue;  // the placeholder has no help
        const std::string file = c.helpSymbol.empty() ? c.name + "-help.pd" : c.helpSymbol;
        EXPECT_TRUE(fs::exists(helpDir() / file)) << c.name << " has no help patch " << file;
    }
}
