// tools/cost end to end on a very short length: it runs the real host, and
// prints a row for each class asked for, its host network beside it where
// it has one. No timing is asserted: only that the table is there.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "host/testhost.hpp"

namespace {

struct Output {
    int status = -1;
    std::vector<std::string> lines;
};

Output cost(const std::string& arguments) {
    const std::string command = std::string(QUAVELET_SOURCE_DIR) + "/tools/cost --no-build --quiet --build-dir '" +
                                QUAVELET_BUILD_DIR + "' " + arguments + " 2>&1";
    Output out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    std::string all;
    char buf[4096];
    while (fgets(buf, sizeof buf, p)) all += buf;
    const int status = pclose(p);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream in(all);
    for (std::string line; std::getline(in, line);) out.lines.push_back(line);
    return out;
}

// The row that begins with `label` followed by a blank.
std::string row(const Output& o, const std::string& label) {
    for (auto& l : o.lines)
        if (l.rfind(label + " ", 0) == 0) return l;
    return {};
}

}  // namespace

TEST(CostTool, PrintsATableOnAShortRun) {
    const auto o = cost("--seconds 0.05 --rounds 2 --copies 2 dcblock~ gQ~ plucked~ gen5");
    ASSERT_EQ(o.status, 0) << ::testing::PrintToString(o.lines);
    EXPECT_NE(row(o, "class").find("vanilla network"), std::string::npos);
    EXPECT_NE(row(o, "dcblock~").find("rzero~ 1 -> rpole~ 0.99"), std::string::npos);
    EXPECT_NE(row(o, "plucked~").find("delread4~"), std::string::npos);
    EXPECT_NE(row(o, "gQ~ 1").find("1 biquad~ per channel"), std::string::npos);
    EXPECT_NE(row(o, "gQ~ 4").find("4 biquad~s per channel"), std::string::npos);
    EXPECT_NE(row(o, "gQ~ 20").find("20 biquad~s per channel"), std::string::npos);
    EXPECT_NE(std::find(o.lines.begin(), o.lines.end(), "note: gen5: a table generator, no signal cost"), o.lines.end());
}

// --channels: each class fed N channels beside N single objects, on a host
// with multichannel signals; a host without them is told so.
TEST(CostTool, ChannelsBesideSingleObjects) {
    const auto o = cost("--seconds 0.05 --rounds 1 --copies 2 --channels 2 dcblock~ random~");
    const std::string refusal = "tools/cost: --channels needs a host with multichannel signals (Pd 0.54 on)";
    if (std::find(o.lines.begin(), o.lines.end(), refusal) != o.lines.end()) {
        EXPECT_NE(o.status, 0);
        GTEST_SKIP() << "this host has no multichannel signals";
    }
    ASSERT_EQ(o.status, 0) << ::testing::PrintToString(o.lines);
    EXPECT_NE(row(o, "class").find("single objects"), std::string::npos);
    EXPECT_NE(row(o, "dcblock~ 2 ch").find("2 single objects"), std::string::npos) << ::testing::PrintToString(o.lines);
    EXPECT_NE(std::find(o.lines.begin(), o.lines.end(), "note: random~: no signal input to give channels, skipped"),
              o.lines.end());
}

TEST(CostTool, RefusesAClassItDoesNotKnow) {
    const auto o = cost("--seconds 0.05 --rounds 1 nonesuch~");
    EXPECT_NE(o.status, 0);
    EXPECT_NE(std::find(o.lines.begin(), o.lines.end(), "tools/cost: no such class in the library: nonesuch~"),
              o.lines.end());
}

// A class that joins the library is measured by itself once it has a
// recipe: every registered signal class must have one, and the host must
// take every message of it.
TEST(CostTool, HasARecipeTheHostTakesForEveryRegisteredSignalClass) {
    const auto check = cost("--check");
    EXPECT_EQ(check.status, 0) << ::testing::PrintToString(check.lines);
    const auto o = cost("--list");
    ASSERT_EQ(o.status, 0);
    testhost::loadLibrary();
    for (auto& c : testhost::classes()) {
        if (!c.hasDsp) continue;
        const bool listed = std::any_of(o.lines.begin(), o.lines.end(),
                                        [&](const std::string& l) { return l == c.name || l.rfind(c.name + " ", 0) == 0; });
        EXPECT_TRUE(listed) << c.name << " has no cost recipe: fill in the cost field of its row in src/frame/classes.def";
    }
}
