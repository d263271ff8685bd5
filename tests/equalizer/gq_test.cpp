#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

#include "equalizer/twenty_banks.hpp"
#include "host/testhost.hpp"
#include "physical/support.hpp"

using namespace testhost;

extern "C" void gq_tilde_setup();

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::vector<float> sine(float hz, int n, float amp = 0.5f, float sr = 44100.0f) {
    std::vector<float> v(n);
    for (int i = 0; i < n; i++) v[i] = amp * static_cast<float>(std::sin(6.283185307179586 * hz * i / sr));
    return v;
}

std::vector<float> noise(int n, unsigned seed = 7) {
    std::vector<float> v(n);
    for (int i = 0; i < n; i++) {
        seed = seed * 1103515245u + 12345u;
        v[i] = static_cast<float>((seed >> 9) & 0xffff) / 32768.0f - 1.0f;
    }
    return v;
}

float peak(const std::vector<float>& v, size_t from) {
    float m = 0;
    for (size_t i = from; i < v.size(); i++) m = std::max(m, std::fabs(v[i]));
    return m;
}

float rf(Object& q, float hz) {
    q.take(2);
    q.send("rf", {hz});
    auto sent = q.take(2);
    EXPECT_EQ(sent.size(), 1u);
    return sent.empty() ? kNaN : std::get<float>(sent[0].args.at(0));
}

// One bank of the object, written out from its design: coefficients in the
// order the object stores them.
struct Section {
    float b0, b1, b2, fb1, fb2;
    float w1 = 0, w2 = 0;
};

// A bank designed over a band of `bandwidthHz`.
Section designBand(float f, float g, double bandwidthHz, float sr) {
    const float h = g - 1.0f;
    const double t = std::tan(bandwidthHz * 6.283185307 / (2.0 * double(sr)));
    const float cs = float(std::cos(double(f) * 6.283185307 / double(sr)));
    const float a = g > 1.0f ? float((t - 1.0) / (t + 1.0)) : float((t - double(g)) / (double(g) + t));
    return {float(double(h) * (1.0 + double(a)) * 0.5 + 1.0), (1.0f - a) * -cs,
            float(-double(a) - double((a + 1.0f) * h) * 0.5), float((1.0 - double(a)) * double(cs)), a};
}

Section design(float f, float g, float b, float sr) { return designBand(f, g, b * f, sr); }

float tick(Section& s, float x) {
    const float w = (s.fb1 * s.w1 + x) + s.fb2 * s.w2;
    const float y = (s.b2 * s.w2) + ((s.b1 * s.w1) + (s.b0 * w));
    s.w2 = s.w1;
    s.w1 = w;
    return y;
}

}  // namespace

TEST(GraphicEqualizer, ShapeAndCreationPosts) {
    struct Case {
        std::vector<Atom> args;
        std::vector<std::string> posts;
    };
    const Case cases[] = {
        {{}, {"gQ: initial coeff =  0.000000 banks", "gQ: number of banks set to 1"}},
        {{3.9f, 2.75f}, {"gQ: initial coeff =  2.750000 banks", "gQ: using 3 banks"}},
        {{-4.0f}, {"gQ: initial coeff =  0.000000 banks", "gQ: number of banks set to 1"}},
        {{kNaN, kNaN}, {"gQ: initial coeff =  nan banks", "gQ: number of banks set to 1"}},
        {{1.0f}, {"gQ: initial coeff =  0.000000 banks", "gQ: using 1 banks"}},
        {{20.0f}, {"gQ: initial coeff =  0.000000 banks", "gQ: using 20 banks"}},
        {{21.0f}, {"gQ: initial coeff =  0.000000 banks", "gQ: number of banks limited to 20"}},
        {{25.0f}, {"gQ: initial coeff =  0.000000 banks", "gQ: number of banks limited to 20"}},
        {{1e30f}, {"gQ: initial coeff =  0.000000 banks", "gQ: number of banks limited to 20"}},
    };
    for (const auto& c : cases) {
        Host host;
        Object q("gQ~", c.args);
        ASSERT_TRUE(q.valid());
        EXPECT_EQ(host.consoleText(), c.posts);
        EXPECT_EQ(q.inlets(), 5);
        EXPECT_EQ(q.signalInlets(), 2);
        EXPECT_EQ(q.outlets(), 4);
        EXPECT_EQ(q.signalOutlets(), 2);
    }
}

// Bank 0 is designed flat, the others are plain wires: the output is the
// input within the rounding of one flat section.
TEST(GraphicEqualizer, NewObjectPassesBothChannelsThroughUnchanged) {
    for (float banks : {1.0f, 20.0f}) {
        Host host;
        Object q("gQ~", {banks});
        const auto left = noise(64 * 8, 1), right = noise(64 * 8, 2);
        q.setInput(0, left);
        q.setInput(1, right);
        const auto out = q.run(8);
        for (size_t i = 0; i < left.size(); i++) {
            ASSERT_NEAR(out[0][i], left[i], 1e-5f) << banks << " " << i;
            ASSERT_NEAR(out[1][i], right[i], 1e-5f) << banks << " " << i;
        }
        EXPECT_EQ(rf(q, 440.0f), 1.0f);
    }
}

// A boost designs at the first block after the message, which still sounds
// flat; from the block after that it sounds with the new bank, exactly as
// the bank written out from its design, and the response at its centre is
// the boost.
TEST(GraphicEqualizer, BoostActsOneBlockLateAndSoundsAsDesigned) {
    constexpr int pre = 256, after = 1024;
    const auto x = noise(pre + after, 3), y = noise(pre + after, 4);
    for (int block : {64, 1, 256}) {
        Host host(48000, block);
        Object q("gQ~");
        q.setInput(0, x);
        q.setInput(1, y);
        q.run(pre / block);  // settles the creation design
        q.sendFloat(1000.0f);
        q.sendFloat(0.5f, 2);  // bw and bt through their own inlets
        q.sendFloat(2.0f, 3);
        auto out = q.run(after / block);
        // the flat bank of the creation runs on, and its states carry over
        const Section flat = design(440.0f, 1.0f, 0.1f, 48000.0f), boost = design(1000.0f, 2.0f, 0.5f, 48000.0f);
        const std::vector<float>* in[2] = {&x, &y};
        for (int ch = 0; ch < 2; ch++) {
            Section s = flat;
            for (int i = 0; i < pre; i++) tick(s, (*in[ch])[i]);
            for (int j = 0; j < after; j++) {
                if (j == block) s = Section{boost.b0, boost.b1, boost.b2, boost.fb1, boost.fb2, s.w1, s.w2};
                ASSERT_EQ(out[ch][j], tick(s, (*in[ch])[pre + j])) << "block " << block << " channel " << ch << " sample " << j;
            }
        }
        EXPECT_NEAR(rf(q, 1000.0f), 2.0f, 1e-5f);
        EXPECT_NEAR(rf(q, 40.0f), 1.0f, 2e-3f);
        EXPECT_NEAR(rf(q, 20000.0f), 1.0f, 2e-3f);
    }
}

// Each of the current bank's settings changed alone is designed for the
// block after the next, as all three together are.
TEST(GraphicEqualizer, EachSettingAloneActsOneBlockLate) {
    Host host;
    const int blocks = 3;
    struct Stage {
        const char* selector;
        float value;
        float f, g, b;  // the design in force after it
    };
    const Stage stages[] = {{"float", 1000.0f, 1000.0f, 1.0f, 0.1f}, {"bw", 0.5f, 1000.0f, 1.0f, 0.5f},
                            {"bt", 2.0f, 1000.0f, 2.0f, 0.5f},       {"bw", 0.25f, 1000.0f, 2.0f, 0.25f},
                            {"float", 3000.0f, 3000.0f, 2.0f, 0.25f}};
    const auto x = noise(64 * blocks * (1 + std::size(stages)), 11);
    Object q("gQ~");
    q.setInput(0, x);
    q.setInput(1, x);
    q.run(blocks);
    Section s = design(440.0f, 1.0f, 0.1f, 44100.0f);
    size_t at = 0;
    for (; at < 64 * blocks; at++) tick(s, x[at]);
    for (const Stage& st : stages) {
        SCOPED_TRACE(testing::Message() << st.selector << " " << st.value);
        if (std::string(st.selector) == "float") q.sendFloat(st.value);
        else q.send(st.selector, {st.value});
        const auto out = q.run1(blocks);
        const Section next = design(st.f, st.g, st.b, 44100.0f);
        for (size_t j = 0; j < out.size(); j++, at++) {
            if (j == 64) s = Section{next.b0, next.b1, next.b2, next.fb1, next.fb2, s.w1, s.w2};
            ASSERT_EQ(out[j], tick(s, x[at])) << j;
        }
    }
}

// The response of twenty banks, to the last bit, as recorded.
TEST(GraphicEqualizer, ResponseReportAsRecorded) {
    Host host;
    Object q("gQ~", {20.0f});
    for (auto& m : equalizer_test::twentyBanks()) q.send(m.selector, m.args);
    std::vector<float> got;
    for (float hz : equalizer_test::responseFrequencies) got.push_back(rf(q, hz));
    EXPECT_EQ(got, (std::vector<float>{0x1.84f358p+0f, 0x1.4e9786p+0f, 0x1.e178cap-1f, 0x1.503742p+0f, 0x1.22e596p+0f}));
}

// A sine at the centre of the bank comes out scaled by the boost; a cut
// of g mirrors a boost of 1/g at every frequency.
TEST(GraphicEqualizer, BoostAndCutAtTheCentreAndTheirMirror) {
    Host host;
    for (float g : {4.0f, 0.25f}) {
        Object q("gQ~");
        q.setInput(0, sine(2000.0f, 64 * 200));
        q.sendFloat(2000.0f);
        q.send("bt", {g});
        const auto out = q.run(200);
        EXPECT_NEAR(peak(out[0], 64 * 150), 0.5f * g, 0.5f * g * 2e-3f) << g;
    }
    Object boost("gQ~"), cut("gQ~");
    for (auto* q : {&boost, &cut}) {
        q->sendFloat(3000.0f);
        q->send("bw", {0.3f});
    }
    boost.send("bt", {4.0f});
    cut.send("bt", {0.25f});
    boost.run(1);
    cut.run(1);
    for (float hz : {50.0f, 1000.0f, 2500.0f, 3000.0f, 4000.0f, 15000.0f}) {
        const float up = rf(boost, hz), down = rf(cut, hz);
        EXPECT_NEAR(up * down, 1.0f, 1e-4f) << hz;
    }
    EXPECT_NEAR(rf(boost, 3000.0f), 4.0f, 1e-4f);
}

// rf against the response the bank is designed to have, written from its
// definition in double precision: H = 1 + (g - 1)/2 (1 - A) with the
// second-order allpass A(z) = (-a + d(1 - a) z^-1 + z^-2) / (1 + d(1 - a)
// z^-1 - a z^-2) and centre term d = -cos(w0).
TEST(GraphicEqualizer, ResponseIsTheDesignedOne) {
    Host host;
    const float sr = 44100.0f;
    for (float g : {3.0f, 0.3f}) {
        Object q("gQ~");
        q.send("updatebank", {0.0f, 2500.0f, 0.4f, g});
        const double t = std::tan(3.14159265358979 * 2500.0 * 0.4 / sr);
        const double a = g > 1 ? (t - 1) / (t + 1) : (t - g) / (t + g);
        const double d = -std::cos(2 * 3.14159265358979 * 2500.0 / sr);
        for (double hz : {30.0, 800.0, 2000.0, 2500.0, 3100.0, 9000.0, 21000.0}) {
            const std::complex<double> z1 = std::polar(1.0, -2 * 3.14159265358979 * hz / sr), z2 = z1 * z1;
            const std::complex<double> allpass = (-a + d * (1 - a) * z1 + z2) / (1.0 + d * (1 - a) * z1 - a * z2);
            const double expect = std::abs(1.0 + (double(g) - 1) / 2 * (1.0 - allpass));
            EXPECT_NEAR(rf(q, float(hz)), expect, 2e-4 * expect) << "boost " << g << " at " << hz;
        }
    }
}

// Banks run in series: a three-bank object sounds exactly as three one-bank
// objects in a chain, and reports the product of their responses.
TEST(GraphicEqualizer, BanksInSeriesEqualAChainOfSingleBanks) {
    Host host;
    const float banks[3][3] = {{200.0f, 0.5f, 3.0f}, {1500.0f, 0.2f, 0.3f}, {6000.0f, 1.0f, 1.8f}};
    Object three("gQ~", {3.0f});
    for (int i = 0; i < 3; i++) three.send("updatebank", {float(i), banks[i][0], banks[i][1], banks[i][2]});
    std::vector<std::unique_ptr<Object>> chain;
    for (auto& b : banks) {
        chain.push_back(std::make_unique<Object>("gQ~"));
        chain.back()->send("updatebank", {0.0f, b[0], b[1], b[2]});
    }
    const auto x = noise(64 * 12);
    three.setInput(1, x);
    auto y = x;
    for (auto& o : chain) {
        o->setInput(1, y);
        y = o->run(12)[1];
    }
    const auto out = three.run(12);
    EXPECT_EQ(out[1], y);
    EXPECT_EQ(out[0], std::vector<float>(64 * 12, 0.0f));  // the silent left channel keeps its own state
    for (float hz : {100.0f, 200.0f, 1500.0f, 6000.0f, 12000.0f}) {
        float product = 1.0f;
        for (auto& o : chain) product *= rf(*o, hz);
        EXPECT_FLOAT_EQ(rf(three, hz), product) << hz;
    }
}

TEST(GraphicEqualizer, SetbankLimitsToTheProcessedBanksAndReports) {
    Host host;
    Object q("gQ~", {3.0f});
    q.send("updatebank", {2.0f, 880.0f, 0.25f, 1.5f});
    struct Case {
        float value;
        int bank;
    };
    for (const Case c : {Case{7, 2}, Case{kNaN, 0}, Case{2.9f, 2}, Case{1e30f, 2}, Case{-1, 0}}) {
        host.clearConsole();
        q.take(3);
        q.send("setbank", {c.value});
        const auto sent = q.take(3);
        ASSERT_EQ(sent.size(), 1u);
        const auto b = std::to_string(c.bank);
        if (c.bank == 2) {
            EXPECT_EQ(sent[0], (Message{"list", {880.0f, 0.25f, 1.5f}}));
            EXPECT_EQ(host.consoleText(),
                      (std::vector<std::string>{"gQ: bank 2: center frequency 880.000000", "gQ: bank 2: bandwidth 0.250000",
                                                "gQ: bank 2: boost 1.500000"}));
        } else {
            EXPECT_EQ(sent[0], (Message{"list", {440.0f, 0.1f, 1.0f}}));
            EXPECT_EQ(host.consoleText()[0], "gQ: bank " + b + ": center frequency 440.000000");
        }
    }
    // the float, bw and bt now edit the current bank (0), not bank 2
    q.send("bt", {3.0f});
    q.send("setbank", {2.0f});
    EXPECT_EQ(q.take(3).back(), (Message{"list", {880.0f, 0.25f, 1.5f}}));
    // and after setbank 2 they edit bank 2 alone
    q.sendFloat(2000.0f);
    q.send("bw", {0.3f});
    q.send("bt", {0.5f});
    q.send("setbank", {2.0f});
    EXPECT_EQ(q.take(3).back(), (Message{"list", {2000.0f, 0.3f, 0.5f}}));
    q.send("setbank", {0.0f});
    EXPECT_EQ(q.take(3).back(), (Message{"list", {440.0f, 0.1f, 3.0f}}));
}

TEST(GraphicEqualizer, UpdatebankChecksTheBankNumber) {
    Host host;
    Object q("gQ~", {3.0f});
    for (float bad : {25.0f, 20.0f, -1.0f, kNaN, 1e30f}) {
        host.clearConsole();
        q.send("updatebank", {bad, 1000.0f, 0.2f, 2.0f});
        EXPECT_EQ(host.consoleText(), std::vector<std::string>{"gQ: not a valid bank number"}) << bad;
    }
    EXPECT_EQ(rf(q, 1000.0f), 1.0f);
    // 19.5 is bank 19 and -0.5 bank 0; bank 4 of three is designed but
    // neither processed nor counted
    host.clearConsole();
    q.send("updatebank", {19.5f, 1000.0f, 0.2f, 2.0f});
    q.send("updatebank", {4.0f, 1000.0f, 0.2f, 2.0f});
    EXPECT_EQ(rf(q, 1000.0f), 1.0f);
    q.send("updatebank", {-0.5f, 1000.0f, 0.2f, 2.0f});
    EXPECT_NEAR(rf(q, 1000.0f), 2.0f, 1e-5f);
    EXPECT_TRUE(host.consoleText().empty());
    // the current bank stays where it was
    q.send("setbank", {1.0f});
    q.send("updatebank", {0.0f, 500.0f, 0.2f, 0.5f});
    q.send("bt", {3.0f});  // edits bank 1
    q.send("setbank", {0.0f});
    EXPECT_EQ(q.take(3).back(), (Message{"list", {500.0f, 0.2f, 0.5f}}));
}

// A boost of 0 makes a = 1: the bank outputs silence, and its response is 0
// everywhere, also at 0 Hz and at half the rate, where its denominator
// vanishes as well.
TEST(GraphicEqualizer, BoostOfZeroSilences) {
    Host host;
    Object q("gQ~");
    q.setInput(0, noise(64 * 4));
    q.send("bt", {0.0f});
    const auto out = q.run(4);
    for (size_t i = 128; i < out[0].size(); i++) ASSERT_EQ(out[0][i], 0.0f) << i;
    for (float hz : {0.0f, 440.0f, 22050.0f}) EXPECT_EQ(rf(q, hz), 0.0f) << hz;
}

TEST(GraphicEqualizer, ClearSilencesRingingAndKeepsSettings) {
    Host host;
    Object q("gQ~");
    q.sendFloat(300.0f);
    q.send("bw", {0.01f});
    q.send("bt", {8.0f});
    q.run(2);
    std::vector<float> impulse(64, 0.0f);
    impulse[0] = 1.0f;
    q.setInput(0, impulse);
    q.setInput(1, impulse);
    const auto ringing = q.run(2);
    EXPECT_GT(std::fabs(ringing[0][64 + 10]), 1e-4f);
    host.clearConsole();
    q.send("clear");
    EXPECT_EQ(host.consoleText(), std::vector<std::string>{"gQ: clearing delay lines"});
    const auto after = q.run(2);
    EXPECT_EQ(after[0], std::vector<float>(128, 0.0f));
    EXPECT_EQ(after[1], std::vector<float>(128, 0.0f));
    EXPECT_NEAR(rf(q, 300.0f), 8.0f, 1e-3f);

    host.clearConsole();
    q.send("clearsettings");
    EXPECT_EQ(host.consoleText(), std::vector<std::string>{"gQ: clearing settings and delay lines"});
    EXPECT_EQ(rf(q, 300.0f), 1.0f);
    q.send("setbank", {0.0f});
    EXPECT_EQ(q.take(3).back(), (Message{"list", {440.0f, 0.1f, 1.0f}}));
}

// The design is made for the rate at the time; a new rate moves nothing
// until the current bank changes again.
TEST(GraphicEqualizer, NewSampleRateKeepsTheOldDesign) {
    const auto x = noise(64 * 6);
    std::vector<std::vector<float>> outs;
    for (float later : {44100.0f, 22050.0f}) {
        Host host;
        Object q("gQ~");
        q.sendFloat(5000.0f);
        q.send("bt", {3.0f});
        q.run(2);
        host.setSampleRate(later);
        q.startDsp();
        q.setInput(0, x);
        outs.push_back(q.run(6)[0]);
    }
    EXPECT_EQ(outs[0], outs[1]);
}

TEST(GraphicEqualizer, RecoversFromNonFiniteInput) {
    Host host;
    Object q("gQ~", {4.0f});
    for (int i = 0; i < 4; i++) q.send("updatebank", {float(i), 500.0f * float(i + 1), 0.3f, 2.0f});
    auto x = noise(64 * 2);
    x[70] = std::numeric_limits<float>::infinity();
    q.setInput(0, x);
    q.setInput(1, x);
    auto out = q.run(2);
    EXPECT_FALSE(std::isfinite(out[0][100]));
    q.setInput(0, noise(64 * 2));
    q.setInput(1, noise(64 * 2));
    out = q.run(2);
    for (auto& ch : out)
        for (float v : ch) ASSERT_TRUE(std::isfinite(v));
}

TEST(GraphicEqualizer, LowerCaseTwinIsTheSameClass) {
    loadLibrary();
    loadSetup("gq~", gq_tilde_setup);
    Host host;
    Object upper("gQ~"), lower("gq~");
    ASSERT_TRUE(lower.valid());
    EXPECT_STREQ(class_getname(pd_class(&lower.raw()->ob_pd)), "gq~");
    EXPECT_STREQ(class_getname(pd_class(&upper.raw()->ob_pd)), "gQ~");
    const auto x = noise(64 * 4);
    for (auto* q : {&upper, &lower}) {
        q->setInput(0, x);
        q->sendFloat(700.0f);
        q->send("bt", {0.5f});
    }
    EXPECT_EQ(upper.run(4), lower.run(4));
    for (auto& c : classes()) {
        if (c.name == "gq~") {
            EXPECT_EQ(c.helpSymbol, "gQ~");
        }
    }
}

// A band at or past half the rate (bandwidth times centre) is designed as the
// widest band, 0.49 of the rate: stable at every boost, flat within rounding
// at a boost of 1, the boost itself at the centre. Before, such a bank's
// poles left the unit circle and it grew into infinity even at a boost of 1.
// A band just inside half the rate keeps the design written out above; one
// reaching it sounds sample for sample as the widest band.
TEST(GraphicEqualizer, BandsPastHalfTheRateStayStable) {
    Host host;
    const auto x = noise(64 * 300, 5);
    for (float f : {15000.0f, 11025.0f, 20000.0f})
        for (float g : {1.0f, 2.0f, 0.5f, 0.0f}) {
            SCOPED_TRACE(testing::Message() << f << " Hz, boost " << g);
            Object q("gQ~");
            q.setInput(0, x);
            q.setInput(1, x);
            q.sendFloat(f);
            q.send("bw", {2.0f});
            q.send("bt", {g});
            const auto out = q.run(300);
            // exactly the widest band's design, at exactly half the rate too
            Section s = design(440.0f, 1.0f, 0.1f, 44100.0f);
            const Section widest = designBand(f, g, 0.49 * 44100.0, 44100.0f);
            for (size_t j = 0; j < out[0].size(); j++) {
                if (j == 64) s = Section{widest.b0, widest.b1, widest.b2, widest.fb1, widest.fb2, s.w1, s.w2};
                ASSERT_EQ(out[0][j], tick(s, x[j])) << j;
                ASSERT_EQ(out[1][j], out[0][j]) << j;
            }
            for (int ch = 0; ch < 2; ch++)
                for (size_t i = 0; i < out[ch].size(); i++) {
                    ASSERT_TRUE(std::isfinite(out[ch][i])) << i;
                    ASSERT_LE(std::fabs(out[ch][i]), 4.0f) << i;
                    if (g == 1.0f) {
                        ASSERT_NEAR(out[ch][i], x[i], 1e-5f) << i;
                    }
                }
            if (g > 0.0f) {
                EXPECT_NEAR(rf(q, f), g, 1e-3f * g);
            }
        }
    // 2 x 11024 Hz = 22048 Hz, inside half the rate: the design as before
    const auto y = noise(64 * 40, 6);
    Object q("gQ~");
    q.setInput(0, y);
    q.sendFloat(11024.0f);
    q.send("bw", {2.0f});
    q.send("bt", {2.0f});
    const auto out = q.run(40);
    Section s = design(440.0f, 1.0f, 0.1f, 44100.0f);
    const Section edge = design(11024.0f, 2.0f, 2.0f, 44100.0f);
    ASSERT_GT(edge.fb2, 0.999f);  // the widest band in force would be 0.94
    for (size_t j = 0; j < out[0].size(); j++) {
        if (j == 64) s = Section{edge.b0, edge.b1, edge.b2, edge.fb1, edge.fb2, s.w1, s.w2};
        ASSERT_EQ(out[0][j], tick(s, y[j])) << j;
    }
}

// A boost of 0 over a bandwidth of 0 is 0/0 in the design; it is the silent
// bank of every other boost of 0, not a bank that turns every sample NaN.
TEST(GraphicEqualizer, ZeroBoostOverZeroBandwidthSilences) {
    Host host;
    for (bool byUpdatebank : {false, true}) {
        Object q("gQ~");
        q.setInput(0, noise(64 * 8));
        q.setInput(1, noise(64 * 8, 9));
        if (byUpdatebank) {
            q.send("updatebank", {0.0f, 1000.0f, 0.0f, 0.0f});
        } else {
            q.send("bw", {0.0f});
            q.send("bt", {0.0f});
        }
        const auto out = q.run(8);
        for (int ch = 0; ch < 2; ch++)
            for (size_t i = 128; i < out[ch].size(); i++) ASSERT_EQ(out[ch][i], 0.0f) << byUpdatebank << " " << i;
        for (float hz : {0.0f, 440.0f, 1000.0f}) EXPECT_EQ(rf(q, hz), 0.0f) << hz;
    }
}

// A bank is designed with its boost within 0 .. 8 and its band's width: a
// typed boost or a negative band sounds exactly as its limit does, and the
// settings reported stay as typed.
TEST(GraphicEqualizer, TypedBoostAndBandDesignAsTheirLimits) {
    gq_tilde_setup();
    const struct {
        float boost, band, asBoost, asBand;
    } cases[] = {{1e6f, 0.3f, 8.0f, 0.3f}, {-4.0f, 0.3f, 0.0f, 0.3f}, {2.0f, -0.3f, 2.0f, 0.3f}};
    for (const auto& c : cases) {
        auto play = [&](float boost, float band) {
            Host host;
            Object q("gQ~", {4.0f});
            q.send("updatebank", {1.0f, 1000.0f, band, boost});
            q.setInput(0, noise(64 * 20));
            q.setInput(1, sine(440, 64 * 20));
            auto out = q.run(20);
            host.clearConsole();
            return out;
        };
        EXPECT_EQ(play(c.boost, c.band), play(c.asBoost, c.asBand)) << c.boost << " " << c.band;
    }
}

// A bank's response peaks at its boost however wide or placed its band, so
// twenty banks reach about 8 to the 20th: as much as twenty banks at the top
// boost on one band, the most settings can ask for. Typed values on every
// bank, however they overlap, reach no further than rounding lets a band
// widened across 0 Hz pass (a few dB a bank, well within 40 dB in all);
// a centre at 0 Hz put a pole on the unit circle (an infinite response).
TEST(GraphicEqualizer, TypedSettingsOnEveryBankStayWithinTheLoudestStack) {
    const float loudest = std::pow(8.0f, 20.0f);
    const float typed[] = {-1e30f, -100.0f, -1.0f, 0.0f, 1e-30f, 1e-6f, 0.5f, 3.0f, 100.0f, 1e4f, 1e30f};
    for (float sr : {44100.0f, 689.0625f}) {
        Host host(sr, 64);
        for (float f : typed)
            for (float band : typed)
                for (float boost : {1e30f, 100.0f, 8.0f}) {
                    Object q("gQ~", {20.0f});
                    for (int k = 0; k < 20; k++) q.send("updatebank", {static_cast<float>(k), f, band, boost});
                    float top = 0;
                    for (int i = 0; i <= 200; i++) top = std::max(top, rf(q, sr * 0.5f * static_cast<float>(i) / 200.0f));
                    ASSERT_LE(top, loudest * 100.0f) << sr << " Hz: " << f << " " << band << " " << boost;
                    q.setInput(0, sine(sr * 0.1f, 64 * 4, 1e-12f, sr));
                    q.setInput(1, noise(64 * 4));
                    for (const auto& ch : q.run(4))
                        for (float s : ch) ASSERT_TRUE(std::isfinite(s)) << sr << " Hz: " << f << " " << band << " " << boost;
                }
        host.clearConsole();
    }
}
