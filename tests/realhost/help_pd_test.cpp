// Every help patch opens in the real host with every object created, and
// every class the library registers has one, with a reference subpatch in
// the host's layout that names each of its inlets and outlets. The library
// overview and the README list every registered class.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "host/registry.hpp"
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

// The help patch of each row's class is help/<name>-help.pd, the one the
// host looks up by the class's own name.
TEST(HelpPatches, EveryClassHasOne) {
    testhost::loadLibrary();
    const auto classes = testhost::classes();
    for (const registry::Row& row : registry::rows) {
        if (!row.registered) continue;
        const auto c = std::find_if(classes.begin(), classes.end(), [&](auto& k) { return k.name == row.name; });
        ASSERT_NE(c, classes.end()) << row.name << " is not registered";
        EXPECT_EQ(helpFile(*c), std::string(row.name) + "-help.pd")
            << row.name << " (help name \"" << c->helpSymbol
            << "\"): Help and the Help Browser open help/<name>-help.pd, the patch of its own name";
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
const std::vector<std::string> notYetLaidOut = {};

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

// Where a box is drawn, as the host draws it at font size 12 (7 by 16 pixels
// a character): an object, message or comment wraps at its width (", f N")
// or else at 60 characters, word by word; an iemgui's label is a box of its
// own. Enough to see which boxes cover one another.
struct Rect {
    int x0, y0, x1, y1;
    std::string what;
};

// The text a box shows: its words, "\," and "\;" as the host shows them (a
// semicolon ends a line of a message box), and its lines wrapped.
std::vector<std::string> shownLines(const std::vector<std::string>& words, size_t from, int width) {
    std::vector<std::string> lines{""};
    auto put = [&](const std::string& word) {
        if (!lines.back().empty() && int(lines.back().size() + 1 + word.size()) > width) lines.push_back("");
        if (!lines.back().empty()) lines.back() += ' ';
        lines.back() += word;
    };
    for (size_t k = from; k < words.size(); k++) {
        std::string w = words[k];
        if (w == "\\,") {
            lines.back() += ',';
            continue;
        }
        if (w == "\\;") {
            lines.back() += ';';
            lines.push_back("");
            continue;
        }
        std::erase(w, '\\');
        put(w);
    }
    while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    return lines;
}

std::vector<Rect> boxesOf(const std::vector<std::string>& w) {
    std::vector<Rect> out;
    if (w.size() < 4) return out;
    const int x = std::atoi(w[2].c_str()), y = std::atoi(w[3].c_str());
    const std::string kind = w[1];
    auto text = [&](size_t from, bool comment) {
        // a width of its own is written after a plain comma: "..., f 60"
        std::vector<std::string> body(w.begin(), w.end());
        int width = 60;
        if (body.size() >= from + 3 && body[body.size() - 2] == "f" && body[body.size() - 3].ends_with(",") &&
            !body[body.size() - 3].ends_with("\\,")) {
            width = std::atoi(body.back().c_str());
            body.resize(body.size() - 2);
            body.back().pop_back();
            if (body.back().empty()) body.pop_back();
        }
        const auto lines = shownLines(body, from, width);
        size_t longest = 0;
        for (auto& l : lines) longest = std::max(longest, l.size());
        const int pad = comment ? 0 : 4;
        out.push_back({x, y, x + 7 * int(std::max<size_t>(longest, comment ? 1 : 3)) + pad, y + 16 * int(lines.size()) + pad,
                       kind + " " + (lines.empty() ? "" : lines[0])});
    };
    auto label = [&](size_t at, int size) {  // label, x offset, y offset, font, font size
        if (w.size() <= at + 4 || w[at] == "empty") return;
        const int fs = std::atoi(w[at + 4].c_str()), lx = x + std::atoi(w[at + 1].c_str()), ly = y + std::atoi(w[at + 2].c_str());
        const int cw = fs <= 10 ? 6 : 7;
        out.push_back({lx, ly - fs / 2, lx + cw * int(w[at].size()), ly + fs / 2, "label " + w[at]});
        (void)size;
    };
    if (kind == "text") text(4, true);
    else if (kind == "msg") text(4, false);
    else if (kind == "floatatom" || kind == "symbolatom" || kind == "listbox") {
        const int chars = std::max(1, std::atoi(w[4].c_str()));
        out.push_back({x, y, x + 7 * chars + 4, y + 20, kind});
    } else if (kind == "obj" && w.size() >= 5) {
        const std::string& cls = w[4];
        if (cls == "cnv") return out;  // a background or a rule: meant to lie under boxes
        if ((cls == "bng" || cls == "tgl") && w.size() >= 6) {
            const int size = std::atoi(w[5].c_str());
            out.push_back({x, y, x + size, y + size, cls});
            label(cls == "bng" ? 11 : 9, size);
        } else if ((cls == "hsl" || cls == "vsl") && w.size() >= 7) {
            out.push_back({x, y, x + std::atoi(w[5].c_str()), y + std::atoi(w[6].c_str()), cls});
            label(13, 0);
        } else {
            text(4, false);
        }
    } else if (kind == "restore" && w.size() >= 5 && w[4] == "pd") {
        text(4, false);
    }
    return out;
}

// Pairs of boxes in one canvas that cover one another (by more than a pixel
// each way), by the boxes' texts.
std::vector<std::string> overlaps(const std::string& patch) {
    struct Canvas {
        std::vector<Rect> boxes;
        std::string name;
        bool onParent = false;
    };
    std::vector<Canvas> stack, done;
    std::array<int, 2> graphSize{0, 0};
    for (auto& s : realhost::statements(patch)) {
        auto w = realhost::words(s);
        if (w.size() < 2) continue;
        if (w[0] == "#N" && w[1] == "canvas") {
            stack.push_back({{}, w.size() > 6 ? w[6] : "main", false});
            continue;
        }
        if (w[0] != "#X" || stack.empty()) continue;
        if (w[1] == "coords" && w.size() >= 8) {
            graphSize = {std::atoi(w[6].c_str()), std::atoi(w[7].c_str())};
            stack.back().onParent = w.size() >= 9 && (std::atoi(w[8].c_str()) & 1);
        }
        if (w[1] == "restore") {
            const bool onParent = stack.back().onParent;
            done.push_back(stack.back());
            stack.pop_back();
            if (stack.empty()) continue;
            // an array's graph, or a subpatch that shows its content on its parent
            if ((w.size() >= 5 && w[4] == "graph") || onParent) {
                const int x = std::atoi(w[2].c_str()), y = std::atoi(w[3].c_str());
                stack.back().boxes.push_back({x, y, x + graphSize[0], y + graphSize[1], "graph"});
                continue;
            }
        }
        for (auto& r : boxesOf(w)) stack.back().boxes.push_back(r);
    }
    for (auto& c : stack) done.push_back(c);
    std::vector<std::string> out;
    for (auto& c : done)
        for (size_t i = 0; i < c.boxes.size(); i++)
            for (size_t j = i + 1; j < c.boxes.size(); j++) {
                const Rect &a = c.boxes[i], &b = c.boxes[j];
                if (std::min(a.x1, b.x1) - std::max(a.x0, b.x0) > 1 && std::min(a.y1, b.y1) - std::max(a.y0, b.y0) > 1)
                    out.push_back(c.name + ": [" + a.what + "] and [" + b.what + "]");
            }
    return out;
}

TEST(HelpPatches, NoTwoBoxesOverlap) {
    for (auto& entry : fs::directory_iterator(helpDir())) {
        if (entry.path().extension() != ".pd") continue;
        const std::string text = readFile(entry.path());
        EXPECT_EQ(overlaps(text), std::vector<std::string>{}) << entry.path().filename();
        // a box's width written after an escaped comma is shown as text
        for (auto& s : realhost::statements(text))
            EXPECT_FALSE(std::regex_search(s, std::regex("\\\\, f [0-9]+$"))) << entry.path().filename() << ": " << s;
    }
}

// The overlap reader sees a comment on a box, a label on a comment and a
// subpatch on its neighbour, and leaves apart what lies apart.
TEST(HelpPatches, OverlapReaderSeesWhatIsWrong) {
    const std::string head = "#N canvas 0 0 600 400 12;\n";
    EXPECT_EQ(overlaps(head + "#X obj 20 20 osc~ 440;\n#X text 70 20 a sine;\n").size(), 1u);
    EXPECT_EQ(overlaps(head + "#X obj 20 20 osc~ 440;\n#X text 110 20 a sine;\n").size(), 0u);
    // a message box's semicolon starts a line: the box is two lines tall
    EXPECT_EQ(overlaps(head + "#X msg 20 20 \\; pd dsp 1;\n#X text 20 42 audio on;\n").size(), 1u);
    EXPECT_EQ(overlaps(head + "#X msg 20 20 \\; pd dsp 1;\n#X text 20 60 audio on;\n").size(), 0u);
    // a width of its own wraps a comment: this one is three lines tall
    EXPECT_EQ(overlaps(head + "#X text 20 20 one two three four five six seven, f 10;\n#X text 20 60 below;\n").size(), 1u);
    EXPECT_EQ(overlaps(head + "#X obj 20 20 tgl 19 0 empty empty repeat 22 9 0 12 #fcfcfc #000000 #000000 0 1;\n"
                              "#X text 60 20 more;\n").size(), 1u);
    EXPECT_EQ(overlaps(head + "#N canvas 0 0 5 5 multichannel 0;\n#X restore 20 20 pd multichannel;\n"
                              "#X obj 100 20 escalator~;\n").size(), 1u);
    // a subpatch drawn on its parent takes the size it shows there
    const std::string onParent = "#N canvas 0 0 300 200 sub 0;\n#X msg 100 100 open it;\n#X coords 0 -1 1 1 244 24 3 98 98;\n";
    EXPECT_EQ(overlaps(head + onParent + "#X restore 20 20 pd sub;\n#X obj 200 20 osc~;\n").size(), 1u);
    EXPECT_EQ(overlaps(head + onParent + "#X restore 20 20 pd sub;\n#X obj 20 50 osc~;\n").size(), 0u);
    // boxes of two canvases never overlap
    EXPECT_EQ(overlaps(head + "#X obj 20 20 osc~;\n#N canvas 0 0 5 5 sub 0;\n#X obj 20 20 osc~;\n#X restore 200 200 pd sub;\n")
                  .size(), 0u);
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
                                                      << ": give it a row in src/frame/classes.def and run tools/overview";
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
