// flip~, klutz~, jitter~, random~, chase~, waffle~ and weave~ in the real host,
// sample for sample against the in-process host on the captured input.
#include <gtest/gtest.h>

#include "utilities/support_pd.hpp"

namespace {

struct Case {
    // Becomes the test name's suffix and the work directory's name, so it must be unique and hold
    // only letters, digits and underscores.
    const char* label;
    const char* cls;
    std::vector<testhost::Atom> args;
    std::vector<std::string> sources;
    std::vector<testhost::Message> messages;
};

// GoogleTest finds this by argument-dependent lookup and prints the label instead of the struct's
// raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

const Case cases[] = {
    {"flip", "flip~", {}, {"osc~ 441|*~ 2.5", "osc~ 3|*~ 0.8"}, {}},
    {"klutz", "klutz~", {}, {"phasor~ 441"}, {}},
    {"jitter", "jitter~", {0.25f}, {"osc~ 441"}, {}},
    {"jitterManual", "jitter~", {}, {"osc~ 441"}, {{"range", {3.0f}}, {"manual", {1.0f}}, {"bang", {}}}},
    {"random", "random~", {}, {}, {{"range", {7.9f}}}},
    {"chase", "chase~", {}, {"osc~ 441", "osc~ 313", "noise~"}, {}},
    {"waffle", "waffle~", {}, {"noise~", "osc~ 441", "osc~ 1000|*~ 0.5"}, {}},
    {"weave", "weave~", {3.0f}, {"osc~ 2205"}, {{"ft1", {2.0f}}}},
};

}  // namespace

class RealHostUtilities : public ::testing::TestWithParam<Case> {};

TEST_P(RealHostUtilities, EqualsTheInProcessHost) {
    const Case& c = GetParam();
    // 4096 is 64 whole blocks of 64, so the in-process run, which does samples / 64 blocks, yields
    // equally long outputs.
    const auto r = utilities_test::inBothHosts(c.cls, c.args, c.sources, c.messages, 4096, c.label);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(realhost::notCreated(r.console).empty()) << ::testing::PrintToString(r.console);
    // Outputs stay empty when the captured channel count differs from sources plus outlets;
    // stopping here keeps real[0] valid.
    ASSERT_FALSE(r.real.empty());
    ASSERT_EQ(r.real[0].size(), 4096u);
    // Two silent outputs would also compare equal, so one nonzero sample is required.
    bool sounds = false;
    for (auto& ch : r.real)
        for (float v : ch) sounds = sounds || v != 0.0f;
    EXPECT_TRUE(sounds);
    // Compares by value, so a NaN fails even if both hosts produce it.
    EXPECT_EQ(r.real, r.ours);
}

INSTANTIATE_TEST_SUITE_P(Utilities, RealHostUtilities, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.label); });
