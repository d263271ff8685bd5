// The rig reads the console of each host it runs on: Pd 0.53 and 0.55 report
// a box they could not create in different forms, and 0.55 adds a line about
// its own scheduler.
#include <gtest/gtest.h>

#include "realhost/pdrun.hpp"

namespace {

using Lines = std::vector<std::string>;

// What each host printed for a patch with [nonesuch~ 3] and DSP on.
const char* const console053 =
    "verbose(0): nonesuch~ 3\n"
    "verbose(1): ... couldn't create\n";
const char* const console055 =
    "nonesuch~ 3\n"
    "error: ... couldn't create\n"
    "disabling real-time priority due to missing pd-watchdog (/usr/lib/puredata/bin/pd-watchdog)\n";

}  // namespace

TEST(RealHostConsole, ReadsCreationFailuresAndSetsTheHostsNoticesApart) {
    for (const char* output : {console053, console055}) {
        realhost::Result r;
        realhost::readConsole(output, r);
        EXPECT_EQ(realhost::notCreated(r.console), Lines{"nonesuch~ 3"}) << output;
        EXPECT_EQ(realhost::plain(r.console), (Lines{"nonesuch~ 3", "... couldn't create"})) << output;
    }
    realhost::Result r;
    realhost::readConsole(console055, r);
    EXPECT_EQ(r.hostNotices.size(), 1u);
}

TEST(RealHostConsole, NoticesAreOnlyTheHostsOwnLines) {
    for (const char* line : {"priority 8 scheduling enabled.", "priority 6 scheduling failed; running at normal priority",
                             "running at normal (non-real-time) priority.", "not setting real-time priority",
                             "verbose(4): not setting real-time priority", "pd: watchdog process died",
                             "pd 0.55.2"})
        EXPECT_TRUE(realhost::isHostNotice(line)) << line;
    for (const char* line : {"oh karplus strong, the...", "error: plucked~: no method for 'priority'",
                             "Quavelet: version: 0.09", "print: priority 3", "print: pd 0.55.2"})
        EXPECT_FALSE(realhost::isHostNotice(line)) << line;
}

// In the host these tests run on, whichever it is: a patch prints exactly
// its own lines once the notices are set apart.
TEST(RealHostConsole, ThisHostPrintsOnlyThePatchsLines) {
    realhost::Patch p;
    p.obj("nonesuch~ 3");
    const int lb = p.obj("loadbang");
    const int print = p.obj("print hello");
    p.connect(lb, 0, print, 0);
    p.quitAfter(1);
    auto r = realhost::run(p, "console");
    ASSERT_EQ(r.exitCode, 0);
    Lines own;
    for (auto& l : realhost::plain(r.console))
        if (l.rfind("Quavelet:", 0) != 0) own.push_back(l);
    EXPECT_EQ(own, (Lines{"nonesuch~ 3", "... couldn't create", "hello: bang"}));
    EXPECT_EQ(realhost::notCreated(r.console), Lines{"nonesuch~ 3"});
}
