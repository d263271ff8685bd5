// Every help patch and demo, clicked in the real host as a user clicks it:
// each message box, bang and toggle (those that turn audio on or off aside:
// audio stays on) is clicked first on a freshly opened patch, then all of
// them in order and in reverse order. What reaches [dac~] must stay within
// +-1 and finite throughout, with the patch's own [clip~ -1 1] guard taken
// out: the guard is for the orders no test tries, not a level control. A
// demo plays what it renders first. Every click must land (a box that sends
// from its outlet is heard sending), and nothing may post an error. A click
// that opens another patch ("pd open") is heard, not obeyed: the patch it
// names must lie beside the help patch (the test clicks that one on its
// own). And what is meant to sound does: each click listed in
// sounding.txt, clicked alone on a fresh patch, must be heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "realhost/pdrun.hpp"

namespace fs = std::filesystem;

namespace {

constexpr double kRate = 44100;
constexpr double kSettleMs = 30;   // after opening, before the first click
constexpr double kAloneMs = 450;   // a click alone on a fresh patch
constexpr double kInTurnMs = 300;  // between clicks in turn
constexpr double kTakenEffectMs = 150;  // from a click alone to what it is heard to do

bool isGuard(const std::vector<std::string>& w) {
    return w.size() == 7 && w[4] == "clip~" && w[5] == "-1" && w[6] == "1";
}

struct Click {
    std::string canvas;  // the canvas's bound name, pd-...
    int x, y;
    int id;              // the print that hears its outlet, or -1
    std::string what;
};

constexpr float kHeard = 0.03f;     // about -30 dB: the least peak a sounding click may give
constexpr float kEvenLevel = 0.3f;  // the peak the help patches' loudest examples are evened to

// The clicks meant to sound, from sounding.txt beside this file: lines of
// "<patch file> | <the clicked box's text>", '#' starting a comment.
std::multimap<std::string, std::string> meantToSound() {
    std::multimap<std::string, std::string> out;
    std::ifstream in(fs::path(QUAVELET_SOURCE_DIR) / "tests" / "realhost" / "sounding.txt");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const size_t bar = line.find(" | ");
        if (bar != std::string::npos) out.emplace(line.substr(0, bar), line.substr(bar + 3));
    }
    return out;
}

// The patch as the test opens it, and what to click in it.
struct Rewritten {
    std::string text;
    std::vector<Click> clicks;
    std::vector<std::string> subpatches;    // canvases with something to click, besides the patch's own
    std::vector<std::string> unguarded;     // cords into [dac~] from anything but a guard
    std::vector<std::string> opened;        // the patches its "pd open" boxes name
    double renderSeconds = 0;               // a demo's own length
};

// Reads the patch statement by statement, keeping each canvas's object
// numbering, and writes it again with [dac~] (and a demo's render~) replaced
// by the capture's [clicks-out~], the guards before [dac~] made plain
// [*~ 1], and a [print click-N] under each clickable box that has an outlet.
Rewritten rewrite(const std::string& text, const std::string& fileName) {
    struct Box {
        std::vector<std::string> w;
        size_t statement;
    };
    struct Canvas {
        std::string name;
        std::vector<Box> boxes;
        std::vector<std::array<int, 4>> cords;
        std::vector<size_t> children;
        size_t end = 0;  // statement index of its restore (or of the file's end)
    };
    std::vector<std::string> st = realhost::statements(text);
    std::vector<Canvas> canvases;
    std::vector<size_t> stack;
    for (size_t i = 0; i < st.size(); i++) {
        auto w = realhost::words(st[i]);
        if (w.size() < 2) continue;
        if (w[0] == "#N" && w[1] == "canvas") {
            canvases.push_back({});
            canvases.back().name = stack.empty() ? "pd-" + fileName : (w.size() > 6 ? "pd-" + w[6] : "");
            stack.push_back(canvases.size() - 1);
            continue;
        }
        if (w[0] != "#X" || stack.empty()) continue;
        Canvas& c = canvases[stack.back()];
        if (w[1] == "restore") {
            c.end = i;
            stack.pop_back();
            if (!stack.empty()) canvases[stack.back()].boxes.push_back({w, i});
        } else if (w[1] == "obj" || w[1] == "msg" || w[1] == "floatatom" || w[1] == "symbolatom" ||
                   w[1] == "listbox" || w[1] == "text") {
            c.boxes.push_back({w, i});
        } else if (w[1] == "connect" && w.size() == 6) {
            c.cords.push_back({std::stoi(w[2]), std::stoi(w[3]), std::stoi(w[4]), std::stoi(w[5])});
        }
    }
    if (!canvases.empty()) canvases[0].end = st.size();

    Rewritten out;
    std::map<std::string, int> namesUsed;
    for (auto& c : canvases) namesUsed[c.name]++;
    std::map<size_t, std::vector<std::string>> insertBefore;  // statement index -> new statements
    int nextId = 0;
    for (auto& c : canvases) {
        auto isDac = [&](int k) { return c.boxes[k].w.size() >= 5 && c.boxes[k].w[1] == "obj" && c.boxes[k].w[4] == "dac~"; };
        for (auto& cord : c.cords) {
            if (cord[2] >= int(c.boxes.size()) || !isDac(cord[2])) continue;
            auto& from = c.boxes[cord[0]];
            if (isGuard(from.w)) st[from.statement] = "#X obj " + from.w[2] + " " + from.w[3] + " *~ 1";
            else out.unguarded.push_back(c.name + ": box " + std::to_string(cord[0]) + " -> [dac~]");
        }
        int added = int(c.boxes.size());
        for (size_t k = 0; k < c.boxes.size(); k++) {
            auto& w = c.boxes[k].w;
            if (w.size() < 5) continue;
            std::string& s = st[c.boxes[k].statement];
            if (w[1] == "obj" && w[4] == "dac~") {
                s = "#X obj " + w[2] + " " + w[3] + " clicks-out~" + (w.size() > 5 ? s.substr(s.find("dac~") + 4) : " 1 2");
                continue;
            }
            if (w[1] == "obj" && w[4] == "render~" && w.size() >= 7) {
                out.renderSeconds = std::stod(w[6]);
                s = "#X obj " + w[2] + " " + w[3] + " clicks-out~ 1 2";
                continue;
            }
            const bool msg = w[1] == "msg", bng = w[1] == "obj" && w[4] == "bng", tgl = w[1] == "obj" && w[4] == "tgl";
            if (!msg && !bng && !tgl) continue;
            if (msg && (s.find("pd dsp") != std::string::npos || s.find("pd quit") != std::string::npos)) continue;
            if (const size_t open = s.find("\\; pd open "); msg && open != std::string::npos) {
                out.opened.push_back(realhost::words(s.substr(open + 11))[0]);
                s.replace(open, 11, "\\; clicks-open ");
            }
            if (namesUsed[c.name] != 1 || c.name.empty()) {
                ADD_FAILURE() << fileName << ": a clickable box in a canvas the test cannot name alone (" << c.name << ")";
                continue;
            }
            // a box has an outlet unless it sends to a name of its own; a
            // message box sends from it what comes before its first ';'
            bool outlet = msg ? w[4] != "\\;" : (bng ? (w.size() > 9 && w[9] == "empty") : (w.size() > 7 && w[7] == "empty"));
            Click click{c.name, std::stoi(w[2]) + 3, std::stoi(w[3]) + 3, -1,
                        s.substr(std::min(s.size(), s.find(w[4], 4 + w[1].size() + w[2].size() + w[3].size())))};
            if (outlet) {
                click.id = nextId++;
                auto& list = insertBefore[c.end];
                list.push_back("#X obj " + w[2] + " " + w[3] + " print click-" + std::to_string(click.id));
                list.push_back("#X connect " + std::to_string(k) + " 0 " + std::to_string(added++) + " 0");
            }
            if (&c != &canvases[0] && std::find(out.subpatches.begin(), out.subpatches.end(), c.name) == out.subpatches.end())
                out.subpatches.push_back(c.name);
            out.clicks.push_back(click);
        }
    }
    for (size_t i = 0; i <= st.size(); i++) {
        if (auto it = insertBefore.find(i); it != insertBefore.end())
            for (auto& s : it->second) out.text += s + ";\n";
        if (i < st.size()) out.text += st[i] + ";\n";
    }
    return out;
}

// A [dac~] stand-in: each inlet is thrown to the capture's bus of its channel.
const char* kClicksOut =
    "#N canvas 0 0 300 200 12;\n"
    "#X obj 10 10 inlet~;\n#X obj 100 10 inlet~;\n"
    "#X obj 10 50 throw~ clicks-\\$1;\n#X obj 100 50 throw~ clicks-\\$2;\n"
    "#X connect 0 0 2 0;\n#X connect 1 0 3 0;\n";

struct Event {
    double ms;  // since the start
    std::string what;
};

class Clicked : public ::testing::TestWithParam<std::string> {};

TEST_P(Clicked, StaysWithinFullScaleAndSaysWhatItDoes) {
    const fs::path source = GetParam();
    const std::string file = source.filename().string();
    std::ifstream in(source);
    std::stringstream buf;
    buf << in.rdbuf();
    const Rewritten r = rewrite(buf.str(), file);
    EXPECT_EQ(r.unguarded, std::vector<std::string>{}) << file << ": every cord into [dac~] comes from [clip~ -1 1]";
    for (auto& other : r.opened)
        EXPECT_TRUE(fs::exists(source.parent_path() / other)) << file << " opens " << other << ", which is not beside it";

    const std::string tag = source.parent_path().filename().string() + "-" + source.stem().string();
    const std::string dir = realhost::workDir("click-" + tag);
    std::ofstream(dir + "/" + file) << r.text;
    std::ofstream(dir + "/clicks-out~.pd") << kClicksOut;

    // the schedule: the qlist's lines, each with its delay since the last
    std::ostringstream q;
    std::vector<Event> events;
    std::vector<std::pair<const Click*, double>> alone;  // each click's fresh-patch turn and when it came
    double now = 0, last = 0;
    auto at = [&](double ms, const std::string& line) {
        q << (ms - last) << " " << line << ";\n";
        last = ms;
    };
    const std::string self = "pd-" + file;
    auto open = [&] {
        at(now, "pd open " + file + " " + dir);
        // a canvas takes clicks once it has an editor: without a GUI,
        // "vis 1" then "map 1" gives it one (Pd 0.53 and 0.55 alike)
        std::vector<std::string> canvases{self};
        canvases.insert(canvases.end(), r.subpatches.begin(), r.subpatches.end());
        for (auto& s : canvases) at(now, s + " vis 1"), at(now, s + " map 1");
        now += kSettleMs;
    };
    auto close = [&] { at(now, self + " menuclose 1"); now += 5; };
    auto click = [&](const Click& c, const std::string& how) {
        events.push_back({now, how + " " + c.what});
        const std::string xy = std::to_string(c.x) + " " + std::to_string(c.y);
        at(now, c.canvas + " mouse " + xy + " 1 0");
        at(now, c.canvas + " mouseup " + xy + " 1");
    };
    events.push_back({0, "opening the patch"});
    open();
    now += 1000 * std::max(r.renderSeconds, 0.5);
    close();
    for (auto& c : r.clicks) {
        open();
        alone.push_back({&c, now});
        click(c, "first, alone:");
        now += kAloneMs;
        close();
    }
    open();
    for (auto& c : r.clicks) click(c, "in order:"), now += kInTurnMs;
    for (size_t k = r.clicks.size(); k-- > 0;) click(r.clicks[k], "in reverse order:"), now += kInTurnMs;
    close();
    at(now + 50, "clicks-end bang");
    std::ofstream(dir + "/events.txt") << q.str();

    const int frames = int(std::ceil((now + 100) * kRate / 1000));
    realhost::Patch p;
    const int lb = p.obj("loadbang");
    const int dsp = p.msg("\\; pd dsp 1");
    p.connect(lb, 0, dsp, 0);
    const int ql = p.obj("qlist");
    const int read = p.msg("read " + dir + "/events.txt \\, bang");
    p.connect(lb, 0, read, 0);
    p.connect(read, 0, ql, 0);
    std::string arrays;
    for (int ch = 1; ch <= 2; ch++) {
        const int bus = p.obj("catch~ clicks-" + std::to_string(ch));
        // huge values are stored as 0 by the capture: clip them first; NaN
        // passes a clip and shows in the finiteness channel
        const int clip = p.obj("clip~ -4 4");
        p.connect(bus, 0, clip, 0);
        const int finite = p.finiteness(bus, 0);
        for (auto [from, name] : {std::pair{clip, "level"}, std::pair{finite, "finite"}}) {
            const std::string a = std::string(name) + std::to_string(ch);
            p.array(a, frames);
            const int tw = p.obj("tabwrite~ " + a);
            p.connect(from, 0, tw, 0);
            p.connect(lb, 0, tw, 0);
            arrays += " " + a;
        }
    }
    p.obj("r clicks-open");  // where a "pd open" box's click lands
    const int end = p.obj("r clicks-end");
    const int write = p.msg("write -bytes 4 " + dir + "/clicks.wav" + arrays);
    const int sf = p.obj("soundfiler");
    const int quit = p.msg("\\; pd quit");
    p.connect(end, 0, write, 0);
    p.connect(write, 0, sf, 0);
    p.connect(sf, 0, quit, 0);
    const realhost::Result res = realhost::run(p, "click-driver-" + tag, kRate, false);
    ASSERT_EQ(res.exitCode, 0) << file;
    const auto missing = realhost::notCreated(res.console);
    if (realhost::isMultichannelExample(file) && missing != realhost::notCreatedBesideMultichannel(res.console))
        GTEST_SKIP() << "this host has no multichannel signals";
    EXPECT_EQ(missing, std::vector<std::string>{}) << file;
    // errors a help patch shows on purpose, with a box that provokes them
    static const std::map<std::string, std::string> shown = {{"gen25-help.pd", "error: don't know about mode 3"}};
    for (auto& line : res.console) {
        if (auto it = shown.find(file); it != shown.end() && line == it->second) continue;
        EXPECT_TRUE(line.find("error: ") == std::string::npos && line.find("connection failed") == std::string::npos)
            << file << ": " << line;
    }
    for (auto& c : r.clicks) {
        if (c.id < 0) continue;
        EXPECT_TRUE(realhost::contains(res.console, "click-" + std::to_string(c.id) + ":"))
            << file << ": clicking " << c.what << " did not reach it";
    }

    const auto wav = realhost::readWav(dir + "/clicks.wav");
    ASSERT_EQ(wav.size(), 4u);
    auto during = [&](size_t frame) {
        const double ms = 1000.0 * double(frame) / kRate;
        std::string what = "?";
        for (auto& e : events)
            if (e.ms <= ms) what = e.what;
        return what;
    };
    // each click alone: its loudest sample on either channel once it has
    // taken effect (what played before it, a patch that sounds at once, is
    // not what it does)
    const auto sounding = meantToSound();
    std::ostringstream peaks;
    float loudest = 0;  // of every click alone, from the click on
    for (auto& [c, from] : alone) {
        const size_t click = size_t(from * kRate / 1000), begin = size_t((from + kTakenEffectMs) * kRate / 1000),
                     stop = size_t((from + kAloneMs) * kRate / 1000);
        float peak = 0;
        for (int ch = 0; ch < 2; ch++)
            for (size_t i = click; i < std::min(stop, wav[2 * ch].size()); i++) {
                if (i >= begin) peak = std::max(peak, std::fabs(wav[2 * ch][i]));
                loudest = std::max(loudest, std::fabs(wav[2 * ch][i]));
            }
        peaks << file << " | " << c->what << " | " << peak << "\n";
        const auto [first, after] = sounding.equal_range(file);
        const bool meant = std::any_of(first, after, [&](auto& entry) { return entry.second == c->what; });
        if (meant) {
            EXPECT_GE(peak, kHeard) << file << ": clicked alone, " << c->what << " is meant to sound and is silent";
        }
    }
    std::ofstream(dir + "/peaks.txt") << peaks.str() << "loudest | " << loudest << "\n";
    // the help patches that sound are evened: each one's loudest click alone
    // within about 6 dB of a common level, so that going from one help patch
    // to the next does not jump in loudness
    const bool sounds = sounding.count(file) > 0;
    if (sounds && source.parent_path().filename() == "help") {
        EXPECT_GE(loudest, kEvenLevel / 2) << file << ": its loudest example is much softer than the other help patches'";
        EXPECT_LE(loudest, kEvenLevel * 2) << file << ": its loudest example is much louder than the other help patches'";
    }
    for (auto [first, after] = sounding.equal_range(file); first != after; ++first) {
        const bool clicked = std::any_of(alone.begin(), alone.end(), [&](auto& a) { return a.first->what == first->second; });
        EXPECT_TRUE(clicked) << file << ": sounding.txt lists a click the patch does not have: " << first->second;
    }
    for (int ch = 0; ch < 2; ch++) {
        const auto& level = wav[2 * ch];
        const auto& finite = wav[2 * ch + 1];
        // up to the end of the clicking (the arrays run on past it, unwritten)
        const size_t played = std::min(level.size(), size_t(now * kRate / 1000));
        for (size_t i = 0; i < played; i++) {
            if (std::fabs(level[i]) > 1.0f || finite[i] != 1.0f) {
                ADD_FAILURE() << file << ": channel " << ch + 1 << " reaches " << level[i]
                              << (finite[i] != 1.0f ? " (not finite)" : "") << " at " << 1000.0 * double(i) / kRate
                              << " ms, after " << during(i);
                break;
            }
        }
    }
}

std::vector<std::string> patches() {
    std::vector<std::string> out;
    for (const char* folder : {"help", "demo"})
        for (auto& e : fs::directory_iterator(fs::path(QUAVELET_SOURCE_DIR) / folder))
            if (e.path().extension() == ".pd" && e.path().filename() != "render~.pd") out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::string testName(const ::testing::TestParamInfo<std::string>& info) {
    const fs::path p = info.param;
    std::string name = p.parent_path().filename().string() + "_" + p.stem().string();
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Patches, Clicked, ::testing::ValuesIn(patches()), testName);
