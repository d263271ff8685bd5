// The hostile-input sweep: every registered class is created with hostile
// creation arguments, and every method at every inlet gets every hostile
// value, with DSP blocks in between. It passes when nothing crashes, the
// sanitizers (in the sanitizer build) report nothing, no perform routine calls
// the host, and memory balances once the objects are freed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "host/exported.hpp"
#include "host/testhost.hpp"

// Setups the library exports but the loader does not call; weak, so that the
// sweep takes up each one once it exists.
extern "C" void escal_tilde_setup() __attribute__((weak));

using namespace testhost;

namespace {

const float hostileValues[] = {std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               1e30f,
                               -1e30f,
                               0.0f,
                               -1.0f,
                               0.5f,
                               2147483648.0f,
                               1e-45f};

void loadEverything() {
    loadLibrary();
    registry::loadExported();
    if (escal_tilde_setup) loadSetup("escal~", escal_tilde_setup);
}

bool isFloat(t_atomtype t) { return t == A_FLOAT || t == A_DEFFLOAT; }
bool isSymbol(t_atomtype t) { return t == A_SYMBOL || t == A_DEFSYM; }

// Argument lists for a method or constructor: every hostile value at each
// float position (the others 0), symbols where symbols go; for variable lists,
// short lists of each value and a few mixed ones.
std::vector<std::vector<Atom>> argumentLists(const std::vector<t_atomtype>& types) {
    std::vector<std::vector<Atom>> out;
    if (!types.empty() && types[0] == A_GIMME) {
        out.push_back({});
        for (float v : hostileValues) {
            out.push_back({v});
            out.push_back({v, v});
            out.push_back({1.0f, v, 2.0f, v});
            out.push_back({v, 0.5f, v, -1.0f, v, 1e30f});
        }
        const Atom sine{std::string("sine")}, x{std::string("x")}, empty{std::string()}, window{std::string("hanning")};
        out.push_back(std::vector<Atom>{sine});
        out.push_back(std::vector<Atom>{x, Atom{1.0f}, empty});
        out.push_back(std::vector<Atom>{Atom{1.0f}, window, Atom{2.0f}});
        return out;
    }
    std::vector<Atom> base;
    for (t_atomtype t : types) {
        if (isFloat(t)) base.push_back(0.0f);
        if (isSymbol(t)) base.push_back(std::string("x"));
    }
    out.push_back(base);
    for (size_t i = 0; i < base.size(); i++) {
        if (!std::holds_alternative<float>(base[i])) {
            for (const char* s : {"", "oneshot", "looping", "nonesuch"}) {
                auto a = base;
                a[i] = std::string(s);
                out.push_back(a);
            }
            continue;
        }
        for (float v : hostileValues) {
            auto a = base;
            a[i] = v;
            out.push_back(a);
            // the same value in every float position too
            auto all = base;
            for (auto& x : all)
                if (std::holds_alternative<float>(x)) x = v;
            out.push_back(all);
        }
    }
    return out;
}

void exercise(Object& o, const ClassInfo& c) {
    o.run(2);
    for (const auto& m : c.methods) {
        if (m.selector == "anything") continue;  // any selector: covered by the named ones
        for (auto& args : argumentLists(m.args)) {
            o.send(m.selector, args);
            o.run(1);
        }
    }
    for (int inlet = 0; inlet < o.inlets(); inlet++) {
        for (float v : hostileValues) {
            o.sendFloat(v, inlet);
            o.run(1);
        }
        o.bang(inlet);
        o.list({1.0f, 2.0f, 3.0f}, inlet);
        o.run(1);
    }
    // hostile samples at the signal inlets
    for (int k = 0; k < o.signalInlets(); k++) {
        std::vector<float> samples;
        for (int rep = 0; rep < 8; rep++)
            for (float v : hostileValues) samples.push_back(v);
        o.setInput(k, samples);
    }
    o.run(3);
    o.startDsp();
    o.run(1);
}

}  // namespace

TEST(Sweep, EveryClassSurvivesHostileInput) {
    loadEverything();
    const auto all = classes();
    ASSERT_GT(all.size(), 1u);
    for (const auto& c : all) {
        SCOPED_TRACE(c.name);
        for (int block : {64, 1}) {
            Host host(44100, block);
            {
                Object o(c.name);
                if (o) exercise(o, c);
            }
            for (auto& args : argumentLists(c.creationArgs)) {
                Object o(c.name, args);
                if (o) o.run(2);
            }
            EXPECT_EQ(host.liveBytes(), 0) << c.name << ": memory not returned";
            for (auto& v : host.violations()) ADD_FAILURE() << c.name << ": " << v;
        }
    }
}

// Sample rates reach delay lengths and coefficients: very low and very high
// ones must be as safe as the usual one.
TEST(Sweep, EveryClassSurvivesUnusualSampleRates) {
    loadEverything();
    for (const auto& c : classes()) {
        SCOPED_TRACE(c.name);
        for (float sr : {1000.0f, 384000.0f}) {
            Host host(sr, 64);
            Object o(c.name);
            if (o) exercise(o, c);
        }
    }
}

TEST(Sweep, EveryClassSurvivesRefusedAllocations) {
    loadEverything();
    for (const auto& c : classes()) {
        SCOPED_TRACE(c.name);
        for (long first : {0L, 1L, 2L}) {
            Host host;
            host.failAllocations(first, -1);
            {
                Object o(c.name);
                if (o) exercise(o, c);
            }
            EXPECT_EQ(host.liveBytes(), 0);
            for (auto& v : host.violations()) ADD_FAILURE() << c.name << ": " << v;
        }
    }
}

// Recovery: a non-finite value at a method or a signal inlet may make an
// object sound NaN while it is in force, but once an ordinary value is back
// (and a bang has triggered the class) every sample from the second block
// on is finite again. Each probe starts from a fresh object that is already
// sounding, so that the value reaches live state.
namespace {

const float nonFiniteValues[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(), 1e30f, -1e30f};
constexpr float kOrdinary = 0.5f;

std::vector<float> ordinarySignal(int n) {
    std::vector<float> v(n);
    for (int i = 0; i < n; i++) v[i] = 0.25f * std::sin(0.05f * static_cast<float>(i));
    return v;
}

struct Probe {
    std::string what;
    std::function<void(Object&)> hostile, restore;
};

// Every way a value reaches the object: each float method (all its float
// arguments set alike), each inlet's float, each signal inlet's samples.
std::vector<Probe> probes(const ClassInfo& c, Object& sample, int blockSize) {
    std::vector<Probe> out;
    auto floats = [](const MethodInfo& m, float v) {
        std::vector<Atom> a;
        for (t_atomtype t : m.args) {
            if (isFloat(t)) a.push_back(v);
            if (isSymbol(t)) a.push_back(std::string("x"));
        }
        return a;
    };
    for (const auto& m : c.methods) {
        const bool hasFloat = std::any_of(m.args.begin(), m.args.end(), isFloat);
        if (m.selector == "anything" || m.selector == "list" || !hasFloat) continue;
        for (float v : nonFiniteValues)
            out.push_back({m.selector + " " + std::to_string(v),
                           [=](Object& o) { o.send(m.selector, floats(m, v)); },
                           [=](Object& o) { o.send(m.selector, floats(m, kOrdinary)); }});
    }
    for (int inlet = 0; inlet < sample.inlets(); inlet++)
        for (float v : nonFiniteValues)
            out.push_back({"float at inlet " + std::to_string(inlet) + " " + std::to_string(v),
                           [=](Object& o) { o.sendFloat(v, inlet); },
                           [=](Object& o) { o.sendFloat(kOrdinary, inlet); }});
    for (int k = 0; k < sample.signalInlets(); k++)
        for (float v : nonFiniteValues)
            out.push_back({"samples at signal inlet " + std::to_string(k) + " " + std::to_string(v),
                           [=](Object& o) {
                               auto s = ordinarySignal(blockSize);
                               s[blockSize / 2] = v;
                               o.setInput(k, s);
                           },
                           [=](Object& o) { o.setInput(k, ordinarySignal(blockSize * 64)); }});
    return out;
}

// A fresh object that is already sounding gets `hostile` (when given), then
// the ordinary value and a bang; returns the `blocks` blocks after those.
std::vector<std::vector<float>> afterHostile(const std::string& name, const std::function<void(Object&)>& hostile,
                                             const std::function<void(Object&)>& restore, int blocks, int blockSize) {
    Object o(name);
    for (int k = 0; k < o.signalInlets(); k++) o.setInput(k, ordinarySignal(blockSize * 64));
    o.bang();
    o.run(2);
    if (hostile) hostile(o);
    o.run(2);
    restore(o);
    o.bang();
    return o.run(blocks);
}

// The probes of a class, read off an object made for the purpose (none when
// it does not create).
std::vector<Probe> probesOf(const ClassInfo& c, int blockSize) {
    Object sample(c.name);
    if (!sample) return {};
    return probes(c, sample, blockSize);
}

}  // namespace

TEST(Sweep, EveryClassRecoversFromNonFiniteValues) {
    loadEverything();
    constexpr int kBlock = 64;
    for (const auto& c : classes()) {
        if (!c.hasDsp) continue;
        SCOPED_TRACE(c.name);
        Host host(44100, kBlock);
        for (const auto& p : probesOf(c, kBlock)) {
            const auto out = afterHostile(c.name, p.hostile, p.restore, 4, kBlock);
            for (size_t s = 0; s < out.size(); s++)
                for (size_t i = kBlock; i < out[s].size(); i++)
                    if (!std::isfinite(out[s][i])) {
                        ADD_FAILURE() << c.name << ": after " << p.what << ", outlet " << s << " sample " << i
                                      << " is " << out[s][i];
                        break;
                    }
        }
        host.clearConsole();
    }
}

// Recovery by level: after a huge value at any method or inlet, an ordinary
// value there and a bang bring the object back near the level it has with
// that ordinary value alone, within two blocks, not seconds later.
TEST(Sweep, EveryClassIsBackNearItsLevelAfterHugeValues) {
    loadEverything();
    constexpr int kBlock = 64;
    const float huge[] = {1e30f, -1e30f, 1e6f, -1e6f};
    auto peakFrom = [](const std::vector<std::vector<float>>& out, size_t from) {
        float p = 0;
        for (const auto& channel : out)
            for (size_t i = from; i < channel.size(); i++) p = std::max(p, std::fabs(channel[i]));
        return p;
    };
    for (const auto& c : classes()) {
        if (!c.hasDsp) continue;
        SCOPED_TRACE(c.name);
        Host host(44100, kBlock);
        // one probe for each method and inlet: its ordinary value is what counts
        std::vector<Probe> all;
        for (auto& p : probesOf(c, kBlock))
            if (p.what.find("samples at") == std::string::npos &&
                p.what.substr(p.what.rfind(' ') + 1) == std::to_string(nonFiniteValues[0]))
                all.push_back(p);
        auto play = [&](const Probe& p, const std::function<void(Object&)>& hostile) {
            return peakFrom(afterHostile(c.name, hostile, p.restore, 8, kBlock), 2 * kBlock);
        };
        for (const auto& p : all) {
            const float ordinary = play(p, nullptr);
            for (float v : huge) {
                const std::string sel = p.what.substr(0, p.what.find(' '));
                const float got = play(p, [&](Object& o) {
                    if (p.what.rfind("float at inlet", 0) == 0) o.sendFloat(v, std::stoi(p.what.substr(15)));
                    else {
                        std::vector<Atom> args;
                        for (const auto& m : c.methods)
                            if (m.selector == sel)
                                for (t_atomtype t : m.args) {
                                    if (isFloat(t)) args.push_back(v);
                                    if (isSymbol(t)) args.push_back(std::string("x"));
                                }
                        o.send(sel, args);
                    }
                });
                // (an object silent with the ordinary value may sound a little: a
                // grain or a note the huge value started)
                EXPECT_LE(got, std::max(ordinary, 0.01f) * 100.0f)
                    << c.name << ": " << p.what.substr(0, p.what.rfind(' ')) << " " << v << ", then " << kOrdinary
                    << ": ordinary " << ordinary;
            }
        }
        host.clearConsole();
    }
}
