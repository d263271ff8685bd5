// Every help patch opens in the real host with every object created, and
// every class the library registers has one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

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

// Each named method of a class is shown in its help patch by a message box
// that sends it (at the start of the box or after a comma).
TEST(HelpPatches, ShowEveryMethodAsAMessage) {
    testhost::loadLibrary();
    for (auto& c : testhost::classes()) {
        if (c.name == "Quavelet") continue;
        const std::string file = c.helpSymbol.empty() ? c.name + "-help.pd" : c.helpSymbol;
        std::ifstream in(helpDir() / file);
        if (!in) continue;  // reported by EveryClassHasOne
        std::vector<std::string> boxes;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("#X msg ", 0) == 0) boxes.push_back(line);
        for (auto& m : c.methods) {
            if (m.selector == "float" || m.selector == "bang" || m.selector == "list" || m.selector == "symbol" ||
                m.selector == "anything")
                continue;
            const std::regex sends("^#X msg -?[0-9]+ -?[0-9]+ (.*\\\\, )?" + m.selector + "( |;|\\\\)");
            bool shown = false;
            for (auto& b : boxes) shown = shown || std::regex_search(b, sends);
            EXPECT_TRUE(shown) << file << " has no message box sending '" << m.selector << "'";
        }
    }
}

TEST(HelpPatches, EveryClassHasOne) {
    testhost::loadLibrary();
    for (auto& c : testhost::classes()) {
        if (c.name == "Quavelet") continue;  // the placeholder has no help
        const std::string file = c.helpSymbol.empty() ? c.name + "-help.pd" : c.helpSymbol;
        EXPECT_TRUE(fs::exists(helpDir() / file)) << c.name << " has no help patch " << file;
    }
}
