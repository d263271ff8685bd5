// The long run of random settings inside each class's documented ranges:
// every class, every method, at several sample rates and block sizes
// (downsampled subpatches included). Settings change at random while the
// object sounds; the run counts samples that are not finite and peaks above
// a sane bound. Seeded, so a finding can be replayed.
//
// The short run is part of the suite. The long run:
//   QUAVELET_SETTINGS_SECONDS=600 build/tests/quavelet_tests --gtest_filter='InRangeSettings.*'
// (seconds of audio per class and rate; QUAVELET_SETTINGS_SEED picks another seed,
// QUAVELET_SETTINGS_CLASS one class).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/testhost.hpp"

extern "C" void gen20_setup() __attribute__((weak));
extern "C" void gq_tilde_setup() __attribute__((weak));

using namespace testhost;

namespace {

// splitmix64: the same sequence on every platform and library.
struct Seeded {
    std::uint64_t s;
    std::uint64_t next() {
        std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }  // [0, 1)
    bool chance(double p) { return unit() < p; }
};

enum class Scale { Linear, Log, Whole, LogWhole };

// One argument's range. Linear ranges hit their ends now and then, as
// sliders and number boxes do.
struct Range {
    float lo, hi;
    Scale scale = Scale::Linear;
    float draw(Seeded& r) const {
        const double u = r.unit();
        switch (scale) {
            case Scale::Linear:
                if (u < 0.05) return lo;
                if (u > 0.95) return hi;
                return static_cast<float>(lo + (hi - lo) * r.unit());
            case Scale::Log: return static_cast<float>(lo * std::pow(hi / lo, u));
            case Scale::Whole: return std::floor(static_cast<float>(lo + (hi - lo + 1) * u));
            case Scale::LogWhole: return std::floor(static_cast<float>(lo * std::pow((hi + 1) / lo, u)));
        }
        return lo;
    }
};

struct Control {
    std::string selector;  // "float" for the left inlet's float
    std::vector<Range> args;
};

struct Recipe {
    std::string name;
    std::vector<Atom> creation;
    std::vector<Control> controls;
    std::vector<std::string> triggers;  // messages without arguments
    std::function<void(Host&)> prepare = nullptr;
};

const Range kUnit{0, 1};
const Range kHz{20, 20000, Scale::Log};       // a resonance or a filter
const Range kPitch{20, 4000, Scale::Log};     // an instrument's note
const Range kVibrato{0, 20};
const Range kCount{1, 1024, Scale::LogWhole};  // shaker objects
Control c(const char* s, Range r) { return {s, {r}}; }

std::vector<Recipe> recipes() {
    std::vector<Recipe> all = {
        {"plucked~", {}, {c("float", kUnit), c("freq", kPitch)}, {"bang"}},
        {"mandolin~", {}, {c("float", kUnit), c("pluckPos", kUnit), c("stringDamping", {0.9f, 1}), c("detuning", {0.9f, 1.1f}),
                           c("bodySize", {0.25f, 2}), c("freq", kPitch), c("setmic", {0, 11, Scale::Whole})}, {"bang"}},
        {"flute~", {}, {c("float", kUnit), c("jd", kUnit), c("ng", kUnit), c("vf", kVibrato), c("va", kUnit), c("freq", kPitch)}, {}},
        {"blotar~", {}, {c("float", kUnit), c("pluckPos", kUnit), c("bodySize", {0.25f, 2}), c("bp", kUnit), c("jd", kPitch),
                         c("ng", kUnit), c("vf", kVibrato), c("va", kUnit), c("freq", kPitch), c("jr", kUnit), c("er", kUnit),
                         c("filterRatio", kUnit), c("setmic", {0, 11, Scale::Whole})}, {"bang"}},
        {"bowed~", {}, {c("float", {0, 5}), c("bpos", {0, 0.5f}), c("bv", kUnit), c("vf", kVibrato), c("va", kUnit), c("freq", kPitch)}, {}},
        {"bowedbar~", {}, {c("float", {0, 5}), c("bpos", kUnit), c("bv", kUnit), c("GAIN", kUnit), c("integration_const_", kUnit),
                           c("freq", kPitch)}, {}},
        {"clarinet~", {}, {c("float", {-1, 1}), c("noiseGain", kUnit), c("vibrGain", kUnit), c("maxPressure", kUnit), c("vf", kVibrato),
                           c("freq", kPitch)}, {}},
        {"brass~", {}, {c("float", {0.25f, 4}), c("slideTargetMult", {0.25f, 2}), c("vibrGain", kUnit), c("maxPressure", kUnit),
                        c("vf", kVibrato), c("freq", kPitch)}, {}},
        {"bamboo~", {}, {c("float", {1, 4096, Scale::LogWhole}), c("res_freq", kHz), c("shake_damp", kUnit), c("shake_max", kUnit),
                         c("res_spread", kUnit), c("res_random", kUnit)}, {"bang"}},
        {"cabasa~", {}, {c("float", kCount), c("res_freq", kHz), c("shake_damp", kUnit), c("shake_max", kUnit)}, {"bang"}},
        {"guiro~", {}, {c("float", kCount), c("res_freq", kHz), c("res_freq2", kHz), c("shake_damp", {0, 0.01f}), c("shake_max", kUnit)},
         {"bang"}},
        {"metashake~", {}, {c("float", kCount), c("power", {0, 1, Scale::Whole}), c("shake_damp", kUnit), c("shake_max", kUnit),
                            c("res_freq", kHz), c("res_freq1", kHz), c("res_freq2", kHz), c("res_freq3", kHz), c("res_freq4", kHz),
                            c("scrapeVel", {0, 0.01f}), c("res_spread", kUnit), c("res_random", kUnit)},
         {"bang", "sleigh", "bamboo", "guiro", "tambourine", "sekere", "cabasa", "maraca", "off"}},
        {"sekere~", {}, {c("float", kCount), c("res_coeff", kHz), c("shake_dump", kUnit), c("shake_max", kUnit)}, {"bang"}},
        {"shaker~", {}, {c("float", {1, 128, Scale::LogWhole}), c("res_freq", kHz), c("shake_dump", kUnit), c("shake_speed", {0, 0.01f}),
                         c("shake_max", kUnit)}, {"bang"}},
        {"sleigh~", {}, {c("float", kCount), c("res_freq", kHz), c("res_freq1", kHz), c("res_freq2", kHz), c("res_freq3", kHz),
                         c("res_freq4", kHz), c("shake_damp", kUnit), c("shake_max", kUnit)}, {"bang"}},
        {"tamb~", {}, {c("float", kCount), c("res_freq", kHz), c("res_freq1", kHz), c("res_freq2", kHz), c("shake_dump", kUnit),
                       c("shake_max", kUnit)}, {"bang"}},
        {"wuter~", {}, {c("float", {1, 32767, Scale::LogWhole}), c("res_freq", kHz), c("shake_dump", kUnit), c("shake_max", kUnit)},
         {"bang"}},
        {"absmax~", {}, {c("value", {-1, 1}), c("float", {-1, 1})}, {}},
        {"absmin~", {}, {c("value", {-1, 1}), c("float", {-1, 1})}, {}},
        {"escalator~", {}, {c("float", {-1, 1, Scale::Whole})}, {}},
        {"flip~", {}, {c("float", {-1, 1})}, {}},
        {"jitter~", {}, {c("range", {0, 65535, Scale::Linear}), c("manual", {0, 1, Scale::Whole})}, {"bang"}},
        {"klutz~", {}, {}, {}},
        {"random~", {}, {c("range", {1, 65535, Scale::LogWhole})}, {}},
        {"chase~", {}, {}, {}},
        {"terrain~", {std::string("settings-terrain")}, {c("size", {1, 2048, Scale::LogWhole}), c("frames", {2, 32, Scale::Whole})}, {},
         [](Host& h) {
             std::vector<float> t(4096);
             for (size_t i = 0; i < t.size(); i++) t[i] = std::sin(0.01f * static_cast<float>(i));
             h.makeArray("settings-terrain", t);
         }},
        {"waffle~", {}, {}, {}},
        {"weave~", {}, {c("float", {1, 16, Scale::Whole}), c("ft1", {1, 16, Scale::Whole})}, {}},
        {"dcblock~", {}, {}, {}},
        {"gQ~", {20.0f}, {{"updatebank", {{0, 19, Scale::Whole}, kHz, {0, 2}, {0, 4}}}, c("setbank", {0, 19, Scale::Whole}),
                          c("bw", {0, 2}), c("bt", {0, 4}), c("float", kHz), c("rf", kHz)}, {"clear", "clearsettings"}},
        {"munger~", {}, {c("float", {1, 500, Scale::Log}), c("grate_var", {0, 100}), c("glen", {10, 500, Scale::Log}),
                         c("glen_var", {0, 100}), c("gpitch", {0.25f, 4, Scale::Log}), c("gpitch_var", kUnit), c("gpan_spread", kUnit),
                         c("ramptime", {1, 100}), c("scale", {-12, 12, Scale::Whole}), c("delaylength", {0.1f, 3}),
                         c("delaylength_ms", {100, 3000}), c("voices", {0, 20, Scale::Whole}), c("maxvoices", {0, 100, Scale::Whole}),
                         c("minsize", {64, 4096, Scale::Log}), c("power", {0, 1, Scale::Whole}), c("ambidirectional", {0, 1, Scale::Whole}),
                         c("record", {0, 1, Scale::Whole}), c("gain", {0, 2}), c("rand_gain", kUnit), c("position", {-1, 1})},
         {"hanning", "tempered", "smooth"}},
        {"scrub~", {}, {c("float", {-4, 4}), c("scrub", {-4, 4}), c("overlap", {10, 500, Scale::Log}), c("ramp", {10, 250, Scale::Log}),
                        c("delay", {10, 3000, Scale::Log}), c("power", {0, 1, Scale::Whole})}, {"zero"}},
    };
    for (const char* m : {"agogo~", "marimba~", "vibraphone~"})
        all.push_back({m, {}, {c("float", kUnit), c("spos", kUnit), c("sa", kUnit), c("vf", kVibrato), c("va", kUnit), c("freq", kPitch)},
                       {"noteon", "noteoff"}});
    // The table generators: sizes, flags and short lists of positive values.
    for (const char* g : {"gen5", "gen7", "gen9", "gen10", "gen17", "gen24", "gen20"}) {
        Recipe r{g, {}, {c("size", {2, 512, Scale::LogWhole}), c("offset", {0, 16, Scale::Whole}), c("rescale", {0, 1, Scale::Whole})},
                 {"bang"}};
        r.controls.push_back({"list", std::vector<Range>(6, Range{0.01f, 1})});
        if (std::string(g) == "gen20") r.controls = {c("size", {2, 512, Scale::LogWhole}), c("float", {0, 5, Scale::Whole})};
        all.push_back(r);
    }
    all.push_back({"gen25", {}, {c("size", {2, 512, Scale::LogWhole}), c("float", {1, 2, Scale::Whole})}, {"bang"}});
    for (const auto& r : all)
        if (r.name == "gQ~") {
            Recipe twin = r;
            twin.name = "gq~";
            all.push_back(twin);
            break;
        }
    return all;
}

// A sample rate and block size the host runs: the usual ones, a subpatch
// downsampled by 64 and further, and 1 Hz (only: no crash).
struct Rate {
    float sr;
    int block;
    bool judged;  // whether its samples are counted
};
const std::vector<Rate> kRates = {{44100, 64, true},   {48000, 8, true},  {96000, 64, true},
                                  {689.0625f, 64, true}, {300, 16, true}, {1, 64, false}};

// QUAVELET_SETTINGS_RATES=rate:block,rate:block,... runs those instead.
std::vector<Rate> rates() {
    const char* v = std::getenv("QUAVELET_SETTINGS_RATES");
    if (!v || !*v) return kRates;
    std::vector<Rate> out;
    std::istringstream in(v);
    std::string item;
    while (std::getline(in, item, ',')) {
        const auto colon = item.find(':');
        const float sr = std::stof(item.substr(0, colon));
        out.push_back({sr, colon == std::string::npos ? 64 : std::stoi(item.substr(colon + 1)), sr >= 2});
    }
    return out;
}

struct Findings {
    long samples = 0, nonFinite = 0, overBound = 0;
    float peak = 0;
    std::string first;  // the settings in force when the first fault sounded
};

// Far above anything a stable setting sounds (the loudest, the guiro's
// ratchet at high counts and a low rate, near 1e7), far below a runaway: a
// shaker's resonators are held at 1e8, and metashake~'s scale of 100 on the
// tambourine's sum brings that to some 1e10.
constexpr float kBound = 1e11f;

// The floats a control outlet sent, and how many of them are not finite.
long nonFiniteFloats(const Message& m, long* count) {
    long bad = 0;
    for (const auto& a : m.args)
        if (auto* f = std::get_if<float>(&a)) ++*count, bad += !std::isfinite(*f);
    return bad;
}

// One class at one rate: fresh objects with random settings, the settings
// changing at random while they sound, for `seconds` of audio in all.
// Besides in-range values, what a number box can give any method: now and
// then one of these in place of a drawn value.
const float kTyped[] = {-1e30f, -1e6f, -100.0f, -1.0f, -1e-30f, 0.0f, 1e-30f, 1e-6f, 100.0f, 1e4f, 1e6f, 1e30f};

// With `typed`, now and then a typed value takes the place of a drawn one,
// chosen from a sequence of its own: every draw of `rng` stays as it is, so
// that the run is the same as without typed values but for them.
Findings runClass(const Recipe& recipe, const Rate& rate, double seconds, Seeded& rng, float bound = kBound,
                  Seeded* typed = nullptr) {
    Findings found;
    Host host(rate.sr, rate.block);
    if (recipe.prepare) recipe.prepare(host);
    const long roundSamples = std::max<long>(rate.block, static_cast<long>(rate.sr * 0.05f));
    const int blocksPerRound = static_cast<int>((roundSamples + rate.block - 1) / rate.block);
    const long total = std::max<long>(1, static_cast<long>(seconds * rate.sr));
    const int roundsPerObject = 40;
    long done = 0;
    while (done < total) {
        Object o(recipe.name, recipe.creation);
        if (!o) break;
        std::map<std::string, std::string> settings;
        for (int round = 0; round < roundsPerObject && done < total; round++) {
            for (const auto& ctl : recipe.controls) {
                if (!rng.chance(round == 0 ? 0.8 : 0.2)) continue;
                std::vector<Atom> args;
                std::ostringstream text;
                for (const auto& range : ctl.args) {
                    float v = range.draw(rng);
                    if (typed && typed->chance(0.05)) v = kTyped[typed->next() % std::size(kTyped)];
                    args.push_back(v);
                    text << " " << v;
                }
                settings[ctl.selector] = text.str();
                if (ctl.selector == "float") o.sendFloat(std::get<float>(args[0]));
                else o.send(ctl.selector, args);
            }
            for (const auto& t : recipe.triggers)
                if (rng.chance(t == "off" || t == "clearsettings" ? 0.02 : 0.15)) {
                    o.send(t);
                    settings["(last " + t + ")"] = " round " + std::to_string(round);
                }
            for (int k = 0; k < o.signalInlets(); k++) {
                std::vector<float> in(static_cast<size_t>(blocksPerRound) * rate.block);
                for (auto& s : in) s = static_cast<float>(rng.unit() * 2 - 1);
                o.setInput(k, in);
            }
            const auto out = o.run(blocksPerRound);
            done += static_cast<long>(blocksPerRound) * rate.block;
            long faults = 0;
            for (const auto& channel : out)
                for (float s : channel) {
                    found.samples++;
                    if (!std::isfinite(s)) found.nonFinite++, faults++;
                    else {
                        found.peak = std::max(found.peak, std::fabs(s));
                        if (std::fabs(s) > bound) found.overBound++, faults++;
                    }
                }
            for (int k = 0; k < o.outlets(); k++)
                for (const auto& m : o.take(k)) {
                    const long bad = nonFiniteFloats(m, &found.samples);
                    found.nonFinite += bad;
                    faults += bad;
                }
            if (faults && found.first.empty()) {
                std::ostringstream s;
                for (const auto& [sel, v] : settings) s << sel << v << "; ";
                found.first = s.str();
            }
        }
    }
    // (the host fails the test when it ends with memory not returned or a
    // perform routine that called it)
    host.clearConsole();
    return found;
}

std::uint64_t nameHash(const std::string& s) {  // FNV-1a
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char ch : s) h = (h ^ ch) * 1099511628211ull;
    return h;
}

double envNumber(const char* name, double fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atof(v) : fallback;
}

}  // namespace

// Every class stays finite and bounded for every in-range setting, at
// every rate; at 1 Hz it only must not crash.
TEST(InRangeSettings, EveryClassStaysFiniteAtEveryRate) {
    loadLibrary();
    if (gen20_setup) loadSetup("gen20", gen20_setup);
    if (gq_tilde_setup) loadSetup("gq~", gq_tilde_setup);
    const double seconds = envNumber("QUAVELET_SETTINGS_SECONDS", 10);
    const auto seed = static_cast<std::uint64_t>(envNumber("QUAVELET_SETTINGS_SEED", 21));
    const char* only = std::getenv("QUAVELET_SETTINGS_CLASS");
    const bool verbose = std::getenv("QUAVELET_SETTINGS_VERBOSE") != nullptr;
    const auto all = recipes();
    // a class that joins the library joins the run
    for (const auto& c : classes()) {
        const bool listed = std::any_of(all.begin(), all.end(), [&](const Recipe& r) { return r.name == c.name; });
        EXPECT_TRUE(listed || c.name == "Quavelet") << c.name << " has no settings to draw";
    }
    for (const auto& recipe : all) {
        if (only && *only && recipe.name != only) continue;
        for (const auto& rate : rates()) {
            // every class and rate draws from its own seeded sequence, so a
            // finding replays on its own (QUAVELET_SETTINGS_CLASS)
            Seeded rng{seed * 1000003u + nameHash(recipe.name) % 1000003u +
                       static_cast<std::uint64_t>(rate.sr * 16) + static_cast<std::uint64_t>(rate.block)};
            const double s = rate.judged ? seconds : std::min(seconds, 1.0) * 1000;  // 1 Hz: a thousand seconds
            const auto f = runClass(recipe, rate, s, rng);
            if (verbose || f.nonFinite || f.overBound)
                std::printf("%-12s %9.4f Hz block %2d: %9ld values,  %7ld non-finite, %7ld above %g, peak %g\n",
                            recipe.name.c_str(), rate.sr, rate.block, f.samples, f.nonFinite, f.overBound, kBound, f.peak);
            if (!rate.judged) continue;
            EXPECT_EQ(f.nonFinite, 0) << recipe.name << " at " << rate.sr << " Hz, block " << rate.block
                                      << ": first with " << f.first;
            EXPECT_EQ(f.overBound, 0) << recipe.name << " at " << rate.sr << " Hz, block " << rate.block
                                      << ": peak " << f.peak << ", first with " << f.first;
        }
    }
}

// Any value at every method: the run above with typed values mixed in, each
// class judged against 40 dB above its own loudest in-range sound at the
// same rate (the peak of the same run without the typed values), at the
// usual rates, 22.05 kHz and a subpatch downsampled by 64. The long run:
//   QUAVELET_SETTINGS_SECONDS=600 build/tests/quavelet_tests --gtest_filter='AnySettings.*'
TEST(AnySettings, StayNearTheirOrdinaryLevel) {
    loadLibrary();
    if (gq_tilde_setup) loadSetup("gq~", gq_tilde_setup);
    const double seconds = envNumber("QUAVELET_SETTINGS_SECONDS", 10);
    const auto seed = static_cast<std::uint64_t>(envNumber("QUAVELET_SETTINGS_SEED", 21));
    const char* only = std::getenv("QUAVELET_SETTINGS_CLASS");
    const bool verbose = std::getenv("QUAVELET_SETTINGS_VERBOSE") != nullptr;
    for (const auto& recipe : recipes()) {
        if (only && *only && recipe.name != only) continue;
        // the table generators have no level; their tables follow IEEE
        // arithmetic for any value, as the frame runs them above
        if (recipe.name.rfind("gen", 0) == 0) continue;
        for (const Rate rate : {Rate{44100, 64, true}, Rate{48000, 8, true}, Rate{22050, 64, true},
                                Rate{689.0625f, 64, true}}) {
            const std::uint64_t start = seed * 1000003u + nameHash(recipe.name) % 1000003u +
                                        static_cast<std::uint64_t>(rate.sr * 16) + static_cast<std::uint64_t>(rate.block);
            Seeded inRange{start};
            const float ordinary = runClass(recipe, rate, seconds, inRange).peak;
            const float bound = std::max(ordinary, 1e-3f) * 100.0f;
            Seeded same{start}, typed{start ^ 0x5DEECE66Dull};
            const auto f = runClass(recipe, rate, seconds, same, bound, &typed);
            if (verbose || f.nonFinite || f.overBound)
                std::printf("%-12s %9.4f Hz: ordinary %g, peak %g, %ld non-finite, %ld above %g\n", recipe.name.c_str(),
                            rate.sr, ordinary, f.peak, f.nonFinite, f.overBound, bound);
            EXPECT_EQ(f.nonFinite + f.overBound, 0) << recipe.name << " at " << rate.sr << " Hz: first with " << f.first;
        }
    }
}
