#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "realhost/pdrun.hpp"

// Values that drove classes far past their ordinary level (up to 1e10, or
// infinity), in the real host: each object gets its hostile settings at load
// and, where it has them, ordinary ones after a second. Its output is
// captured as it is and must stay within its bound throughout, and sound
// again after the ordinary values where they follow.
namespace {

struct Setting {
    std::string object;
    std::string atLoad, later;  // message boxes (comma-separated messages)
    float bound;
    bool shaken = false;  // shake_max 0.9 and 1 in turn, every 100 ms
    int laterMs = 1000;   // when the ordinary values follow
    std::string input = "";  // an object feeding the signal inlet
};

void expectBounded(const std::vector<Setting>& settings, int rate, double seconds, const std::string& name) {
    realhost::Patch p;
    const int lb = p.obj("loadbang");
    const int second = p.obj("delay 1000");
    p.connect(lb, 0, second, 0);
    const auto [soft, full] = p.shakes(lb);
    std::vector<std::pair<int, int>> signals;
    for (const auto& s : settings) {
        const int o = p.obj(s.object);
        const int first = p.msg(realhost::escapedCommas(s.atLoad));
        p.connect(lb, 0, first, 0);
        p.connect(first, 0, o, 0);
        if (!s.later.empty()) {
            const int then = p.msg(realhost::escapedCommas(s.later));
            const int when = s.laterMs == 1000 ? second : p.obj("delay " + std::to_string(s.laterMs));
            if (when != second) p.connect(lb, 0, when, 0);
            p.connect(when, 0, then, 0);
            p.connect(then, 0, o, 0);
        }
        if (!s.input.empty()) p.connect(p.obj(s.input), 0, o, 0);
        if (s.shaken) {
            p.connect(soft, 0, o, 0);
            p.connect(full, 0, o, 0);
        }
        signals.push_back({o, 0});
    }
    const int samples = static_cast<int>(rate * seconds);
    const std::string wav = realhost::workDir(name + "-out") + "/out.wav";
    p.capture(signals, samples, wav, rate);
    const auto r = realhost::run(p, name, rate);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(realhost::notCreated(r.console).empty());
    EXPECT_FALSE(realhost::contains(r.console, "no method"));
    const auto got = realhost::readWav(wav);
    ASSERT_EQ(got.size(), settings.size());
    for (size_t k = 0; k < settings.size(); k++) {
        const auto& s = settings[k];
        ASSERT_EQ(got[k].size(), static_cast<size_t>(samples)) << s.object;
        float loudest = 0, after = 0;
        bool finite = true;
        for (size_t i = 0; i < got[k].size(); i++) {
            finite = finite && std::isfinite(got[k][i]);
            loudest = std::max(loudest, std::fabs(got[k][i]));
            if (i > static_cast<size_t>(rate) * (s.laterMs + 100) / 1000) after = std::max(after, std::fabs(got[k][i]));
        }
        EXPECT_TRUE(finite) << s.object << ": " << s.atLoad;
        EXPECT_LE(loudest, s.bound) << s.object << ": " << s.atLoad;
        if (!s.later.empty()) {
            EXPECT_GT(after, 0.0f) << s.object << " after " << s.later;
        }
    }
}

}  // namespace

TEST(RealHostBounds, HostileValuesAtTheUsualRate) {
    const std::string strikeAgain = "sa 0.9, noteon";
    const std::vector<Setting> settings = {
        {"marimba~", "freq 440, sa -1, noteon", strikeAgain, 10},
        {"agogo~", "freq 440, sa -1, noteon", strikeAgain, 10},
        {"vibraphone~", "freq 440, sa 3, noteon, noteoff", strikeAgain, 10},
        {"guiro~", "shake_damp -0.001, shake_max 0.5", "shake_damp 0.0002, bang", 3e4f},
        {"bamboo~", "4096, res_freq 15000, res_random 0.5", "", 6000, true},
        {"wuter~", "300, res_freq 8000, shake_max 0.8", "", 3e4f},
        {"metashake~", "tambourine, 1000, res_freq1 9000, res_freq2 15000, res_random 1", "", 1e4f, true},
        {"bowedbar~", "0, integration_const_ 0.99, GAIN 0.99, freq 441", "", 100},
    };
    expectBounded(settings, 44100, 2.5, "bounds-usual");
}

// Bells and jingles at or past half the rate: at 22.05 kHz, and in a
// subpatch downsampled by 64 (689 Hz), where every default frequency is.
TEST(RealHostBounds, BellsPastHalfTheRate) {
    for (int rate : {22050, 689}) {
        SCOPED_TRACE(rate);
        const std::vector<Setting> settings = {
            {"sleigh~", rate == 689 ? "128" : "128, res_freq 11100", "", 2000, true},
            {"tamb~", rate == 689 ? "128" : "128, res_freq1 11100, res_freq2 11500", "", 100, true},
        };
        expectBounded(settings, rate, 20, "bounds-half-" + std::to_string(rate));
    }
}

// A modal voice ringing at 20 Hz or half the rate, given a higher note: the
// release of its modes (some 250 and 1100 times the level here) is brought
// back to rest and the new note sounds. Twenty banks of the equalizer, each
// typed far past its ranges on a band across 0 Hz, stay within 40 dB of the
// loudest stack of boosts (8 to the 20th, here on a constant 1e-12).
TEST(RealHostBounds, RetunedModesAndStackedBanks) {
    const std::string banks = [] {
        std::string m;
        for (int k = 0; k < 20; k++) m += (k ? ", updatebank " : "updatebank ") + std::to_string(k) + " 0 1e+30 1e+30";
        return m;
    }();
    const std::vector<Setting> settings = {
        {"agogo~", "1, freq 20, sa 1", "freq 6400, noteon", 3, false, 15},
        {"vibraphone~", "1, freq 22050, sa 1", "freq 400, noteon", 1},
        {"gQ~ 20", banks, "", 1.2e8f, false, 1000, "sig~ 1e-12"},
    };
    expectBounded(settings, 44100, 2.5, "bounds-retuned");
}
