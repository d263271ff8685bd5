#include <gtest/gtest.h>

#include "host/testhost.hpp"
#include "realhost/pdrun.hpp"

// Each shaker in the real host, sample for sample against the in-process
// host: two objects of a class, shaken differently, drawing in turn from the
// one random source.
namespace {

struct Case {
    std::string className;
    std::vector<std::vector<testhost::Message>> presets;
    std::string bangText;  // posted by a bang in the presets
};

void expectEqualToInProcess(const Case& c) {
    auto run = realhost::runPresets(c.className, c.presets, 8192, "shakers-" + c.className.substr(0, c.className.size() - 1));
    ASSERT_EQ(run.result.exitCode, 0) << c.className;
    EXPECT_TRUE(realhost::notCreated(run.result.console).empty()) << c.className;
    if (!c.bangText.empty()) {
        EXPECT_TRUE(realhost::contains(run.result.console, c.bangText)) << c.className;
    }
    ASSERT_EQ(run.real.size(), c.presets.size()) << c.className;
    for (size_t k = 0; k < c.presets.size(); k++) {
        int sounding = 0;
        for (float v : run.ours[k]) sounding += v != 0.0f;
        EXPECT_GT(sounding, 1000) << c.className << " " << k;
        EXPECT_EQ(run.real[k], run.ours[k]) << c.className << " " << k;
    }
}

}  // namespace

TEST(RealHostShakers, Cabasa) {
    expectEqualToInProcess({"cabasa~",
                            {{{"shake_max", {0.5f}}, {"bang", {}}},
                             {{"float", {64.0f}}, {"res_freq", {4000.0f}}, {"shake_damp", {0.5f}}, {"shake_max", {1.0f}}}},
                            "cabasa: zeroing delay lines"});
}

TEST(RealHostShakers, Sekere) {
    expectEqualToInProcess({"sekere~",
                            {{{"shake_max", {0.5f}}, {"bang", {}}},
                             {{"float", {200.0f}}, {"res_coeff", {2000.0f}}, {"shake_dump", {0.99f}}, {"shake_max", {1.0f}}}},
                            "sekere: zeroing delay lines"});
}

TEST(RealHostShakers, Sleigh) {
    expectEqualToInProcess({"sleigh~",
                            {{{"shake_max", {0.5f}}, {"bang", {}}},
                             {{"float", {64.0f}}, {"res_freq", {3000.0f}}, {"res_freq3", {7000.0f}},
                              {"shake_damp", {0.5f}}, {"shake_max", {1.0f}}}},
                            "sleigh: zeroing delay lines"});
}

TEST(RealHostShakers, Bamboo) {
    expectEqualToInProcess({"bamboo~",
                            {{{"float", {100.0f}}, {"shake_max", {0.5f}}, {"bang", {}}},
                             {{"float", {300.0f}}, {"res_freq", {2500.0f}}, {"res_spread", {0.2f}},
                              {"res_random", {0.1f}}, {"shake_max", {1.0f}}}},
                            "bamboo: zeroing delay lines"});
}

TEST(RealHostShakers, Tamb) {
    expectEqualToInProcess({"tamb~",
                            {{{"shake_max", {0.5f}}, {"bang", {}}},
                             {{"float", {64.0f}}, {"res_freq", {1800.0f}}, {"res_freq1", {4000.0f}},
                              {"res_freq2", {6500.0f}}, {"shake_dump", {0.5f}}, {"shake_max", {1.0f}}}},
                            "tamb: zeroing delay lines"});
}
