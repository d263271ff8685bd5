#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "realhost/pdrun.hpp"

// Settings inside the documented ranges that once burst into infinity or NaN,
// in the real host: the blown and bowed instruments and the bells at a low
// rate (as a downsampled subpatch runs them), the dense shakers and the
// equalizer's widest bands at the usual rate. Each object's output passes an
// indicator that is 1 while a sample is finite and below 1e11 (a runaway
// reaches far beyond, a stable setting stays far below), 0 otherwise.
namespace {

struct Setting {
    std::string object;    // the box text
    std::string messages;  // a message box sent at load
    bool shaken = false;   // shake_max 0.9 and 1 in turn, every 100 ms
    bool noiseIn = false;  // noise at both signal inlets
};

// The indicators of every setting, captured over `seconds` at `rate`.
std::vector<std::vector<float>> indicators(const std::vector<Setting>& settings, int rate, double seconds,
                                           const std::string& name) {
    realhost::Patch p;
    const int lb = p.obj("loadbang");
    const int noise = p.obj("noise~");
    const auto [soft, full] = p.shakes(lb);
    std::vector<std::pair<int, int>> signals;
    for (const auto& s : settings) {
        const int o = p.obj(s.object);
        const int m = p.msg(realhost::escapedCommas(s.messages));
        p.connect(lb, 0, m, 0);
        p.connect(m, 0, o, 0);
        if (s.shaken) {
            p.connect(soft, 0, o, 0);
            p.connect(full, 0, o, 0);
        }
        if (s.noiseIn) {
            p.connect(noise, 0, o, 0);
            p.connect(noise, 0, o, 1);
        }
        const int sane = p.obj("expr~ abs($v1) < 1e+11");
        p.connect(o, 0, sane, 0);
        signals.push_back({sane, 0});
    }
    const std::string wav = realhost::workDir(name + "-out") + "/out.wav";
    p.capture(signals, static_cast<int>(rate * seconds), wav, rate);
    const auto r = realhost::run(p, name, rate);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(realhost::notCreated(r.console).empty());
    EXPECT_FALSE(realhost::contains(r.console, "no method"));
    return realhost::readWav(wav);
}

void expectAllSane(const std::vector<Setting>& settings, const std::vector<std::vector<float>>& got, size_t samples) {
    ASSERT_EQ(got.size(), settings.size());
    for (size_t k = 0; k < settings.size(); k++) {
        ASSERT_EQ(got[k].size(), samples) << settings[k].object;
        long faults = 0;
        for (float v : got[k]) faults += v != 1.0f;
        EXPECT_EQ(faults, 0) << settings[k].object << ": " << settings[k].messages;
    }
}

}  // namespace

// 689 Hz is what [block~ 64 1 0.015625] runs at in a 44.1 kHz patch.
TEST(RealHostInRange, LowRateInstrumentsAndBellsStayFinite) {
    const std::vector<Setting> settings = {
        {"flute~", "0.9, freq 587"},
        {"bowed~", "2, bv 0.5, freq 392"},
        {"blotar~", "bp 0.9, jd 440, freq 220, jr 0.5, er 0.5, bang"},
        {"sleigh~", "500", true},
        {"tamb~", "500", true},
    };
    for (int rate : {689, 1000}) {
        SCOPED_TRACE(rate);
        const auto got = indicators(settings, rate, 60, "inrange-low-" + std::to_string(rate));
        expectAllSane(settings, got, static_cast<size_t>(rate * 60));
    }
}

TEST(RealHostInRange, DenseShakersAndWidestBandsStayFinite) {
    const std::vector<Setting> settings = {
        {"bamboo~", "1000, res_spread 0.9, res_random 0.3, res_freq 3000", true},
        {"wuter~", "9050, res_freq 946, shake_dump 0.856, shake_max 1"},
        {"metashake~", "bamboo, 1000, res_spread 0.9, res_random 0.3, res_freq 3000", true},
        {"metashake~", "tambourine, 107, res_freq1 17760, res_random 0.4", true},
        {"bowedbar~", "0, GAIN 0.63, bv 0.29, freq 59.2, integration_const_ 0.999"},
        {"gQ~", "15000, bw 2, bt 1", false, true},
        {"gQ~", "bw 0, bt 0", false, true},
    };
    const auto got = indicators(settings, 44100, 10, "inrange-dense");
    expectAllSane(settings, got, 441000);
}
