#include <gtest/gtest.h>

#include "host/testhost.hpp"
#include "realhost/pdrun.hpp"

// munger~ in the real host granulating an oscillator, sample for sample
// against the in-process host on the captured input: random grains in
// smooth and in tempered mode, and frozen ones.
TEST(RealHostMunger, EqualsTheInProcessHost) {
    const std::vector<std::vector<testhost::Message>> presets = {
        {{"float", {15.0f}}, {"grate_var", {5.0f}}, {"glen", {40.0f}}, {"glen_var", {20.0f}}, {"gpitch_var", {0.3f}},
         {"gpan_spread", {0.8f}}, {"rand_gain", {0.3f}}, {"voices", {20.0f}}},
        {{"tempered", {}}, {"float", {8.0f}}, {"glen", {60.0f}}, {"gpitch", {1.5f}}, {"gpitch_var", {1.0f}},
         {"ambidirectional", {1.0f}}, {"position", {0.3f}}, {"delaylength", {0.5f}}, {"ramptime", {5.0f}}},
        {{"record", {0.0f}}, {"float", {5.0f}}, {"glen", {30.0f}}, {"gpitch", {0.5f}}, {"maxvoices", {40.0f}},
         {"voices", {40.0f}}},
    };
    const int n = 64 * 690;
    for (size_t k = 0; k < presets.size(); k++) {
        realhost::Patch p;
        const int osc = p.obj("osc~ 331");
        const int lb = p.obj("loadbang");
        const int box = p.msg(realhost::messageBoxText(presets[k]));
        const int m = p.obj("munger~ 1000");
        p.connect(lb, 0, box, 0);
        p.connect(box, 0, m, 0);
        p.connect(osc, 0, m, 0);
        // recorded while the buffer is still filling, then frozen in the third
        const int freeze = p.obj(k == 2 ? "delay 300" : "delay 1e9");
        const int on = p.msg("record 1");
        const int off = p.obj("delay 600");
        const int offMsg = p.msg("record 0");
        p.connect(lb, 0, freeze, 0);
        p.connect(freeze, 0, on, 0);
        p.connect(on, 0, m, 0);
        p.connect(freeze, 0, off, 0);
        p.connect(off, 0, offMsg, 0);
        p.connect(offMsg, 0, m, 0);
        const std::string name = "munger" + std::to_string(k);
        const std::string wav = realhost::workDir(name + "-out") + "/out.wav";
        p.capture({{osc, 0}, {m, 0}, {m, 1}}, n, wav);
        auto r = realhost::run(p, name);
        ASSERT_EQ(r.exitCode, 0);
        EXPECT_TRUE(realhost::notCreated(r.console).empty());
        EXPECT_TRUE(realhost::contains(r.console, "munger: maxdelay = 1000.000000 milliseconds"));
        const auto ch = realhost::readWav(wav);
        ASSERT_EQ(ch.size(), 3u);

        testhost::Host host(44100, 64);
        testhost::Object o("munger~", {1000.0f});
        for (auto& msg : presets[k]) o.send(msg.selector, msg.args);
        o.setInput(0, ch[0]);
        std::vector<float> left, right;
        // the host runs a message due at time t before the block that
        // starts at or before t and ends after it
        auto due = [](int b, double t) {
            const double ms = 64 * 1000.0 / 44100.0;
            return b * ms <= t && t < (b + 1) * ms;
        };
        for (int b = 0; b < n / 64; b++) {
            if (k == 2 && due(b, 300.0)) o.send("record", {1.0f});
            if (k == 2 && due(b, 900.0)) o.send("record", {0.0f});
            const auto y = o.run(1);
            left.insert(left.end(), y[0].begin(), y[0].end());
            right.insert(right.end(), y[1].begin(), y[1].end());
        }
        EXPECT_EQ(realhost::asCaptured(left), ch[1]) << name;
        EXPECT_EQ(realhost::asCaptured(right), ch[2]) << name;
        EXPECT_NE(ch[1][30000], 0.0f) << name;
    }
}
