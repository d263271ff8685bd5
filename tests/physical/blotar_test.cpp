/*
 * Plays the real `blotar~` object in a simulated host and checks its output for exact float
 * equality against a second implementation built here from the same units. A test seeds the shared
 * random source, sends timed messages, and collects blocks from both sides. In the model, messages
 * only store values; the next block applies them, then runs the pluck, breath, filters and delay
 * lines sample by sample. Both sides draw noise from one global source, so equal seeds, rates and
 * block sizes are needed for the samples to line up.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "host/testhost.hpp"
#include "physical/body_tables.hpp"
#include "physical/support.hpp"
#include "units/units.hpp"

using namespace testhost;
using physical_test::Event;

namespace {

// The blown guitar written out from its description on the same units (the
// vibrato too, with its wrap loops as stated): the reference for exact
// comparisons.
struct BlotarModel {
    float sr, period, amp = 0.3f, pos = 0.4f, bodySize = 0, freq = 440, pressure = 0, jd = 49, ng = 0, vf = 0,
                      va = 0, jr = 0, er = 0, ratio = 1;
    int mic = 0;
    // The applied values record what the delay lines were last set from. They start equal to freq
    // and jd, so the first block retunes nothing unless a message changed them.
    float appliedFreq = 440, appliedJd = 49, length = 0, phase = 0;
    bool pluck = false;
    float table[1024];
    DLineL string{}, jet{}, comb{};
    DCBlock dc{};
    HeaderSnd body[12]{};
    OnePole loss{};
    OneZero smooth{};

    explicit BlotarModel(float rate) : sr(rate), period(1.0f / rate) {
        DLineL_alloc(&string, 2048);
        DLineL_alloc(&jet, 4096);
        DLineL_alloc(&comb, 2048);
        // One sine period over 1024 points, so entry 256 is the peak.
        for (int i = 0; i < 1024; i++) table[i] = static_cast<float>(std::sin(i * 6.283185307 * 0.0009765625));
        DLineL_clear(&string);
        DLineL_clear(&jet);
        OnePole_init(&loss);
        OneZero_init(&smooth);
        DLineL_clear(&comb);
        // The twelve responses lie end to end, 721 values each: response 1 starts at 721, response
        // 11 at 7931, and the table ends at 8652.
        for (int k = 0; k < 12; k++)
            HeaderSnd_alloc(&body[k], quavelet::body::blotar.data() + 721 * k, 721, "oneshot");
        tune(freq);
        // Here 49 is a delay in samples, whereas a jd message is a frequency that block() turns
        // into sr / jd - 2. Applying jd 49 at 44100 would give 898 samples instead.
        DLineL_setDelay(&jet, 49);
        // The pole depends on the rate: 0.65 at 44100, 0.6 at 22050.
        OnePole_setPole(&loss, static_cast<float>(-2205.0 / sr + 0.7));
        OnePole_setGain(&loss, -1.0f);
    }
    ~BlotarModel() {
        DLineL_free(&comb);
        DLineL_free(&string);
        DLineL_free(&jet);
        for (auto& b : body) HeaderSnd_free(&b);
    }
    // The string is tuned to about two thirds of the requested pitch: 440 at 44100 gives 293.3 Hz
    // and a delay of about 148.3 samples, while length keeps the full 100.2 for the pluck comb.
    // NaN fails the comparison and so becomes 20, like any low value.
    void tune(float f) {
        const float g = f > 20 ? f : 20;
        length = sr / g;
        float sounding = static_cast<float>(g * 0.66666);
        if (sounding < 0.00001) sounding = 0.00001f;
        DLineL_setDelay(&string, sr / sounding - 2);
    }
    // Two bangs before one block make a single pluck. The double modulo keeps setmic in 0 to 11
    // for negative values: -25 leaves -1, then 11.
    void send(const std::string& sel, float v) {
        if (sel == "bang") pluck = true;
        else if (sel == "float") amp = v;
        else if (sel == "pluckPos") pos = v;
        else if (sel == "bodySize") bodySize = v;
        else if (sel == "bp") pressure = v;
        else if (sel == "jd") jd = v;
        else if (sel == "ng") ng = v;
        else if (sel == "vf") vf = v;
        else if (sel == "va") va = v;
        else if (sel == "freq") freq = v;
        else if (sel == "jr") jr = v;
        else if (sel == "er") er = v;
        else if (sel == "filterRatio") ratio = v;
        else if (sel == "setmic") mic = ((static_cast<int>(v) % 12) + 12) % 12;
        else if (sel == "dsp") {
            // The string and jet delays are deliberately left alone, but the vibrato step follows
            // through period.
            sr = v;
            period = 1.0f / v;
            OnePole_setPole(&loss, static_cast<float>(-2205.0 / sr + 0.7));
        }
    }
    void block(std::vector<float>& out, int n) {
        physical_test::HostFloatMode mode;
        // NaN differs from everything, itself included, so a NaN freq retunes at every block, each
        // time to the same 20.
        if (freq != appliedFreq) {
            tune(freq);
            appliedFreq = freq;
        }
        if (jd != appliedJd) {
            // Zero and negative jd share this floor, so 0 and -300 ask for the same delay.
            const float j = jd < 0.00001 ? 0.00001f : jd;
            DLineL_setDelay(&jet, sr / j - 2);
            appliedJd = jd;
        }
        for (auto& b : body) HeaderSnd_setRate(&b, bodySize);
        // Table steps per sample: vf 5 at 44100 gives about 0.116. The grouping matters, since
        // another order of multiplication may round differently and break exact equality.
        const float increment = vf * (period * 1024);
        // This follows the retuning, so a freq sent with the bang already counts. The comb delay
        // is fixed here: length 100.2 and pos 0.4 give about 20 samples, and later pos or freq
        // changes wait for the next pluck.
        if (pluck) {
            HeaderSnd_reset(&body[mic]);
            DLineL_setDelay(&comb, static_cast<float>(static_cast<double>(length) * (pos * 0.5)));
            pluck = false;
        }
        const float omr = 1 - ratio;
        for (int i = 0; i < n; i++) {
            // Drawn even when ng is 0, because a skipped draw would shift every later random
            // number.
            const float noise = Noise_tick();
            phase += increment;
            while (phase >= 1024) phase -= 1024;
            while (phase < 0) phase += 1024;
            const int j = static_cast<int>(phase);
            // Interpolates linearly; the modulo lets entry 1023 blend into entry 0.
            const float w = table[j] + (table[(j + 1) % 1024] - table[j]) * (phase - j);
            // Noise and vibrato scale with the breath, so at zero pressure neither reaches the
            // jet.
            const float q = (noise * ng + w * va) * pressure;
            HeaderSnd_informTick(&body[mic]);
            float e = body[mic].lastOutput * amp;
            // Subtracting a delayed copy of the excitation imprints the pluck position on it.
            e = e - DLineL_tick(&comb, e);
            // Read before the string ticks below, so this is the previous sample's output, which
            // closes the loop.
            const float y = string.lastOutput;
            // Both filters tick whatever the mix, so their states stay current when filterRatio
            // changes.
            const float a = OnePole_tick(&loss, y + e) * ratio;
            const float b = OneZero_tick(&smooth, e + y) * omr;
            const float t = DCBlock_tick(&dc, b + a);
            const float p = (q + pressure) - jr * t;
            // The delayed breath plus the er share of the reflection passes the jet table into the
            // string; what is heard is the string's delayed output.
            out.push_back(DLineL_tick(&string, JetTabl_lookup(t * er + DLineL_tick(&jet, p))));
        }
    }
};

std::vector<float> playObject(const std::vector<Event>& events, int blocks, unsigned seed = 5) {
    Random_seed(seed);
    return physical_test::playObject("blotar~", events, blocks);
}

std::vector<float> playModel(const std::vector<Event>& events, int blocks, float sr, int blockSize, unsigned seed = 5) {
    BlotarModel m(sr);
    Random_seed(seed);
    std::vector<float> out;
    for (int b = 0; b < blocks; b++) {
        // Events are matched by block number, so the list need not be sorted, but those of one
        // block apply in list order.
        for (auto& e : events)
            if (e.block == b) m.send(e.selector, e.value);
        m.block(out, blockSize);
    }
    return out;
}

const std::vector<Event> plucked = {{0, "bodySize", 1}, {0, "er", 0.9f}, {0, "jr", 0.2f}, {0, "bang"}};
// jd must stay fourth: JetDelayStartsAgreeing erases it by position.
const std::vector<Event> blown = {{0, "bp", 0.6f}, {0, "jr", 0.3f}, {0, "er", 0.5f}, {0, "jd", 300},
                                  {0, "vf", 5},    {0, "va", 0.1f}, {0, "ng", 0.1f}};

}  // namespace

TEST(Blotar, ShapeAndCreationMessage) {
    Host host;
    {
        Object o("blotar~");
        ASSERT_TRUE(o.valid());
        EXPECT_EQ(o.inlets(), 12);
        EXPECT_TRUE(o.inletIsSignal(0));
        for (int i = 1; i < 12; i++) EXPECT_FALSE(o.inletIsSignal(i));
        EXPECT_EQ(o.signalOutlets(), 1);
        EXPECT_EQ(host.consoleText(), std::vector<std::string>{"dooooooooooode, air guitar!"});
    }
    EXPECT_EQ(host.liveBytes(), 0);
}

TEST(Blotar, ExactlyAsDescribed) {
    struct Case {
        const char* name;
        float sr;
        int blockSize, blocks;
        std::vector<Event> events;
    };
    std::vector<Event> both = plucked;
    both.insert(both.end(), blown.begin(), blown.end());
    // The pluck waits for the block, so in the model it already strikes microphone 11 although
    // setmic comes after the bang. The next bang restarts that response before it has finished.
    both.push_back({100, "bang"});
    both.push_back({100, "setmic", -1});
    both.push_back({101, "bang"});
    const std::vector<Case> cases = {
        {"plucked", 44100, 64, 200, plucked},
        {"blown with noise and vibrato", 44100, 64, 200, blown},
        {"blown and plucked, retuned, mics and loss mixes",
         44100,
         64,
         260,
         [&] {
             auto e = both;
             e.insert(e.end(), {{120, "freq", 220},
                                {140, "filterRatio", 0},
                                {160, "filterRatio", 0.5f},
                                {160, "pluckPos", 0.1f},
                                {160, "bang"},
                                {180, "jd", 0},
                                {190, "jd", -300},
                                {200, "freq", 10},
                                {220, "bodySize", 0.5f},
                                {220, "float", 1},
                                {220, "bang"},
                                {240, "vf", -7},
                                {245, "freq", std::nanf("")},
                                {250, "freq", INFINITY},
                                {250, "jd", std::nanf("")},
                                {250, "bang"}});
             return e;
         }()},
        {"one-sample blocks at 48 kHz", 48000, 1, 8000,
         [&] {
             auto e = both;
             // Blocks of one sample pass quickly, so the times are stretched: block 100 becomes
             // 4000 of 8000.
             for (auto& x : e) x.block *= 40;
             e.push_back({5000, "freq", 3000});
             e.push_back({6000, "jd", 40000});
             return e;
         }()},
    };
    for (auto& c : cases) {
        Host host(c.sr, c.blockSize);
        // Each side reseeds itself, so it does not matter which argument is evaluated first.
        EXPECT_EQ(playObject(c.events, c.blocks), playModel(c.events, c.blocks, c.sr, c.blockSize)) << c.name;
        EXPECT_EQ(host.liveBytes(), 0);
        EXPECT_TRUE(host.violations().empty());
    }
}

// A new rate at a dsp restart moves the loss filter at once; the delays
// follow it only at the next change of freq or jd.
TEST(Blotar, DspRestartTakesTheNewRate) {
    Host host(44100, 64);
    std::vector<Event> events = plucked;
    events.insert(events.end(), blown.begin(), blown.end());
    Object o("blotar~");
    Random_seed(9);
    std::vector<float> got;
    for (int b = 0; b < 120; b++) {
        for (auto& e : events)
            if (e.block == b) e.selector == "bang" ? o.bang() : o.send(e.selector, {e.value});
        if (b == 40) {
            host.setSampleRate(22050);
            o.startDsp();
        }
        if (b == 80) o.send("freq", {330.0f});
        auto y = o.run1(1);
        got.insert(got.end(), y.begin(), y.end());
    }
    // "dsp" is a selector of the model alone, standing for the restart done by hand above.
    events.push_back({40, "dsp", 22050});
    events.push_back({80, "freq", 330});
    EXPECT_EQ(got, playModel(events, 120, 44100, 64, 9));
}

TEST(Blotar, SilentUnlessPluckedOrBlown) {
    Host host;
    // the default pluck stands on the first sample of response 0, which is 0
    EXPECT_EQ(playObject({{0, "er", 0.9f}, {0, "jr", 0.3f}, {0, "bang"}}, 100), std::vector<float>(6400, 0.0f));
    // reflections, noise and vibrato without breath
    EXPECT_EQ(playObject({{0, "er", 0.9f}, {0, "jr", 0.3f}, {0, "ng", 1}, {0, "va", 1}, {0, "vf", 5}}, 100),
              std::vector<float>(6400, 0.0f));
}

// The stored jet delay starts at the 49 the jet line was set to: sending 49
// changes nothing, while a different value resets the jet.
TEST(Blotar, JetDelayStartsAgreeing) {
    Host host;
    auto without = blown;
    without.erase(without.begin() + 3);  // no jd
    auto with49 = without;
    with49.push_back({0, "jd", 49});
    auto with0 = without;
    with0.push_back({0, "jd", 0});
    const auto base = playObject(without, 100);
    EXPECT_EQ(playObject(with49, 100), base);
    // Shows that the jet delay is audible in this preset, so the equality above is a real check.
    EXPECT_NE(playObject(with0, 100), base);
    EXPECT_EQ(base, playModel(without, 100, 44100, 64));
}

TEST(Blotar, SetmicSelectsWithinTwelve) {
    const struct {
        float arg;
        int mic;
    } cases[] = {{13, 1}, {2.9f, 2}, {-1, 11}, {-25, 11}, {std::nanf(""), 0}};
    for (auto& c : cases) {
        Host host;
        auto events = plucked;
        events.insert(events.begin(), {0, "setmic", c.arg});
        auto direct = plucked;
        // The model receives the expected index directly, which also keeps NaN out of its integer
        // cast.
        direct.insert(direct.begin(), {0, "setmic", static_cast<float>(c.mic)});
        EXPECT_EQ(playObject(events, 40), playModel(direct, 40, 44100, 64)) << c.arg;
        EXPECT_EQ(host.consoleText().back(), "blotar: setting mic: " + std::to_string(c.mic)) << c.arg;
    }
}
