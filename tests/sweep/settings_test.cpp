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

#include "host/exported.hpp"
#include "host/registry.hpp"
#include "host/testhost.hpp"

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

// The registry's named ranges.
const std::map<std::string, Range> kNamedRanges = {
    {"unit", {0, 1}},
    {"hz", {20, 20000, Scale::Log}},       // a resonance or a filter
    {"pitch", {20, 4000, Scale::Log}},     // an instrument's note
    {"vibrato", {0, 20}},
    {"count", {1, 1024, Scale::LogWhole}},  // shaker objects
};

// One range of a registry row's settings: a name, or lo..hi and its scale.
Range readRange(const std::string& word, std::istringstream& rest, const std::string& where) {
    if (auto named = kNamedRanges.find(word); named != kNamedRanges.end()) return named->second;
    const auto dots = word.find("..");
    if (dots == std::string::npos) throw std::invalid_argument(where + ": not a range: " + word);
    Range r{std::stof(word.substr(0, dots)), std::stof(word.substr(dots + 2))};
    const auto mark = rest.tellg();
    std::string scale;
    rest >> scale;
    if (scale == "log") r.scale = Scale::Log;
    else if (scale == "whole") r.scale = Scale::Whole;
    else if (scale == "logwhole") r.scale = Scale::LogWhole;
    else rest.clear(), rest.seekg(mark);
    return r;
}

// A row's settings, "[new ARGS;] CONTROL, CONTROL, ... [| TRIGGER ...]"
// (the syntax is described at the top of src/frame/classes.def).
Recipe readRecipe(const registry::Row& row) {
    Recipe recipe{row.name, {}, {}, {}};
    const std::string where = std::string("the settings of ") + row.name + " in src/frame/classes.def";
    std::string text = row.settings;
    const auto bar = text.find('|');
    if (bar != std::string::npos) {
        std::istringstream triggers(text.substr(bar + 1));
        for (std::string t; triggers >> t;) recipe.triggers.push_back(t);
        text.resize(bar);
    }
    if (text.rfind("new ", 0) == 0) {
        const auto semicolon = text.find(';');
        if (semicolon == std::string::npos) throw std::invalid_argument(where + ": \"new ARGS\" ends in ';'");
        std::istringstream args(text.substr(4, semicolon - 4));
        for (std::string a; args >> a;) {
            char* end = nullptr;
            const float f = std::strtof(a.c_str(), &end);
            if (*end == 0) {
                recipe.creation.push_back(f);
                continue;
            }
            recipe.creation.push_back(a);
            // a symbol names an array for the class to read
            recipe.prepare = [a](Host& h) {
                std::vector<float> t(4096);
                for (size_t i = 0; i < t.size(); i++) t[i] = std::sin(0.01f * static_cast<float>(i));
                h.makeArray(a, t);
            };
        }
        text.erase(0, semicolon + 1);
    }
    std::istringstream controls(text);
    for (std::string item; std::getline(controls, item, ',');) {
        std::istringstream words(item);
        Control control;
        if (!(words >> control.selector)) continue;
        for (std::string w; words >> w;) control.args.push_back(readRange(w, words, where));
        if (control.args.empty()) throw std::invalid_argument(where + ": " + control.selector + " has no range");
        recipe.controls.push_back(control);
    }
    return recipe;
}

std::vector<Recipe> recipes() {
    std::vector<Recipe> all;
    for (const auto& row : registry::rows) all.push_back(readRecipe(row));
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

// What a run of random settings takes from its environment.
struct RunOptions {
    double seconds = envNumber("QUAVELET_SETTINGS_SECONDS", 10);
    std::uint64_t seed = static_cast<std::uint64_t>(envNumber("QUAVELET_SETTINGS_SEED", 21));
    const char* only = std::getenv("QUAVELET_SETTINGS_CLASS");
    bool verbose = std::getenv("QUAVELET_SETTINGS_VERBOSE") != nullptr;
    bool skips(const std::string& name) const { return only && *only && name != only; }
};

// Every class and rate draws from its own seeded sequence, so a finding
// replays on its own (QUAVELET_SETTINGS_CLASS).
std::uint64_t classSeed(const RunOptions& o, const std::string& name, const Rate& rate) {
    return o.seed * 1000003u + nameHash(name) % 1000003u + static_cast<std::uint64_t>(rate.sr * 16) +
           static_cast<std::uint64_t>(rate.block);
}

}  // namespace

// Every class stays finite and bounded for every in-range setting, at
// every rate; at 1 Hz it only must not crash.
TEST(InRangeSettings, EveryClassStaysFiniteAtEveryRate) {
    loadLibrary();
    registry::loadExported();
    const RunOptions o;
    const double seconds = o.seconds;
    for (const auto& recipe : recipes()) {
        if (o.skips(recipe.name)) continue;
        for (const auto& rate : rates()) {
            Seeded rng{classSeed(o, recipe.name, rate)};
            const double s = rate.judged ? seconds : std::min(seconds, 1.0) * 1000;  // 1 Hz: a thousand seconds
            const auto f = runClass(recipe, rate, s, rng);
            if (o.verbose || f.nonFinite || f.overBound)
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
    registry::loadExported();
    const RunOptions o;
    const double seconds = o.seconds;
    for (const auto& recipe : recipes()) {
        if (o.skips(recipe.name)) continue;
        // the table generators have no level; their tables follow IEEE
        // arithmetic for any value, as the frame runs them above
        if (recipe.name.rfind("gen", 0) == 0) continue;
        for (const Rate rate : {Rate{44100, 64, true}, Rate{48000, 8, true}, Rate{22050, 64, true},
                                Rate{689.0625f, 64, true}}) {
            const std::uint64_t start = classSeed(o, recipe.name, rate);
            Seeded inRange{start};
            const float ordinary = runClass(recipe, rate, seconds, inRange).peak;
            const float bound = std::max(ordinary, 1e-3f) * 100.0f;
            Seeded same{start}, typed{start ^ 0x5DEECE66Dull};
            const auto f = runClass(recipe, rate, seconds, same, bound, &typed);
            if (o.verbose || f.nonFinite || f.overBound)
                std::printf("%-12s %9.4f Hz: ordinary %g, peak %g, %ld non-finite, %ld above %g\n", recipe.name.c_str(),
                            rate.sr, ordinary, f.peak, f.nonFinite, f.overBound, bound);
            EXPECT_EQ(f.nonFinite + f.overBound, 0) << recipe.name << " at " << rate.sr << " Hz: first with " << f.first;
        }
    }
}
