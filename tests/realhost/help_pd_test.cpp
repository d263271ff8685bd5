// Every help patch opens in the real host with every object created, and
// every class the library registers has one, with a reference subpatch in
// the host's layout that names each of its inlets and outlets. The library
// overview and the README list every registered class.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "host/testhost.hpp"
#include "realhost/pdrun.hpp"

namespace fs = std::filesystem;

namespace {
fs::path helpDir() { return fs::path(QUAVELET_SOURCE_DIR) / "help"; }

// The patch the host's Help opens for a class: its help name (the class
// name when it sets none) without a final ".pd", then "<name>-help.pd" in
// the folder of the library. The host's Help would also take
// "help-<name>.pd", but its Help Browser lists only "<name>-help.pd", so
// that is the one name a help patch has. Empty when there is none.
std::string helpFile(const testhost::ClassInfo& c) {
    std::string name = c.helpSymbol.empty() ? c.name : c.helpSymbol;
    if (name.size() > 3 && name.ends_with(".pd")) name.resize(name.size() - 3);
    const std::string file = name + "-help.pd";
    return fs::exists(helpDir() / file) ? file : std::string{};
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The boxes of the [pd reference] subpatch (its own, not those of canvases
// inside it); none when there is no such subpatch.
struct Reference {
    bool found = false;
    struct Bar {
        int y;
        std::string label;
    };
    std::vector<Bar> bars;      // cnv objects, in reading order
    std::vector<int> textRows;  // reading position of each comment
};

Reference readReference(const std::string& text) {
    Reference ref;
    int depth = 0, refDepth = -1;
    for (auto& s : realhost::statements(text)) {
        auto w = realhost::words(s);
        if (w.size() < 2) continue;
        if (w[0] == "#N" && w[1] == "canvas") {
            depth++;
            if (refDepth < 0 && w.size() >= 8 && w[6] == "reference") refDepth = depth;
            continue;
        }
        if (w[0] == "#X" && w[1] == "restore") {
            if (depth == refDepth && w.size() >= 6 && w[4] == "pd" && w[5] == "reference") {
                ref.found = true;
                refDepth = -2;  // only the first one
            }
            depth--;
            continue;
        }
        if (depth != refDepth || w.size() < 4) continue;
        // a long reference goes on in a second column (from x 500 on), which
        // reads after the first: its heights count from below the first's
        const int column = std::atoi(w[2].c_str()) >= 500 ? 1 : 0;
        const int y = std::atoi(w[3].c_str()) + column * 100000;
        if (w[1] == "obj" && w.size() >= 11 && w[4] == "cnv") ref.bars.push_back({y, w[10]});
        if (w[1] == "text") ref.textRows.push_back(y);
    }
    std::stable_sort(ref.bars.begin(), ref.bars.end(), [](auto& a, auto& b) { return a.y < b.y; });
    return ref;
}

std::string ordinal(int n) {
    const int tens = n % 100, ones = n % 10;
    const char* suffix = (tens >= 11 && tens <= 13) ? "th" : ones == 1 ? "st" : ones == 2 ? "nd" : ones == 3 ? "rd" : "th";
    return std::to_string(n) + suffix + ":";
}

bool isOrdinal(const std::string& label) { return std::regex_match(label, std::regex("[0-9]+(st|nd|rd|th):")); }

// The ordinal bars under the section bar labelled `section` (up to the next
// bar that is not an ordinal), each with whether a comment follows it
// before the next bar. Empty and `present` false when there is no such
// section.
struct Section {
    bool present = false;
    std::vector<std::string> ordinals;
    std::vector<bool> described;
};

Section section(const Reference& ref, const std::string& label) {
    Section out;
    const auto& bars = ref.bars;
    for (size_t i = 0; i < bars.size(); i++) {
        if (bars[i].label != label) continue;
        out.present = true;
        for (size_t j = i + 1; j < bars.size() && isOrdinal(bars[j].label); j++) {
            out.ordinals.push_back(bars[j].label);
            const int from = bars[j].y, to = j + 1 < bars.size() ? bars[j + 1].y : 1 << 30;
            out.described.push_back(std::any_of(ref.textRows.begin(), ref.textRows.end(),
                                                [&](int y) { return y > from && y < to; }));
        }
        break;
    }
    return out;
}

// Checks one section of inlets or outlets against the count the class has.
void expectSection(const Reference& ref, const std::string& singular, const std::string& plural, int count,
                   const std::string& where) {
    const std::string label = count == 1 ? singular : plural;
    const Section s = section(ref, label);
    ASSERT_TRUE(s.present) << where << ": no \"" << label << "\" bar (the class has " << count << ")";
    std::vector<std::string> expected;
    for (int k = 1; k <= count; k++) expected.push_back(ordinal(k));
    EXPECT_EQ(s.ordinals, expected) << where << ": one ordinal bar per " << label;
    for (size_t k = 0; k < s.described.size(); k++)
        EXPECT_TRUE(s.described[k]) << where << ": " << label << " " << s.ordinals[k] << " has no text under it";
}

// Creation arguments of the first box of `name` in a patch (for classes that
// need some to be created).
std::vector<testhost::Atom> exampleArgs(const std::string& text, const std::string& name) {
    for (auto& s : realhost::statements(text)) {
        auto w = realhost::words(s);
        if (w.size() < 5 || w[0] != "#X" || w[1] != "obj" || w[4] != name) continue;
        std::vector<testhost::Atom> args;
        for (size_t k = 5; k < w.size() && w[k] != ","; k++) {
            char* end = nullptr;
            const float f = std::strtof(w[k].c_str(), &end);
            if (end && *end == 0) args.emplace_back(f);
            else args.emplace_back(w[k]);
        }
        return args;
    }
    return {};
}
}  // namespace

// A help patch opens without a line a user would read as a fault: every box
// creates. Its multichannel example, a patch of its own, may lack only its
// [snake~] boxes, and only on a host without multichannel signals.
TEST(HelpPatches, EveryObjectCreates) {
    int opened = 0;
    for (auto& entry : fs::directory_iterator(helpDir())) {
        if (entry.path().extension() != ".pd") continue;
        auto r = realhost::openAndQuit(entry.path().string());
        EXPECT_EQ(r.exitCode, 0) << entry.path();
        const auto missing = realhost::notCreated(r.console);
        const bool multichannelHost = !std::any_of(missing.begin(), missing.end(), [](auto& box) { return box.rfind("snake~ ", 0) == 0; });
        if (realhost::isMultichannelExample(entry.path().filename().string()) && !multichannelHost) {
            EXPECT_EQ(realhost::notCreatedBesideMultichannel(r.console), std::vector<std::string>{}) << entry.path();
        } else {
            EXPECT_EQ(missing, std::vector<std::string>{}) << entry.path();
            EXPECT_FALSE(realhost::contains(r.console, "couldn't create")) << entry.path();
        }
        EXPECT_FALSE(realhost::contains(r.console, "error: ")) << entry.path();
        EXPECT_FALSE(realhost::contains(r.console, "connection failed")) << entry.path();
        EXPECT_TRUE(realhost::contains(r.console, "Quavelet: version: 0.09")) << entry.path() << " loads the library";
        opened++;
    }
    EXPECT_GT(opened, 0);
}

// Each multichannel example is opened on request by its class's help patch,
// which says it needs Pd 0.54.
TEST(HelpPatches, MultichannelExamplesOpenFromTheirHelp) {
    int examples = 0;
    for (auto& entry : fs::directory_iterator(helpDir())) {
        const std::string file = entry.path().filename().string();
        if (!realhost::isMultichannelExample(file)) continue;
        examples++;
        const std::string help = file.substr(0, file.size() - std::string("-multichannel.pd").size()) + "-help.pd";
        const std::string text = readFile(helpDir() / help);
        EXPECT_NE(text.find("\\; pd open " + file + " "), std::string::npos) << help << " does not open " << file;
        EXPECT_NE(text.find("needs Pd 0.54"), std::string::npos) << help << " does not say the example needs Pd 0.54";
    }
    EXPECT_GT(examples, 0);
}

// Each named method of a class is shown in its help patch by a message box
// that sends it (at the start of the box or after a comma).
TEST(HelpPatches, ShowEveryMethodAsAMessage) {
    testhost::loadLibrary();
    for (auto& c : testhost::classes()) {
        if (c.name == "Quavelet") continue;
        const std::string file = helpFile(c);
        if (file.empty()) continue;  // reported by EveryClassHasOne
        std::ifstream in(helpDir() / file);
        std::vector<std::string> boxes;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("#X msg ", 0) == 0) boxes.push_back(line);
        for (auto& m : c.methods) {
            if (m.selector == "float" || m.selector == "bang" || m.selector == "list" || m.selector == "symbol" ||
                m.selector == "anything")
                continue;
            const std::regex sends("^#X msg -?[0-9]+ -?[0-9]+ (.*\\\\, )?" + m.selector + "( |;|\\\\)");
            bool shown = false;
            for (auto& b : boxes) shown = shown || std::regex_search(b, sends);
            EXPECT_TRUE(shown) << file << " has no message box sending '" << m.selector << "'";
        }
    }
}

TEST(HelpPatches, EveryClassHasOne) {
    testhost::loadLibrary();
    for (auto& c : testhost::classes()) {
        if (c.name == "Quavelet") continue;  // the placeholder has no help
        EXPECT_NE(helpFile(c), "") << c.name << " (help name \"" << c.helpSymbol
                                   << "\"): there is no <name>-help.pd for Help and the Help Browser";
    }
}

// The [pd reference] subpatch names every inlet and outlet of the class, in
// the host's layout: an "INLETS:"/"INLET:" and an "OUTLETS:"/"OUTLET:" bar,
// under each one ordinal bar ("1st:", "2nd:", ...) per inlet or outlet, in
// order of their height, each with its description.
TEST(HelpPatches, ReferenceNamesEveryInletAndOutlet) {
    testhost::loadLibrary();
    for (auto& c : testhost::classes()) {
        if (c.name == "Quavelet") continue;
        const std::string file = helpFile(c);
        if (file.empty()) continue;  // reported by EveryClassHasOne
        const std::string text = readFile(helpDir() / file);
        const Reference ref = readReference(text);
        EXPECT_TRUE(ref.found) << file << " has no [pd reference] subpatch";
        if (!ref.found) continue;
        testhost::Host host;
        auto object = std::make_unique<testhost::Object>(c.name);
        if (!object->valid()) object = std::make_unique<testhost::Object>(c.name, exampleArgs(text, c.name));
        ASSERT_TRUE(object->valid()) << c.name << " does not create, with no arguments or those of its help patch";
        expectSection(ref, "INLET:", "INLETS:", object->inlets(), file);
        expectSection(ref, "OUTLET:", "OUTLETS:", object->outlets(), file);
        host.clearConsole();
    }
}

// A laptop screen, and what a window adds to its saved size: the title bar
// and the menu bar.
constexpr int kScreenWidth = 1366, kScreenHeight = 768, kWindowFrame = 60;

// Help patches whose main window is still taller than a laptop screen shows;
// each is to be laid out again and then taken off this list.
const std::vector<std::string> notYetLaidOut = {"munger~-help.pd"};

// Each help patch's main window and its reference subpatch fit a laptop
// screen with their frames where they open (as the host's own reference
// patches do), every box of the main window lies inside its saved size, and
// arrays are named with $0-, so that two open help patches never share one.
TEST(HelpPatches, WindowsFitAScreenAndArraysAreLocal) {
    for (auto& entry : fs::directory_iterator(helpDir())) {
        if (entry.path().extension() != ".pd") continue;
        const std::string name = entry.path().filename().string();
        int depth = 0, width = 0, height = 0;
        auto fits = [&](const std::vector<std::string>& w, const std::string& which) {
            const int x = std::atoi(w[2].c_str()), y = std::atoi(w[3].c_str());
            const int wide = std::atoi(w[4].c_str()), tall = std::atoi(w[5].c_str());
            EXPECT_LE(y + tall + kWindowFrame, kScreenHeight) << name << ": " << which << " window's bottom is off a laptop screen";
            EXPECT_LE(x + wide, kScreenWidth) << name << ": " << which << " window's right edge is off a laptop screen";
        };
        for (auto& st : realhost::statements(readFile(entry.path()))) {
            auto w = realhost::words(st);
            if (w.size() >= 6 && w[0] == "#N" && w[1] == "canvas" && ++depth == 1) {
                width = std::atoi(w[4].c_str());
                height = std::atoi(w[5].c_str());
                if (std::find(notYetLaidOut.begin(), notYetLaidOut.end(), name) == notYetLaidOut.end()) fits(w, "its");
            }
            // a box of the main window (a subpatch's box is its restore line)
            const bool restore = w.size() >= 4 && w[0] == "#X" && w[1] == "restore" && depth-- == 2;
            const bool box = depth == 1 && w.size() >= 4 && w[0] == "#X" &&
                             (w[1] == "obj" || w[1] == "msg" || w[1] == "text" || w[1] == "floatatom" ||
                              w[1] == "symbolatom" || w[1] == "listbox");
            if (restore || box) {
                EXPECT_LT(std::atoi(w[2].c_str()), width) << name << ": a box lies right of the window: " << st;
                EXPECT_LT(std::atoi(w[3].c_str()), height) << name << ": a box lies below the window: " << st;
            }
            if (w.size() >= 8 && w[0] == "#N" && w[1] == "canvas" && w[6] == "reference") fits(w, "its reference");
            if (w.size() >= 3 && w[0] == "#X" && w[1] == "array") {
                EXPECT_EQ(w[2].rfind("\\$0-", 0), 0u) << name << ": array " << w[2] << " is not named with $0-";
            }
        }
    }
}

// The checks above read the layout as it should be read: a patch that
// misses an inlet, misorders the bars or gives a lone outlet a plural
// section fails them.
TEST(HelpPatches, ReferenceReaderSeesWhatIsWrong) {
    auto patch = [](const std::string& bars) {
        return "#N canvas 0 0 600 400 12;\n#N canvas 0 0 500 300 reference 0;\n" + bars +
               "#X restore 400 14 pd reference;\n";
    };
    const std::string good = patch(
        "#X obj 10 50 cnv 5 450 5 empty empty INLETS: 8 18 0 13 #202020 #000000 0;\n"
        "#X obj 10 70 cnv 1 450 1 empty empty 1st: 8 12 0 13 #7c7c7c #000000 0;\n"
        "#X text 100 75 signal - input;\n"
        "#X obj 10 100 cnv 1 450 1 empty empty 2nd: 8 12 0 13 #7c7c7c #000000 0;\n"
        "#X text 100 105 float - gain;\n"
        "#X obj 10 130 cnv 2 450 2 empty empty OUTLET: 8 12 0 13 #202020 #000000 0;\n"
        "#X obj 10 150 cnv 1 450 1 empty empty 1st: 8 12 0 13 #7c7c7c #000000 0;\n"
        "#X text 100 155 signal - output;\n"
        "#X obj 10 190 cnv 5 450 5 empty empty empty 8 18 0 13 #202020 #000000 0;\n");
    Reference ref = readReference(good);
    ASSERT_TRUE(ref.found);
    EXPECT_EQ(section(ref, "INLETS:").ordinals, (std::vector<std::string>{"1st:", "2nd:"}));
    EXPECT_EQ(section(ref, "OUTLET:").ordinals, (std::vector<std::string>{"1st:"}));
    EXPECT_EQ(section(ref, "OUTLET:").described, (std::vector<bool>{true}));
    EXPECT_FALSE(section(ref, "OUTLETS:").present);
    // bars written out of order are read by height
    std::string shuffled = good;
    const std::string second = "#X obj 10 100 cnv 1 450 1 empty empty 2nd: 8 12 0 13 #7c7c7c #000000 0;\n";
    shuffled.erase(shuffled.find(second), second.size());
    shuffled.insert(shuffled.find("#X obj 10 50"), second);
    EXPECT_EQ(section(readReference(shuffled), "INLETS:").ordinals, (std::vector<std::string>{"1st:", "2nd:"}));
    // an ordinal without text under it
    std::string bare = good;
    bare.erase(bare.find("#X text 100 155"), std::string("#X text 100 155 signal - output;\n").size());
    EXPECT_EQ(section(readReference(bare), "OUTLET:").described, (std::vector<bool>{false}));
    // the subpatch must be the one named reference, and a canvas inside it does not count
    EXPECT_FALSE(readReference("#N canvas 0 0 600 400 12;\n#N canvas 0 0 5 5 other 0;\n#X restore 1 1 pd other;\n").found);
    EXPECT_EQ(ordinal(11), "11th:");
    EXPECT_EQ(ordinal(12), "12th:");
    EXPECT_EQ(ordinal(22), "22nd:");
    EXPECT_EQ(ordinal(3), "3rd:");
}

// The overview (the placeholder's help) shows every registered class as an
// object box, and the README's class table names each; both are written by
// tools/overview, which also fails when they are out of date.
TEST(Overview, ListsEveryRegisteredClass) {
    testhost::loadLibrary();
    const std::string overview = readFile(helpDir() / "Quavelet-help.pd");
    const std::string readme = readFile(fs::path(QUAVELET_SOURCE_DIR) / "README.md");
    for (auto& c : testhost::classes()) {
        if (c.name == "Quavelet") continue;
        // a box of the class, with the creation argument it may need (terrain~'s array name)
        const std::regex box("\n#X obj -?[0-9]+ -?[0-9]+ " + std::regex_replace(c.name, std::regex("[~]"), "\\~") + "[ ;]");
        EXPECT_TRUE(std::regex_search(overview, box)) << "Quavelet-help.pd has no box of " << c.name
                                                      << ": add it to help/classes.txt and run tools/overview";
        EXPECT_NE(readme.find("| `" + c.name + "` |"), std::string::npos)
            << "the README's class table has no row for " << c.name << ": run tools/overview";
    }
    const std::string check = std::string(QUAVELET_SOURCE_DIR) + "/tools/overview --check";
    EXPECT_EQ(std::system(check.c_str()), 0) << "the overview or the README's class table is out of date: run tools/overview";
}

// The demo is a tour of the library: every registered class plays in some
// demo patch.
TEST(Demos, EveryRegisteredClassPlaysInOne) {
    testhost::loadLibrary();
    std::string demos;
    for (auto& entry : fs::directory_iterator(fs::path(QUAVELET_SOURCE_DIR) / "demo"))
        if (entry.path().extension() == ".pd") demos += readFile(entry.path());
    for (auto& c : testhost::classes()) {
        if (c.name == "Quavelet") continue;
        const std::regex box("\n#X obj -?[0-9]+ -?[0-9]+ " + std::regex_replace(c.name, std::regex("[~]"), "\\~") + "[ ;]");
        EXPECT_TRUE(std::regex_search(demos, box)) << "no demo patch plays " << c.name;
    }
}
