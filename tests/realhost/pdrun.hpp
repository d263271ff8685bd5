// Runs the real host in batch mode on a patch the test writes, and reads back
// what it captured: the console and 32-bit float WAV files of its arrays.
#pragma once

#include <string>
#include <vector>

#include "host/testhost.hpp"

namespace realhost {

// The text of one message box that sends `messages` in turn (comma-separated;
// a "list" goes without its selector), floats written so they read back
// exactly.
std::string messageBoxText(const std::vector<testhost::Message>& messages);

// A message box's text with its messages given as "a, b": the commas escaped,
// as a patch file writes them.
std::string escapedCommas(std::string box);

// A patch built object by object; objects are numbered in creation order.
class Patch {
public:
    int obj(const std::string& text);  // "#X obj" line: an object box
    int msg(const std::string& text);  // a message box
    int array(const std::string& name, int size);  // a named array (counts as one object)
    void connect(int from, int outlet, int to, int inlet);
    void raw(const std::string& line) { lines_.push_back(line); }  // e.g. a declare
    // A signal that is 1 where (object, outlet) is finite and NaN where it is
    // not (x * 0 + 1), which the capture stores as 0: the capture itself
    // stores NaN as 0, so a signal's NaN shows only this way. Returns the
    // object whose outlet 0 carries it.
    int finiteness(int object, int outlet);
    // Two message boxes, "shake_max 0.9" and "shake_max 1", sent in turn every
    // 100 ms from `loadbang` on; connect both to a shaker to keep it shaking.
    std::pair<int, int> shakes(int loadbang);

    // Records `count` samples of each signal (object, outlet) from the first
    // DSP tick on, writes them to `wavPath` (one channel each), then quits;
    // `sampleRate` is the rate the host runs the patch at.
    void capture(const std::vector<std::pair<int, int>>& signals, int count, const std::string& wavPath,
                 double sampleRate = 44100);
    // Quits after `ms` of logical time, without capturing.
    void quitAfter(double ms);

    std::string text() const;

private:
    int next_ = 0;
    std::vector<std::string> lines_;
    std::vector<std::string> connects_;
};

struct Result {
    int exitCode = -1;
    std::vector<std::string> console;      // every line the host printed but its notices
    std::vector<std::string> hostNotices;  // what the host said about itself (see isHostNotice)
    std::string patchPath;
};

// A line the host prints about its own set-up rather than about the patch:
// its scheduler's real-time priority and its watchdog (0.55 on Debian 13,
// which ships no watchdog, says at start-up that it disables real-time
// priority), and the version that libpd posts when an app embedding it
// starts its audio. Such lines differ from host to host and from machine to
// machine.
bool isHostNotice(const std::string& line);

// The host's output split into lines, its notices set apart.
void readConsole(const std::string& output, Result& into);

// The host under test, from the environment, so that the same tests run
// against each host:
//   QUAVELET_PD           the command that starts it (default "pd"), e.g.
//                         "qemu-aarch64-static -L ROOT ROOT/usr/lib/puredata/bin/pd"
//   QUAVELET_LIBRARY_DIR  the folder holding the library it loads (default:
//                         this build's), e.g. a cross build's
// The library there is quavelet.pd_linux for a 32-bit-float host,
// quavelet.linux-<cpu>-64.so for pd64, or a Windows package's
// quavelet.m_amd64 (beside quavelet.windows-amd64-32.dll) for a Windows host
// under wine; the in-process host beside it is
// always this build's, so every comparison holds the host's platform to this
// machine's samples.
std::string hostCommand();
std::string libraryDir();
std::string libraryFile();       // the library's path in libraryDir()
std::string libraryExtension();  // ".pd_linux", ".linux-<cpu>-64.so" or ".m_amd64"
int hostFloatSize();             // 64 when the library is a pd64 one

// Runs `pd -nogui -batch -noaudio -noprefs -nostdpath -stderr -path <build>
// -lib quavelet [-r rate] -open <patch>` in a fresh temporary folder; without
// the standard search path, an installed copy of the library cannot stand in
// for the build's.
Result run(const Patch& patch, const std::string& name, double sampleRate = 44100, bool loadLibrary = true);

// Opens an existing patch file (without -lib: the patch declares what it
// needs) and quits right after loading it.
Result openAndQuit(const std::string& patchPath);

// A folder for one test's files, made fresh.
std::string workDir(const std::string& name);

// Channels of a 32-bit float WAV file; a NaN or an infinity (which a host
// that does not flush its captures keeps) reads as 0, as the others store it.
std::vector<std::vector<float>> readWav(const std::string& path);

// What the capture does to a signal: a 32-bit-float host's tabwrite~ stores
// values of magnitude below about 2^-63 or above about 2^65 as 0 (where its
// header enables it: not 0.53 on arm64, which the rig asks the host), pd64's
// only the infinities and NaN (its limits lie beyond every float). Apply it to
// in-process output before comparing with a capture.
std::vector<float> asCaptured(std::vector<float> samples);

// Objects of one class, each set at load by its own messages (sent in turn to
// the first inlet), captured for `samples` samples in the real host; and the
// same objects in the in-process host, run block by block in the real host's
// order for objects without signal input (the one made last first), from a
// fresh library random source. `ours` has already passed through asCaptured.
struct PresetRun {
    Result result;
    std::vector<std::vector<float>> real, ours;
};
PresetRun runPresets(const std::string& className, const std::vector<std::vector<testhost::Message>>& presets,
                     int samples, const std::string& name);

// The statements of a patch file, without their final ';' (a statement may
// span lines; an escaped "\;" does not end one), and the words of one.
std::vector<std::string> statements(const std::string& text);
std::vector<std::string> words(const std::string& statement);

// Whether any console line contains `needle`.
bool contains(const std::vector<std::string>& lines, const std::string& needle);

// The boxes the host could not create, by their text: the host prints the
// text, then "... couldn't create" (0.53: both lines as "verbose(N): ...";
// 0.54 on: the text plain, then "error: ... couldn't create").
std::vector<std::string> notCreated(const std::vector<std::string>& console);

// The same, leaving out the [snake~] boxes: multichannel signals exist from
// 0.54 on, and on 0.53 those boxes do not create. Only a help patch's
// multichannel example (see isMultichannelExample) may have them.
std::vector<std::string> notCreatedBesideMultichannel(const std::vector<std::string>& console);

// A help patch's multichannel example, "<name>-multichannel.pd": a patch of
// its own that the help patch opens on request, so that a host without
// multichannel signals never tries to create its boxes unasked.
bool isMultichannelExample(const std::string& fileName);

// The console without the host's level prefixes ("error: ", "verbose(1): ").
std::vector<std::string> plain(const std::vector<std::string>& console);

}  // namespace realhost
