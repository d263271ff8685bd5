// The project's in-process host: implements the host calls the library makes
// (class registration, method dispatch, inlets, outlets, the DSP chain, the
// console, the allocator, named arrays and logical time) so that tests can
// create objects by class name, send them messages, run their DSP block by
// block and read what they produce.
#pragma once

#include <m_pd.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace testhost {

// One message argument: a float or a symbol.
using Atom = std::variant<float, std::string>;

struct Message {
    std::string selector;  // "float", "bang", "list", "symbol" or a method name
    std::vector<Atom> args;
    bool operator==(const Message&) const = default;
};

struct ConsoleLine {
    std::string text;   // as the console shows it, without the final line feed
    bool error = false;
    std::string raw;    // as the library formatted it, line feeds included
};

// Argument types of one method, as registered.
struct MethodInfo {
    std::string selector;  // "float", "bang", "list", "symbol", "anything" for the typed defaults
    std::vector<t_atomtype> args;
};

struct ClassInfo {
    std::string name;
    std::vector<t_atomtype> creationArgs;
    std::vector<MethodInfo> methods;
    bool hasDsp = false;
    std::string helpSymbol;
    bool registeredAtLoad = false;  // by the loader, so the real host has it too
};

// Loads the library once per process (calls quavelet_setup) and returns the
// console lines that load printed.
const std::vector<ConsoleLine>& loadLibrary();

#ifdef TESTHOST_AS_PD_DLL
// The library's entry point, found where the library was loaded; the host
// built as pd.dll calls it from loadLibrary().
void useLibrarySetup(void (*setup)());
#endif

// Calls one further exported setup function (e.g. one the loader does not
// call) once per process.
void loadSetup(const char* name, void (*setup)());

// Every class registered so far, in registration order.
std::vector<ClassInfo> classes();

// Per-test host state: console, memory, arrays, time, sample rate, block
// size. Exactly one exists at a time; objects must die before it. When it
// dies, memory not returned and any violation fail the running test.
class Host {
public:
    explicit Host(float sampleRate = 44100.0f, int blockSize = 64);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    void setSampleRate(float sr);
    void setBlockSize(int n);
    float sampleRate() const;
    int blockSize() const;

    // Logical time as the host counts it (units of 1/(32*44.1) ms).
    void setLogicalTime(double t);

    const std::vector<ConsoleLine>& console() const;
    std::vector<std::string> consoleText() const;
    void clearConsole();

    // Host allocator accounting.
    long liveBlocks() const;
    long long liveBytes() const;
    long totalAllocations() const;
    // Refuse the allocations numbered from `first` on (0 = the next one)
    // for `count` allocations; -1 count = all.
    void failAllocations(long first = 0, long count = -1);

    // Faults seen: allocation or host calls inside a perform routine,
    // freebytes with a wrong size or an unknown pointer, perform routines
    // returning the wrong position.
    const std::vector<std::string>& violations() const;

    // Named arrays (garrays). Making one under a name in use replaces it
    // (its old samples are freed, as when the host resizes an array);
    // making, replacing or deleting one rebuilds the DSP chain, as the host
    // does.
    void makeArray(const std::string& name, std::vector<float> values);
    void deleteArray(const std::string& name);
    // Every object's dsp method runs again before its next block.
    void rebuildDsp();
    std::vector<float> array(const std::string& name) const;
};

// An object created by class name, freed when the handle dies.
class Object {
public:
    Object(const std::string& className, std::vector<Atom> args = {});
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    bool valid() const { return obj_ != nullptr; }
    explicit operator bool() const { return valid(); }
    t_object* raw() const { return obj_; }

    // Messages at any inlet (0 = the object's own).
    void send(const std::string& selector, std::vector<Atom> args = {}, int inlet = 0);
    void sendFloat(float f, int inlet = 0);
    void bang(int inlet = 0);
    void list(std::vector<Atom> args, int inlet = 0);

    int inlets() const;         // all inlets, the first included
    int outlets() const;
    int signalInlets() const;   // main signal inlet included
    int signalOutlets() const;
    bool inletIsSignal(int inlet) const;
    bool outletIsSignal(int outlet) const;

    // What each outlet sent so far; take() empties it.
    const std::vector<Message>& sent(int outlet) const;
    std::vector<Message> take(int outlet);

    // Samples fed into a signal inlet (counted among the signal inlets),
    // block by block; once used up the inlet carries its constant value.
    void setInput(int signalInlet, std::vector<float> samples);
    // The same for a signal of several channels (one vector each), as the
    // host from 0.54 on gives them. A new channel count rebuilds the object's
    // DSP before its next block, as a new connection does in the host.
    void setInputChannels(int signalInlet, std::vector<std::vector<float>> channels);
    // When set, signal outlet k is given the vector of signal inlet k (as the
    // host may do; for a multichannel class, when that storage is large enough).
    void shareBuffers(bool shared);
    // Channels of a signal outlet since the last dsp call (0 before any).
    int outputChannels(int signalOutlet) const;
    // Whether the host left the object out of its chain at the last dsp
    // call: a multichannel input to a class that takes none.
    bool refused() const;

    // Runs the dsp method (again), as the host does when it rebuilds the chain.
    void startDsp();
    // Runs `blocks` blocks (starting the DSP first if needed) and returns the
    // samples of each signal outlet over those blocks (its first channel).
    std::vector<std::vector<float>> run(int blocks);
    // Convenience: the first signal outlet over `blocks` blocks.
    std::vector<float> run1(int blocks) { return run(blocks).at(0); }
    // Every channel of every signal outlet: [outlet][channel][sample]. A
    // channel an outlet did not have in some blocks is 0 there.
    std::vector<std::vector<std::vector<float>>> runChannels(int blocks);
    // Runs `blocks` blocks without collecting the output (for benchmarks).
    void tick(int blocks);

private:
    void runBlocks(int blocks, std::vector<std::vector<std::vector<float>>>* out);
    t_object* obj_ = nullptr;
};

// The processor's floating-point control word (x86's MXCSR, arm64's FPCR,
// arm's FPSCR), and the same word with denormals flushed to zero, as the
// host runs perform routines on each of them.
std::uint64_t floatControl();
void setFloatControl(std::uint64_t control);
std::uint64_t flushingDenormals(std::uint64_t control);

}  // namespace testhost
