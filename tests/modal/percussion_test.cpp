#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "host/testhost.hpp"
#include "modal/percussion.hpp"
#include "modal/strike_tables.hpp"
#include "physical/support.hpp"
#include "units/units.hpp"

using namespace testhost;
using physical_test::Event;

namespace {

// The three instruments as their description gives them.
struct Kind {
    std::string name, creation;
    const float* table;
    std::int64_t length;
    float rate, ratios[4], resonances[4], gains[4], direct;
    std::function<double(double)> rateOf, masterOf;
    double position[3][3];  // coefficient, multiplier, offset
    bool multiStrike;
};

const Kind kMarimba{"marimba~", "marimba...", quavelet::strike::marmstk1.data(), 256, 0.5f,
                    {1.0f, 3.99f, 10.65f, 2443.0f}, {0.9996f, 0.9994f, 0.9994f, 0.999f},
                    {0.04f, 0.01f, 0.01f, 0.008f}, 0.1f,
                    [](double h) { return 0.25 * std::pow(2.0, 2.0 * h); }, [](double h) { return 0.1 + 1.8 * h; },
                    {{0.12, 1, 0}, {-0.03, 3.9, 0.05}, {0.11, 11, -0.05}}, true};

const Kind kVibraphone{"vibraphone~", "vibraphone...", quavelet::strike::vibrastk1.data(), 256, 13.33f,
                       {1.0f, 2.01f, 3.9f, 14.37f}, {0.99995f, 0.99991f, 0.99992f, 0.9999f},
                       {0.025f, 0.015f, 0.015f, 0.015f}, 0.0f,
                       [](double h) { return 2.0 + 22.66 * h; }, [](double h) { return 0.2 + 1.6 * h; },
                       {{0.025, 1, 0}, {0.015, 2.01, 0.1}, {0.015, 3.95, 0}}, false};

const Kind kAgogo{"agogo~", "agogo...", quavelet::strike::britestk.data(), 2048, 7.0f,
                  {1.0f, 4.08f, 6.669f, -3725.0f}, {0.999f, 0.999f, 0.999f, 0.999f},
                  {0.06f, 0.05f, 0.03f, 0.02f}, 0.25f,
                  [](double h) { return 3.0 + 8.0 * h; }, [](double) { return 1.0; },
                  {{0.08, 0.7, 0}, {0.07, 5, 0.1}, {0.04, 7, 0.2}}, false};

std::vector<const Kind*> kinds() { return {&kAgogo, &kMarimba, &kVibraphone}; }

quavelet::modal::t_modal* record(Object& o) { return reinterpret_cast<quavelet::modal::t_modal*>(o.raw()); }

// The object written out from its description on the voice unit: the
// reference for exact comparisons.
struct Model {
    const Kind& k;
    Modal4 v{};
    float sr, h = 0, p = 0, a = 0, vf = 0, va = 0, f = 0, appliedH = 0, appliedP = 0, appliedA = 0, appliedF = 0;
    int extra = 0, replays = 0;

    Model(const Kind& kind, float rate) : k(kind), sr(rate) {
        Modal4_init(&v, sr);
        HeaderSnd_alloc(&v.strikePlayer, k.table, k.length, "oneshot");
        HeaderSnd_setRate(&v.strikePlayer, k.rate);
        for (int i = 0; i < 4; i++) Modal4_setRatioAndReson(&v, i, k.ratios[i], k.resonances[i]);
        for (int i = 0; i < 4; i++) Modal4_setFiltGain(&v, i, k.gains[i]);
        Modal4_setDirectGain(&v, k.direct);
    }
    ~Model() {
        HeaderSnd_free(&v.strikePlayer);
        HeaderSnd_free(&v.vibrato);
    }
    void send(const Event& e) {
        if (e.selector == "float") h = e.value;
        else if (e.selector == "spos") p = e.value;
        else if (e.selector == "sa") a = e.value;
        else if (e.selector == "vf") vf = e.value;
        else if (e.selector == "va") va = e.value;
        else if (e.selector == "freq") f = e.value;
        else if (e.selector == "noteon") Modal4_noteOn(&v, f, a);
        else if (e.selector == "noteoff") Modal4_noteOff(&v, a);
    }
    void block(std::vector<float>& out, int n) {
        physical_test::HostFloatMode mode;
        if (f != appliedF) Modal4_setFreq(&v, appliedF = f);
        if (h != appliedH) {
            HeaderSnd_setRate(&v.strikePlayer, static_cast<float>(k.rateOf(h)));
            Modal4_setMasterGain(&v, static_cast<float>(k.masterOf(h)));
            appliedH = h;
        }
        if (p != appliedP) {
            const float theta = static_cast<float>(static_cast<double>(p) * 3.141592653589793);
            for (int i = 0; i < 3; i++) {
                const double* g = k.position[i];
                const float s = static_cast<float>(std::sin(g[1] * static_cast<double>(theta) + g[2]));
                Modal4_setFiltGain(&v, i, static_cast<float>(g[0] * static_cast<double>(s)));
            }
            appliedP = p;
        }
        if (a != appliedA) {
            if (k.multiStrike) extra = Random_draw15() < 2048 ? 1 : 0;
            Modal4_strike(&v, appliedA = a);
        }
        HeaderSnd_setFreq(&v.vibrato, vf, sr);
        v.vibratoGain = va;
        for (int i = 0; i < n; i++) {
            if (extra > 0 && v.strikePlayer.finished) {
                HeaderSnd_reset(&v.strikePlayer);
                extra--;
                replays++;
            }
            out.push_back(Modal4_tick(&v));
        }
    }
};

void deliverAny(Object& o, const Event& e) {
    if (e.selector == "noteon" || e.selector == "noteoff") o.send(e.selector);
    else physical_test::deliver(o, e);
}

std::vector<float> playModal(const std::string& name, const std::vector<Event>& events, int blocks) {
    Object o(name);
    std::vector<float> out;
    for (int b = 0; b < blocks; b++) {
        for (auto& e : events)
            if (e.block == b) deliverAny(o, e);
        auto y = o.run1(1);
        out.insert(out.end(), y.begin(), y.end());
    }
    return out;
}

std::vector<float> playModel(Model& m, const std::vector<Event>& events, int blocks) {
    std::vector<float> out;
    for (int b = 0; b < blocks; b++) {
        for (auto& e : events)
            if (e.block == b) m.send(e);
        m.block(out, 64);
    }
    return out;
}

// A seed whose first 15-bit draw asks for a double strike.
unsigned doubleStrikeSeed() {
    for (unsigned s = 1;; s++) {
        Random_seed(s);
        if (Random_draw15() < 2048) return s;
    }
}

bool allFinite(const std::vector<float>& x) {
    for (float v : x)
        if (!std::isfinite(v)) return false;
    return true;
}

}  // namespace

TEST(ModalPercussion, CreationSetsUpTheVoice) {
    for (const Kind* k : kinds()) {
        Host host(44100, 64);
        Object o(k->name);
        ASSERT_TRUE(o) << k->name;
        EXPECT_EQ(host.consoleText(), std::vector<std::string>{k->creation});
        EXPECT_EQ(o.inlets(), 6);
        EXPECT_EQ(o.signalOutlets(), 1);
        const Modal4& v = record(o)->x_voice;
        EXPECT_EQ(v.strikePlayer.length, k->length - 1);
        EXPECT_EQ(v.strikePlayer.rate, k->rate);
        EXPECT_FALSE(v.strikePlayer.looping);
        EXPECT_EQ(v.directGain, k->direct);
        EXPECT_EQ(v.masterGain, 1.0f);
        EXPECT_EQ(v.baseFrequency, 440.0f);
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(v.resonances[i], k->resonances[i]);
            EXPECT_EQ(v.filters[i].gain, k->gains[i]);
        }
        // silent until struck; a float 0 applies nothing
        o.sendFloat(0.0f);
        for (float s : o.run1(20)) ASSERT_EQ(s, 0.0f) << k->name;
        EXPECT_EQ(v.strikePlayer.rate, k->rate);
        EXPECT_EQ(v.masterGain, 1.0f);
        // the frequency 0 is not applied: struck without a freq it rings at 440 Hz
        o.send("sa", {1.0f});
        float peak = 0;
        for (float s : o.run1(20)) peak = std::max(peak, std::fabs(s));
        EXPECT_EQ(v.baseFrequency, 440.0f) << k->name;
        EXPECT_GT(peak, 0.001f) << k->name;
    }
}

// The marimba's top mode, a ratio of 2443, is folded at creation and rings
// near 16.8 kHz from the first strike on.
TEST(ModalPercussion, MarimbaFoldsItsTopMode) {
    Host host(44100, 64);
    Object o("marimba~");
    Modal4& v = record(o)->x_voice;
    EXPECT_EQ(v.ratios[3], 38.171875f);
    o.send("freq", {440.0f});
    o.send("sa", {1.0f});
    const auto out = o.run1(256);
    const float freq = 38.171875f * 440.0f;
    EXPECT_EQ(v.filters[3].poleCoeffs[0],
              static_cast<float>(2.0 * static_cast<double>(0.999f) *
                                 std::cos(static_cast<double>(freq) * 6.283185307 / 44100.0)));
    EXPECT_NEAR(physical_test::strongestPeak(out, 44100, 15000, 18500), 16795.6, 2.0);
    // at 580 Hz it would ring at 22139.7 Hz, just above half the rate: folded once more
    o.send("freq", {580.0f});
    o.run1(1);
    EXPECT_EQ(v.ratios[3], 38.171875f * 0.5f);
}

// Hardness, position and amplitude as the description gives them, for each
// instrument.
TEST(ModalPercussion, ControlsApplyAtTheNextBlock) {
    for (const Kind* k : kinds()) {
        Host host(44100, 64);
        Object o(k->name);
        Modal4& v = record(o)->x_voice;
        o.sendFloat(1.0f);
        o.send("spos", {0.5f});
        EXPECT_EQ(v.strikePlayer.rate, k->rate);  // stored only
        o.run1(1);
        EXPECT_EQ(v.strikePlayer.rate, static_cast<float>(k->rateOf(1.0))) << k->name;
        EXPECT_EQ(v.masterGain, static_cast<float>(k->masterOf(1.0))) << k->name;
        const float half = static_cast<float>(0.5 * 3.141592653589793);
        const double* g = k->position[0];
        EXPECT_EQ(v.filters[0].gain,
                  static_cast<float>(g[0] * static_cast<float>(std::sin(g[1] * static_cast<double>(half) + g[2]))));
        EXPECT_EQ(v.filters[3].gain, k->gains[3]);  // mode 3 keeps its creation gain
    }
    EXPECT_EQ(static_cast<float>(kMarimba.rateOf(1.0)), 1.0f);
    EXPECT_EQ(static_cast<float>(kMarimba.masterOf(1.0)), 1.9f);
}

// Every change of sa strikes, the same value again does not. Blocks of 8
// samples, shorter than any strike.
TEST(ModalPercussion, StrikesOnEveryChangeOfAmplitude) {
    for (const Kind* k : kinds()) {
        Host host(44100, 8);
        Object o(k->name);
        Modal4& v = record(o)->x_voice;
        const std::vector<std::pair<float, bool>> steps = {{0.8f, true}, {0.8f, false}, {0.7f, true}, {0.0f, true}};
        for (auto [a, strikes] : steps) {
            record(o)->x_multiStrikes = 0;
            o.run1(600);  // the strike has played out
            ASSERT_TRUE(v.strikePlayer.finished);
            o.send("sa", {a});
            o.run1(1);
            EXPECT_EQ(!v.strikePlayer.finished, strikes) << k->name << " " << a;
            EXPECT_EQ(v.envelope.value, a);
        }
    }
}

// Sample for sample as the description plays it: tuning, hardness,
// position, strikes, vibrato, note-off and note-on, from a seed that makes
// the marimba strike twice at once. At 0.41 the angle from a pi cut short
// would round to another float.
TEST(ModalPercussion, PlaysExactlyAsDescribed) {
    const std::vector<Event> events = {
        {0, "freq", 330.0f}, {0, "float", 0.7f}, {0, "spos", 0.3f}, {0, "sa", 0.9f},
        {20, "vf", 5.5f},    {20, "va", 0.1f},   {40, "sa", 0.9f},  {60, "sa", 0.6f},
        {61, "freq", 500.0f}, {90, "noteoff"},   {120, "float", 0.2f}, {120, "sa", 1.0f},
        {150, "spos", 0.8f}, {150, "freq", 220.0f}, {170, "noteon"}, {180, "spos", 0.41f}, {200, "va", 0.0f}};
    const unsigned seed = doubleStrikeSeed();
    for (const Kind* k : kinds()) {
        Host host(44100, 64);
        Random_seed(seed);
        const auto ours = playModal(k->name, events, 240);
        Random_seed(seed);
        Model m(*k, 44100);
        const auto want = playModel(m, events, 240);
        ASSERT_EQ(ours, want) << k->name;
        EXPECT_EQ(m.replays > 0, k->multiStrike) << k->name;
        float peak = 0;
        for (float s : ours) peak = std::max(peak, std::fabs(s));
        EXPECT_GT(peak, 0.02f) << k->name;
        EXPECT_LT(peak, 20.0f) << k->name;
    }
}

// The marimba strikes twice when the strike's draw is below 2048, one in
// sixteen: draws on either side of that bound and of its neighbours a
// power of two away.
TEST(ModalPercussion, MarimbaDoubleStrikeBound) {
    const struct {
        unsigned seed;
        int draw;
        bool twice;
    } cases[] = {{153738, 2047, true}, {24611, 2048, false}, {42, 1096, true},
                 {24, 2874, false},    {88, 589, true},      {1, 27531, false}};
    for (const auto& c : cases) {
        Host host;
        Object o("marimba~");
        Random_seed(c.seed);
        ASSERT_EQ(Random_draw15(), c.draw);
        Random_seed(c.seed);
        o.send("sa", {1.0f});
        o.run1(1);
        EXPECT_EQ(record(o)->x_multiStrikes, c.twice ? 1 : 0) << c.draw;
    }
}

// Made at one rate and run at another: the voice keeps its creation tuning
// and only the vibrato follows the running rate.
TEST(ModalPercussion, VibratoFollowsTheRunningRate) {
    const std::vector<Event> events = {{0, "freq", 300.0f}, {0, "sa", 0.9f}, {0, "vf", 6.0f}, {0, "va", 0.3f}};
    for (const Kind* k : kinds()) {
        Host host(44100, 64);
        Random_seed(3);
        std::vector<float> ours;
        {
            Object o(k->name);
            host.setSampleRate(32000);
            for (int b = 0; b < 120; b++) {
                for (auto& e : events)
                    if (e.block == b) deliverAny(o, e);
                const auto y = o.run1(1);
                ours.insert(ours.end(), y.begin(), y.end());
            }
        }
        Random_seed(3);
        Model m(*k, 44100);
        m.sr = 32000;  // the vibrato's rate
        EXPECT_EQ(ours, playModel(m, events, 120)) << k->name;
    }
}

// Each instrument played once, its samples recorded when the exact tests
// above passed, and compared bit for bit since: the model above is built
// on the same voice, so a fault in the voice or its filters passes it.
TEST(ModalPercussion, SamplesAsRecorded) {
    const struct {
        const char* className;
        bool hard;  // a hardness of 0.6; else the marimba's strike plays at 0.5 and ends on its last sample
        std::uint64_t fingerprint;
    } recordings[] = {{"agogo~", true, 0x0f4d2a69b7728022},
                      {"marimba~", true, 0x5f0b90c0b0656c85},
                      {"vibraphone~", true, 0x590123cc84a87ce2},
                      {"marimba~", false, 0x8b317338541152f6}};
    for (const auto& r : recordings) {
        // the vibrato runs past its table's end
        std::vector<Event> events = {{0, "freq", 330.0f}, {0, "spos", 0.3f}, {0, "sa", 0.9f},
                                     {30, "vf", 8.0f},    {30, "va", 0.1f},  {60, "sa", 0.6f},
                                     {90, "noteoff"},     {110, "freq", 220.0f}, {110, "sa", 1.0f}};
        if (r.hard) events.push_back({0, "float", 0.6f});
        Host host;
        Random_seed(doubleStrikeSeed());
        const auto y = playModal(r.className, events, 150);
        char hex[24];
        std::snprintf(hex, sizeof hex, "0x%016llx", static_cast<unsigned long long>(physical_test::fingerprint(y)));
        EXPECT_EQ(physical_test::fingerprint(y), r.fingerprint) << r.className << " plays " << hex;
    }
}

// A note-on before any freq tunes the voice to 0 Hz: only the agogo's fixed
// mode still sounds, at 3725 Hz, and the perform routine does not retune.
TEST(ModalPercussion, NoteOnBeforeAnyFrequency) {
    Host host;
    Object o("agogo~");
    o.send("sa", {1.0f});
    o.send("noteon");
    EXPECT_EQ(record(o)->x_voice.baseFrequency, 0.0f);
    o.run1(1);  // strikes once more (sa changed) and tunes nothing
    EXPECT_EQ(record(o)->x_voice.baseFrequency, 0.0f);
    for (int i = 0; i < 3; i++)  // collapsed to 0 Hz
        EXPECT_EQ(record(o)->x_voice.filters[i].poleCoeffs[0], static_cast<float>(2.0 * static_cast<double>(0.999f)));
    const auto out = o.run1(200);
    const std::vector<float> ring(out.begin() + 2000, out.end());
    EXPECT_NEAR(physical_test::strongestPeak(ring, 44100, 1000, 10000), 3725.0, 1.0);
}

// va 0 leaves the output unmodulated whatever vf is.
TEST(ModalPercussion, NoVibratoWithoutDepth) {
    for (const Kind* k : kinds()) {
        Host host;
        Random_seed(7);
        const auto a = playModal(k->name, {{0, "sa", 1.0f}, {0, "vf", 6.0f}}, 50);
        Random_seed(7);
        const auto b = playModal(k->name, {{0, "sa", 1.0f}}, 50);
        EXPECT_EQ(a, b) << k->name;
    }
}

// Without its tables (the allocator refused them) an object says so and
// stays silent; nothing leaks.
TEST(ModalPercussion, SilentWithoutItsTables) {
    for (const Kind* k : kinds()) {
        for (long first : {0L, 1L}) {
            Host host;
            host.failAllocations(first, 1);
            Object o(k->name);
            ASSERT_TRUE(o);
            EXPECT_EQ(host.consoleText(), (std::vector<std::string>{"HeaderSnd: out of memory!", k->creation}));
            o.send("freq", {300.0f});
            o.send("sa", {1.0f});
            o.send("va", {0.5f});
            o.send("vf", {4.0f});
            o.send("noteon");
            const auto out = o.run1(40);
            EXPECT_TRUE(allFinite(out));
            if (first == 1) {  // the strike's table
                for (float s : out) ASSERT_EQ(s, 0.0f) << k->name;
            }
        }
    }
}

// Values that are no longer numbers silence nothing for good: from the
// block an ordinary value reaches on, the output is finite again.
TEST(ModalPercussion, RecoversFromValuesThatAreNotFinite) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (const Kind* k : kinds()) {
        for (const char* sel : {"float", "spos", "sa", "vf", "va", "freq"}) {
            for (float bad : {nan, inf, -inf}) {
                Host host;
                Object o(k->name);
                o.send("freq", {300.0f});
                o.send("sa", {0.9f});
                o.run1(3);
                deliverAny(o, {0, sel, bad});
                o.run1(3);
                deliverAny(o, {0, sel, 0.5f});
                o.send("sa", {0.7f});
                const auto out = o.run1(40);  // from the very block they reach
                EXPECT_TRUE(allFinite(out)) << k->name << " " << sel << " " << bad;
            }
        }
    }
}

// A strike amplitude outside 0 .. 2 put the strike filter's pole outside the
// unit circle (infinite output for seconds). It strikes as the nearest end
// does, exactly: below 0 as 0, above 2 as 2, and a note-off after it damps
// as that end's does.
TEST(ModalPercussion, StrikeAmplitudeHeldWithinItsRange) {
    for (const Kind* k : kinds()) {
        for (auto [hostile, end] : {std::pair{-1.0f, 0.0f}, {-1e30f, 0.0f}, {2.5f, 2.0f}, {1e30f, 2.0f}}) {
            auto play = [&](float a) {
                Host host(44100, 64);
                Object o(k->name);
                Random_seed(1);  // the marimba's double strikes alike
                o.send("freq", {330.0f});
                o.send("sa", {a});
                o.send("noteon");
                auto y = o.run1(40);
                o.send("noteoff");
                const auto tail = o.run1(40);
                o.send("sa", {0.9f});
                o.send("noteon");
                const auto again = o.run1(40);
                y.insert(y.end(), tail.begin(), tail.end());
                y.insert(y.end(), again.begin(), again.end());
                host.clearConsole();
                return y;
            };
            const auto got = play(hostile);
            EXPECT_EQ(got, play(end)) << k->name << " sa " << hostile;
            for (float s : got) ASSERT_TRUE(std::isfinite(s)) << k->name << " sa " << hostile;
        }
    }
}

// A typed value past a limit plays exactly as the limit does: the hardness
// (0 .. 2), the vibrato depth (-10 .. 10) and the frequency (20 Hz .. half
// the rate, either sign).
TEST(ModalPercussion, TypedValuesPlayAsTheirLimits) {
    const struct {
        const char* selector;
        float typed, limit;
    } cases[] = {{"float", 1e30f, 2.0f}, {"float", -5.0f, 0.0f}, {"va", 1e30f, 10.0f}, {"va", -1e6f, -10.0f},
                 {"freq", 1e6f, 22050.0f}, {"freq", 1e-30f, 20.0f}, {"freq", -3.0f, -20.0f}};
    for (const Kind* k : kinds())
        for (const auto& c : cases) {
            auto play = [&](float v) {
                Host host(44100, 64);
                Object o(k->name);
                Random_seed(1);  // the marimba's double strikes alike
                o.send("freq", {330.0f});
                o.send("vf", {6.0f});
                o.send("va", {0.5f});
                o.send(c.selector, {v});
                o.send("sa", {0.8f});
                o.send("noteon");
                auto y = o.run1(40);
                host.clearConsole();
                return y;
            };
            EXPECT_EQ(play(c.typed), play(c.limit)) << k->name << " " << c.selector << " " << c.typed;
        }
}

namespace {

float peakOf(const std::vector<float>& x, size_t from = 0) {
    float peak = 0;
    for (size_t i = from; i < x.size(); i++) peak = std::max(peak, std::fabs(x[i]));
    return peak;
}

}  // namespace

// A mode near 0 Hz or half the rate holds its ringing in states up to 1e8
// times its input; retuned to a higher note while it rings, it gave all of
// that out (the description does: hundreds of times the note's own level).
// Such a voice comes back to rest and the new note sounds near its own
// level; ringing at a low note, struck again and again at the loudest limits
// and retuned to nearby notes, plays exactly as described.
TEST(ModalPercussion, RetunedRingingStaysNearItsLevel) {
    const struct {
        const Kind* kind;
        float sr, from, to;
        int at;  // the block of the new note
    } releases[] = {{&kAgogo, 44100, 20, 6400, 10},        {&kAgogo, 22050, 20, 6400, 10},
                    {&kVibraphone, 44100, 20, 6400, 10},   {&kVibraphone, 44100, 22050, 400, 40},
                    {&kVibraphone, 22050, 11000, 200, 10}};
    for (const auto& c : releases) {
        const Kind* k = c.kind;
        const std::vector<Event> events = {{0, "float", 1.0f}, {0, "freq", c.from}, {0, "sa", 1.0f},
                                           {c.at, "freq", c.to}, {c.at, "noteon"}};
        Host host(c.sr, 64);
        Random_seed(1);
        const auto ours = playModal(k->name, events, c.at + 20);
        Model m(*k, c.sr);
        const auto described = playModel(m, events, c.at + 20);
        // the note struck on its own, on a voice at rest
        const auto alone = playModal(k->name, {{0, "float", 1.0f}, {0, "freq", c.to}, {0, "sa", 1.0f}}, 20);
        const float own = peakOf(alone);
        const size_t at = static_cast<size_t>(c.at) * 64;
        const std::string what = k->name + " at " + std::to_string(c.sr) + " Hz, " + std::to_string(c.from) + " to " +
                                 std::to_string(c.to);
        EXPECT_GT(peakOf(described, at), 100 * own) << what;
        EXPECT_LT(peakOf(ours, at), 2 * own) << what;
        EXPECT_GT(peakOf(ours, at), own / 2) << what << ": the new note sounds";
        host.clearConsole();
    }
    const std::vector<Event> ordinary = {{0, "float", 2.0f}, {0, "freq", 20.0f}, {0, "spos", 0.5f}, {0, "sa", 2.0f},
                                         {10, "sa", 1.9f},  {20, "sa", 2.0f},   {30, "sa", 1.9f},   {40, "sa", 2.0f},
                                         {60, "freq", 24.0f}, {61, "noteon"},   {80, "freq", 330.0f}, {80, "sa", 1.0f},
                                         {100, "freq", 400.0f}, {101, "noteon"}, {120, "noteoff"}};
    for (const Kind* k : kinds()) {
        Host host(44100, 64);
        Random_seed(3);
        const auto ours = playModal(k->name, ordinary, 160);
        Random_seed(3);
        Model m(*k, 44100);
        EXPECT_EQ(ours, playModel(m, ordinary, 160)) << k->name;
        host.clearConsole();
    }
}
