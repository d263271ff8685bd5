/*
 * Builds Pure Data patches as text, runs them in an external Pd process through the shell, and
 * turns the console output and captured WAV file into values that tests can compare. A Patch
 * collects box lines and connection lines separately; text() joins them, run() writes the file and
 * starts the host, and readWav() loads what the patch recorded. runPresets() plays the same
 * objects in the in-process host and passes that output through asCaptured(), so that both sides
 * have had the same values zeroed. Work folders lie under the build directory and are emptied when
 * asked for again, so a capture needs a different folder name from its run.
 */
#include "realhost/pdrun.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "units/units.hpp"

namespace realhost {

// Turns "a, b" into "a \, b"; a comma with no space after it is left as it is. The search resumes
// 4 characters on, past the inserted text, because that text itself contains ", " and would
// otherwise be found again without end.
std::string escapedCommas(std::string box) {
    for (size_t at = box.find(", "); at != std::string::npos; at = box.find(", ", at + 4)) box.replace(at, 2, " \\, ");
    return box;
}

// For example, the messages freq 440 and list 1 give "freq 440 \, 1". The separator already ends
// in a space, so an argument adds one only where the text does not end in one.
std::string messageBoxText(const std::vector<testhost::Message>& messages) {
    std::string text;
    for (auto& m : messages) {
        if (!text.empty()) text += " \\, ";
        if (m.selector != "list") text += m.selector;
        for (auto& a : m.args) {
            if (!text.empty() && !text.ends_with(" ")) text += " ";
            if (auto* f = std::get_if<float>(&a)) {
                std::ostringstream s;
                // Nine significant digits are enough for any 32-bit float to survive the trip to
                // decimal text and back.
                s.precision(9);
                s << *f;
                text += s.str();
            } else {
                text += std::get<std::string>(a);
            }
        }
    }
    return text;
}

// The returned number is the box's index in the patch file, which connect lines refer to. It holds
// only while next_ goes up once per box the host counts; raw() leaves next_ alone, so a box added
// that way would shift the later numbers.
int Patch::obj(const std::string& text) {
    lines_.push_back("#X obj 10 " + std::to_string(10 + 20 * next_) + " " + text + ";");
    return next_++;
}

int Patch::msg(const std::string& text) {
    lines_.push_back("#X msg 10 " + std::to_string(10 + 20 * next_) + " " + text + ";");
    return next_++;
}

// Four lines, but next_ goes up once: the array inside belongs to the subpatch's own numbering.
int Patch::array(const std::string& name, int size) {
    // an array is a graph (a canvas holding the garray) and counts as one box
    lines_.push_back("#N canvas 0 0 450 300 (subpatch) 0;");
    lines_.push_back("#X array " + name + " " + std::to_string(size) + " float 0;");
    lines_.push_back("#X coords 0 1 " + std::to_string(size) + " -1 200 140 1;");
    lines_.push_back("#X restore 300 " + std::to_string(10 + 20 * next_) + " graph;");
    return next_++;
}

// Connections are kept apart from the boxes because the host resolves them by number as it reads
// the file, so both ends must already exist. text() writes them last, which lets callers mix
// connect() freely with making boxes.
void Patch::connect(int from, int outlet, int to, int inlet) {
    connects_.push_back("#X connect " + std::to_string(from) + " " + std::to_string(outlet) + " " +
                        std::to_string(to) + " " + std::to_string(inlet) + ";");
}

// An infinity times 0 is NaN just as NaN times 0 is, and adding 1 leaves it NaN, so both kinds
// show; a finite sample gives 0 and then 1.
int Patch::finiteness(int object, int outlet) {
    const int zero = obj("*~ 0");
    const int one = obj("+~ 1");
    connect(object, outlet, zero, 0);
    connect(zero, 0, one, 0);
    return one;
}

// The metro sends 0.9 at 0, 200, 400 ms and so on, and the delay sends 1 at 100, 300, 500 ms, so
// the value changes with every message.
std::pair<int, int> Patch::shakes(int loadbang) {
    const int metro = obj("metro 200");
    const int later = obj("delay 100");
    const int soft = msg("shake_max 0.9");
    const int full = msg("shake_max 1");
    connect(loadbang, 0, metro, 0);
    connect(metro, 0, soft, 0);
    connect(metro, 0, later, 0);
    connect(later, 0, full, 0);
    return {soft, full};
}

void Patch::capture(const std::vector<std::pair<int, int>>& signals, int count, const std::string& wavPath,
                    double sampleRate) {
    const int lb = obj("loadbang");
    // The escaped semicolon makes the box send to the receiver named pd, here to switch DSP on.
    const int dsp = msg("\\; pd dsp 1");
    connect(lb, 0, dsp, 0);
    std::string names;
    for (size_t k = 0; k < signals.size(); k++) {
        const std::string a = "cap" + std::to_string(k);
        array(a, count);
        const int tw = obj("tabwrite~ " + a);
        connect(signals[k].first, signals[k].second, tw, 0);
        // All recorders are banged from the same loadbang, at the same logical time, so the arrays
        // start on the same sample and their channels line up.
        connect(lb, 0, tw, 0);
        names += " " + a;
    }
    // write once the arrays are full: a few blocks after count samples
    const int wait = obj("delay " + std::to_string(1000.0 * (count + 512) / sampleRate * 4));
    // Four bytes per sample gives the 32-bit float format that readWav() insists on. The path
    // becomes part of a message, so it must not contain spaces.
    const int write = msg("write -bytes 4 " + wavPath + names);
    const int sf = obj("soundfiler");
    const int quit = msg("\\; pd quit");
    connect(lb, 0, wait, 0);
    connect(wait, 0, write, 0);
    connect(write, 0, sf, 0);
    // soundfiler puts out its result once the write is done, so the host quits after the file is
    // complete.
    connect(sf, 0, quit, 0);
}

void Patch::quitAfter(double ms) {
    const int lb = obj("loadbang");
    const int dsp = msg("\\; pd dsp 1");
    const int wait = obj("delay " + std::to_string(ms));
    const int quit = msg("\\; pd quit");
    connect(lb, 0, dsp, 0);
    connect(lb, 0, wait, 0);
    connect(wait, 0, quit, 0);
}

std::string Patch::text() const {
    std::string s = "#N canvas 0 0 600 800 12;\n";
    for (auto& l : lines_) s += l + "\n";
    for (auto& c : connects_) s += c + "\n";
    return s;
}

// An empty variable counts as unset. The value goes into the shell command unquoted, so it may
// hold several words, such as an emulator with its options.
std::string hostCommand() {
    const char* pd = std::getenv("QUAVELET_PD");
    return pd && *pd ? pd : "pd";
}

std::string libraryDir() {
    const char* dir = std::getenv("QUAVELET_LIBRARY_DIR");
    return dir && *dir ? dir : QUAVELET_BUILD_DIR;
}

std::string libraryExtension() {
    // Found once per process: a later change of the environment variable moves libraryDir() but
    // not this.
    static const std::string extension = [] {
        if (std::filesystem::exists(libraryDir() + "/quavelet.pd_linux")) return std::string(".pd_linux");
        // a Windows package's folder: every Windows host tries .m_amd64, 0.54 on after its own name
        if (std::filesystem::exists(libraryDir() + "/quavelet.m_amd64")) return std::string(".m_amd64");
        for (auto& e : std::filesystem::directory_iterator(libraryDir())) {
            const std::string name = e.path().filename().string();
            // Dropping the 8 characters of "quavelet" leaves the extension with its leading dot.
            if (name.starts_with("quavelet.linux-") && name.ends_with(".so")) return name.substr(8);
        }
        throw std::runtime_error("no library in " + libraryDir());
    }();
    return extension;
}

std::string libraryFile() { return libraryDir() + "/quavelet" + libraryExtension(); }

int hostFloatSize() { return libraryExtension().ends_with("-64.so") ? 64 : 32; }

// Deletes whatever an earlier call with the same name left there. run() calls this with its own
// name, so a file that must outlive the start of a run, or a path prepared before it, belongs
// under another name.
std::string workDir(const std::string& name) {
    auto dir = std::filesystem::path(QUAVELET_BUILD_DIR) / "realhost-work" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

namespace {
// Standard error is merged into standard output so that messages keep their order. The exit code
// is that of the shell command, which is 124 when timeout ends the host, or -1 when the shell
// itself did not exit normally.
Result runCommand(const std::string& command) {
    Result r;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) throw std::runtime_error("cannot start pd");
    char buf[4096];
    std::string all;
    while (fgets(buf, sizeof buf, p)) all += buf;
    const int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    readConsole(all, r);
    return r;
}
}  // namespace

bool isHostNotice(const std::string& line) {
    static const std::regex notice(
        R"(real-time priority|pd-watchdog|watchdog process|^priority \d+ scheduling|sys_setpriority failed|)"
        R"(running at normal \(non-real-time\) priority|)"
        // libpd names its version when an app starts its audio
        R"(^pd \d+\.\d+\.\d+$|)"
        // under an emulator without binfmt the host cannot start its watchdog (a program of its processor)
        R"(^pd: exec: Exec format error)");
    // The level prefix is stripped first, since some patterns are anchored to the start of the
    // line.
    return std::regex_search(plain({line}).front(), notice);
}

void readConsole(const std::string& output, Result& into) {
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.ends_with('\r')) line.pop_back();  // a Windows host ends its lines with CR LF
        (isHostNotice(line) ? into.hostNotices : into.console).push_back(line);
    }
}

// The quit message is sent after the patch has been opened, so load errors reach the console
// first; timeout ends a host that hangs.
Result openAndQuit(const std::string& patchPath) {
    Result r = runCommand("timeout 60 " + hostCommand() + " -nogui -batch -noaudio -noprefs -nostdpath -stderr -path '" +
                          libraryDir() + "' -open '" + patchPath + "' -send 'pd quit'");
    r.patchPath = patchPath;
    return r;
}

Result run(const Patch& patch, const std::string& name, double sampleRate, bool loadLibrary) {
    const std::string dir = workDir(name);
    const std::string patchPath = dir + "/" + name + ".pd";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the host opens it.
    std::ofstream(patchPath) << patch.text();
    std::ostringstream cmd;
    // Changing into the work folder makes relative file names in the patch land there. The rate
    // should be the one given to capture(), whose delay is worked out from it.
    cmd << "cd '" << dir << "' && timeout 120 " << hostCommand() << " -nogui -batch -noaudio -noprefs -nostdpath -stderr -r "
        << sampleRate << " -path '" << libraryDir() << "'" << (loadLibrary ? " -lib quavelet" : "") << " -open '"
        << patchPath << "'";
    Result r = runCommand(cmd.str());
    r.patchPath = patchPath;
    return r;
}

// Walks the RIFF chunks from byte 12, skipping those it does not need. The fmt chunk must come
// before data, since the format, channel count and sample width are needed to split the samples.
// The result is indexed by channel, then frame.
std::vector<std::vector<float>> readWav(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("no such file: " + path);
    std::vector<char> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto u32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, d.data() + at, 4);
        return v;
    };
    auto u16 = [&](size_t at) {
        uint16_t v;
        std::memcpy(&v, d.data() + at, 2);
        return v;
    };
    if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) || std::memcmp(d.data() + 8, "WAVE", 4))
        throw std::runtime_error("not a WAV file: " + path);
    int channels = 0, bits = 0, format = 0;
    for (size_t at = 12; at + 8 <= d.size();) {
        const uint32_t size = u32(at + 4);
        if (!std::memcmp(d.data() + at, "fmt ", 4)) {
            format = u16(at + 8);
            channels = u16(at + 10);
            bits = u16(at + 22);
            if (format == 0xFFFE) format = u16(at + 32);  // extensible: the subformat's tag
        } else if (!std::memcmp(d.data() + at, "data", 4)) {
            if (format != 3 || bits != 32) throw std::runtime_error("not 32-bit float: " + path);
            std::vector<std::vector<float>> ch(channels);
            // With 2 channels, 16384 bytes of data make 16384 / 8 = 2048 frames.
            const size_t frames = size / (4 * channels);
            for (size_t i = 0; i < frames; i++)
                for (int c = 0; c < channels; c++) {
                    float v;
                    std::memcpy(&v, d.data() + at + 8 + 4 * (i * channels + c), 4);
                    ch[c].push_back(std::isfinite(v) ? v : 0.0f);  // as every flushing host stores them
                }
            return ch;
        }
        // Chunks are padded to an even length: one of 5 bytes takes 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    throw std::runtime_error("no data chunk: " + path);
}

namespace {
// Whether the host's tabwrite~ stores very large and very small values as 0,
// as 32-bit-float hosts do where their header enables it (amd64, armhf, and
// arm64 from 0.54 on; 0.53 on arm64 keeps every value). Asked of the host
// itself once, by capturing 1e30, and kept beside the work folders.
bool hostFlushesCaptures() {
    static const bool flushes = [] {
        // Keyed by the host command, so hosts started by different commands keep separate answers.
        const std::string key = std::to_string(std::hash<std::string>{}(hostCommand()));
        const auto known = std::filesystem::path(QUAVELET_BUILD_DIR) / "realhost-work" / ("flushes-" + key);
        if (std::ifstream in(known); in) {
            int v = -1;
            // Anything but a 0 or 1 in the file is ignored and the host is asked again.
            if (in >> v && (v == 0 || v == 1)) return v == 1;
        }
        // tests side by side may each ask at once: each in a folder of its own
        const std::string own = key + "-" + std::to_string(getpid());
        Patch p;
        const int big = p.obj("sig~ 1e+30");
        const std::string wav = workDir("capture-probe-" + own) + "/out.wav";
        p.capture({{big, 0}}, 64, wav);
        // Without the library, as the probe uses built-in objects alone.
        const Result r = run(p, "capture-probe-run-" + own, 44100, false);
        if (r.exitCode != 0) throw std::runtime_error("the host did not run: " + hostCommand());
        const bool v = readWav(wav).at(0).at(0) == 0.0f;
        for (const char* folder : {"capture-probe-", "capture-probe-run-"})
            std::filesystem::remove_all(std::filesystem::path(QUAVELET_BUILD_DIR) / "realhost-work" / (folder + own));
        const auto partial = known.string() + "." + std::to_string(getpid());
        std::ofstream(partial) << (v ? 1 : 0) << "\n";
        std::filesystem::rename(partial, known);  // whole, even with tests running side by side
        return v;
    }();
    return flushes;
}
}  // namespace

std::vector<float> asCaptured(std::vector<float> samples) {
    // The float size is tested first, so a 64-bit host is never probed.
    if (hostFloatSize() == 64 || !hostFlushesCaptures()) {
        for (float& f : samples)
            if (!std::isfinite(f)) f = 0;  // as readWav reads them
        return samples;
    }
    for (float& f : samples) {
        // The mask keeps the top two of the eight exponent bits. Both clear means an exponent
        // field below 64, a magnitude under 2^-63; both set means 192 or more, from 2^65 up, which
        // takes in infinities and NaN. For example 1.0, 0x3F800000, leaves 0x20000000 and is kept,
        // while 1e30 has both bits set and becomes 0.
        const uint32_t bits = std::bit_cast<uint32_t>(f) & 0x60000000u;
        if (bits == 0 || bits == 0x60000000u) f = 0;
    }
    return samples;
}

PresetRun runPresets(const std::string& className, const std::vector<std::vector<testhost::Message>>& presets,
                     int samples, const std::string& name) {
    PresetRun out;
    Patch p;
    const int lb = p.obj("loadbang");
    std::vector<std::pair<int, int>> outlets;
    for (auto& messages : presets) {
        const int box = p.msg(messageBoxText(messages));
        const int o = p.obj(className);
        p.connect(lb, 0, box, 0);
        p.connect(box, 0, o, 0);
        outlets.push_back({o, 0});
    }
    // A folder apart from the run's own, which run() empties before starting the host.
    const std::string wav = workDir(name + "-out") + "/out.wav";
    p.capture(outlets, samples, wav);
    out.result = run(p, name);
    // After a failed run both real and ours stay empty, so callers check the exit code before
    // comparing.
    if (out.result.exitCode != 0) return out;
    out.real = readWav(wav);

    testhost::Host host(44100, 64);
    std::vector<std::unique_ptr<testhost::Object>> objects;
    for (auto& messages : presets) {
        objects.push_back(std::make_unique<testhost::Object>(className));
        for (auto& m : messages) objects.back()->send(m.selector, m.args);
    }
    Random_seed(1);  // where the source of a freshly loaded library stands
    out.ours.resize(objects.size());
    // Whole blocks only: 2048 samples in blocks of 64 make 32 rounds, so samples should be a
    // multiple of the block size for both sides to have equal length.
    for (int b = 0; b < samples / host.blockSize(); b++)
        for (size_t k = objects.size(); k-- > 0;) {
            const auto y = objects[k]->run1(1);
            out.ours[k].insert(out.ours[k].end(), y.begin(), y.end());
        }
    for (auto& v : out.ours) v = asCaptured(std::move(v));
    return out;
}

std::vector<std::string> statements(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    for (size_t i = 0; i < text.size(); i++) {
        // A semicolon ends a statement only when unescaped and last on its line. Text after the
        // last such semicolon is dropped.
        if (text[i] == ';' && (i == 0 || text[i - 1] != '\\') && (i + 1 == text.size() || text[i + 1] == '\n')) {
            out.push_back(cur);
            cur.clear();
            i++;
            continue;
        }
        // A line break inside a statement becomes a space, so words on either side stay separate.
        cur += text[i] == '\n' ? ' ' : text[i];
    }
    return out;
}

std::vector<std::string> words(const std::string& statement) {
    std::istringstream in(statement);
    std::vector<std::string> w;
    for (std::string t; in >> t;) w.push_back(t);
    return w;
}

bool contains(const std::vector<std::string>& lines, const std::string& needle) {
    for (auto& l : lines)
        if (l.find(needle) != std::string::npos) return true;
    return false;
}

// Gives exactly one line for each line passed in, in the same order; isHostNotice() and
// notCreated() rely on that.
std::vector<std::string> plain(const std::vector<std::string>& console) {
    std::vector<std::string> out;
    for (auto l : console) {
        if (l.rfind("error: ", 0) == 0) l = l.substr(7);
        if (l.rfind("verbose(", 0) == 0 && l.find("): ") != std::string::npos) l = l.substr(l.find("): ") + 3);
        out.push_back(l);
    }
    return out;
}

std::vector<std::string> notCreatedBesideMultichannel(const std::vector<std::string>& console) {
    auto missing = notCreated(console);
    // The trailing space limits this to boxes with arguments; a bare snake~ would still be
    // reported.
    std::erase_if(missing, [](const std::string& box) { return box.rfind("snake~ ", 0) == 0; });
    return missing;
}

bool isMultichannelExample(const std::string& fileName) { return fileName.ends_with("-multichannel.pd"); }

std::vector<std::string> notCreated(const std::vector<std::string>& console) {
    std::vector<std::string> out;
    auto lines = plain(console);
    // Starts at 1 because the box's text is on the line before. The pairing needs the two lines to
    // be adjacent, which is helped by readConsole() having set the host's notices apart.
    for (size_t i = 1; i < lines.size(); i++)
        if (lines[i] == "... couldn't create") out.push_back(lines[i - 1]);
    return out;
}

}  // namespace realhost
