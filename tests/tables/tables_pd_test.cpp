// Each generator in the real host, as a user patches it: a message box sends
// the settings and the list, the (position value) lists go through [swap]
// into [tabwrite], and the array, written out by [soundfiler], must equal
// the table the in-process host computes.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/testhost.hpp"
#include "realhost/pdrun.hpp"
#include "tables/tables.hpp"

extern "C" void gen20_setup();

namespace {

struct Case {
    const char* name;
    std::vector<testhost::Message> messages;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

constexpr int tableSize = 64;

const Case cases[] = {
    {"gen5", {{"rescale", {0.0f}}, {"list", {1.0f, 40.0f, 0.01f, 24.0f, 0.5f}}}},
    {"gen7", {{"list", {0.0f, 32.0f, 1.0f, 16.0f, -0.5f, 16.0f, 0.0f}}}},
    {"gen9", {{"list", {1.0f, 1.0f, 0.0f, 2.5f, 0.5f, 45.0f}}}},
    {"gen10", {{"list", {1.0f, 0.5f, 0.0f, 0.25f}}}},
    {"gen17", {{"rescale", {0.0f}}, {"list", {1.0f, 0.0f, -0.5f, 0.25f}}}},
    {"gen24", {{"list", {0.0f, 0.0f, 1.0f, 1.0f, 3.0f, -1.0f}}}},
    {"gen25", {{"float", {2.0f}}}},
    {"gen20", {{"float", {4.0f}}}},
};

}  // namespace

class RealHostTables : public ::testing::TestWithParam<Case> {};

TEST_P(RealHostTables, ArrayEqualsTheInProcessTable) {
    const Case& c = GetParam();
    const std::string wav = realhost::workDir(std::string(c.name) + "-out") + "/table.wav";
    realhost::Patch p;
    if (std::string(c.name) == "gen20") {
        // The loader leaves gen20 out; a host finds its setup through a
        // library file of that name, here the library itself.
        const std::string dir = realhost::workDir("gen20-lib");
        std::filesystem::create_symlink(realhost::libraryFile(),
                                        dir + "/gen20" + realhost::libraryExtension());
        p.raw("#X declare -path " + dir + ";");
    }
    const int array = p.array("table", tableSize);
    const int lb = p.obj("loadbang");
    const int tr = p.obj("t b b");
    const int box = p.msg(realhost::messageBoxText(c.messages));
    const int gen = p.obj(std::string(c.name) + " " + std::to_string(tableSize));
    const int swap = p.obj("swap");
    const int write = p.obj("tabwrite table");
    const int save = p.msg("write -bytes 4 " + wav + " table");
    const int sf = p.obj("soundfiler");
    const int quit = p.msg("\\; pd quit");
    (void)array;
    p.connect(lb, 0, tr, 0);
    p.connect(tr, 1, box, 0);
    p.connect(box, 0, gen, 0);
    p.connect(gen, 0, swap, 0);
    p.connect(swap, 0, write, 0);
    p.connect(swap, 1, write, 1);
    p.connect(tr, 0, save, 0);
    p.connect(save, 0, sf, 0);
    p.connect(sf, 0, quit, 0);
    auto r = realhost::run(p, c.name);
    ASSERT_EQ(r.exitCode, 0);
    ASSERT_TRUE(realhost::notCreated(r.console).empty()) << ::testing::PrintToString(r.console);
    auto ch = realhost::readWav(wav);
    ASSERT_EQ(ch.size(), 1u);

    testhost::loadLibrary();
    testhost::loadSetup("gen20", gen20_setup);
    testhost::Host host;
    host.setLogicalTime(0);  // the loadbang's moment
    testhost::Object o(c.name, {static_cast<float>(tableSize)});
    for (auto& m : c.messages) o.send(m.selector, m.args);
    const auto expect = tables_test::values(o);
    ASSERT_EQ(expect.size(), static_cast<size_t>(tableSize));
    EXPECT_EQ(ch[0], expect);
}

INSTANTIATE_TEST_SUITE_P(Tables, RealHostTables, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A patch that answers entry 9 with `size 10`: the size is read for every
// entry, so the table being sent stops after entry 9 and the rest of the
// array keeps its zeros.
TEST(RealHostTablesLoop, SizeChangedWhileSendingStopsTheTable) {
    const std::string wav = realhost::workDir("gen7-loop-out") + "/table.wav";
    realhost::Patch p;
    p.array("table", tableSize);
    const int lb = p.obj("loadbang");
    const int tr = p.obj("t b b");
    const int box = p.msg("0 64 1");
    const int gen = p.obj("gen7 " + std::to_string(tableSize));
    const int swap = p.obj("swap");
    const int write = p.obj("tabwrite table");
    const int unpack = p.obj("unpack f f");
    const int sel = p.obj("sel 9");
    const int resize = p.msg("size 10");
    const int save = p.msg("write -bytes 4 " + wav + " table");
    const int sf = p.obj("soundfiler");
    const int quit = p.msg("\\; pd quit");
    p.connect(lb, 0, tr, 0);
    p.connect(tr, 1, box, 0);
    p.connect(box, 0, gen, 0);
    p.connect(gen, 0, swap, 0);
    p.connect(swap, 0, write, 0);
    p.connect(swap, 1, write, 1);
    p.connect(gen, 0, unpack, 0);
    p.connect(unpack, 0, sel, 0);
    p.connect(sel, 0, resize, 0);
    p.connect(resize, 0, gen, 0);
    p.connect(tr, 0, save, 0);
    p.connect(save, 0, sf, 0);
    p.connect(sf, 0, quit, 0);
    auto r = realhost::run(p, "gen7-loop");
    ASSERT_EQ(r.exitCode, 0);
    ASSERT_TRUE(realhost::notCreated(r.console).empty()) << ::testing::PrintToString(r.console);
    auto ch = realhost::readWav(wav);
    ASSERT_EQ(ch.size(), 1u);
    std::vector<float> expect(tableSize, 0.0f);
    for (int k = 0; k < 10; k++) expect[k] = static_cast<float>(k) / 64 / (63.0f / 64);  // normalised k/64
    EXPECT_EQ(ch[0], expect);
}
