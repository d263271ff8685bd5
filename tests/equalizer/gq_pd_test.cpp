// gQ~ in the real host against the in-process host, sample for sample on
// the captured inputs: three banks set at load (one through the float, bw
// and bt of the current bank, two by number), a sine on the left and noise
// on the right. The lower-case twin gq~ is reached through a library file of
// its name, as a host finds a setup the loader does not call.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "host/testhost.hpp"
#include "equalizer/twenty_banks.hpp"
#include "realhost/pdrun.hpp"

extern "C" void gq_tilde_setup();

namespace {
const std::vector<testhost::Message> settings = {
    {"float", {1000.0f}}, {"bw", {0.5f}},  {"bt", {3.0f}}, {"updatebank", {1.0f, 5000.0f, 0.2f, 0.3f}},
    {"updatebank", {2.0f, 150.0f, 1.0f, 2.5f}}, {"setbank", {1.0f}}, {"bt", {0.1f}},
};
}  // namespace

TEST(RealHostGraphicEqualizer, EqualsTheInProcessHost) {
    for (const char* name : {"gQ~", "gq~"}) {
        realhost::Patch p;
        if (std::string(name) == "gq~") {
            const std::string dir = realhost::workDir("gq-lib");
            std::filesystem::create_symlink(realhost::libraryFile(),
                                            dir + "/gq~" + realhost::libraryExtension());
            p.raw("#X declare -path " + dir + ";");
        }
        const int osc = p.obj("osc~ 997");
        const int noise = p.obj("noise~");
        const int eq = p.obj(std::string(name) + " 3");
        const int lb = p.obj("loadbang");
        const int box = p.msg(realhost::messageBoxText(settings));
        p.connect(osc, 0, eq, 0);
        p.connect(noise, 0, eq, 1);
        p.connect(lb, 0, box, 0);
        p.connect(box, 0, eq, 0);
        const std::string wav = realhost::workDir("gq-out") + "/out.wav";
        const int n = 8192;
        p.capture({{osc, 0}, {noise, 0}, {eq, 0}, {eq, 1}}, n, wav);
        auto r = realhost::run(p, "gq");
        ASSERT_EQ(r.exitCode, 0);
        ASSERT_TRUE(realhost::notCreated(r.console).empty()) << ::testing::PrintToString(r.console);
        EXPECT_TRUE(realhost::contains(r.console, "gQ: using 3 banks"));
        EXPECT_TRUE(realhost::contains(r.console, "gQ: bank 1: center frequency 5000.000000"));
        auto ch = realhost::readWav(wav);
        ASSERT_EQ(ch.size(), 4u);

        testhost::loadLibrary();
        testhost::loadSetup("gq~", gq_tilde_setup);
        testhost::Host host;
        testhost::Object q(name, {3.0f});
        for (auto& m : settings) q.send(m.selector, m.args);
        q.setInput(0, ch[0]);
        q.setInput(1, ch[1]);
        const auto out = q.run(n / 64);
        EXPECT_EQ(realhost::asCaptured(out[0]), ch[2]) << name;
        EXPECT_EQ(realhost::asCaptured(out[1]), ch[3]) << name;
        EXPECT_NE(ch[2], ch[0]);  // the banks did act
    }
}

// The response report of twenty banks, digit for digit, pd64 too: every
// host reports the value of the float a message's number stands for.
TEST(RealHostGraphicEqualizer, ResponseReportEqualsTheInProcessHost) {
    const auto settings = equalizer_test::twentyBanks();
    const auto& at = equalizer_test::responseFrequencies;
    std::vector<testhost::Message> messages = settings;
    for (float hz : at) messages.push_back({"rf", {hz}});

    realhost::Patch p;
    const int eq = p.obj("gQ~ 20");
    const int lb = p.obj("loadbang");
    const int box = p.msg(realhost::messageBoxText(messages));
    const int digits = p.obj("makefilename %.9g");
    const int print = p.obj("print rf");
    p.connect(lb, 0, box, 0);
    p.connect(box, 0, eq, 0);
    p.connect(eq, 2, digits, 0);
    p.connect(digits, 0, print, 0);
    p.quitAfter(10);
    auto r = realhost::run(p, "gq-rf");
    ASSERT_EQ(r.exitCode, 0);
    std::vector<std::string> real;
    for (auto& line : realhost::plain(r.console))
        if (line.starts_with("rf: ")) real.push_back(line);

    testhost::loadLibrary();
    testhost::Host host;
    testhost::Object q("gQ~", {20.0f});
    for (auto& m : settings) q.send(m.selector, m.args);
    std::vector<std::string> ours;
    for (float hz : at) {
        q.send("rf", {hz});
        const auto sent = q.take(2);
        ASSERT_EQ(sent.size(), 1u);
        char text[40];
        std::snprintf(text, sizeof text, "rf: symbol %.9g", double(std::get<float>(sent[0].args.at(0))));
        ours.push_back(text);
    }
    EXPECT_EQ(real, ours);
    EXPECT_NE(ours.front(), ours.back());  // the banks do shape the response
}
