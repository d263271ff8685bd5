// Time to compute and send one 32768-entry table, per generator, over the
// in-process host (which records every list sent, so the figures include
// that host's cost of about one allocation per entry; "gen7/output only"
// shows it on its own: no fill, only normalisation and output).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "host/testhost.hpp"

extern "C" void gen20_setup();

namespace {

struct TableCase {
    const char* label;
    const char* name;
    std::vector<testhost::Message> once;  // settings before timing
    testhost::Message each;               // the message that computes and sends
};

std::vector<testhost::Atom> harmonics(int n) {
    std::vector<testhost::Atom> a;
    for (int k = 1; k <= n; k++) a.push_back(1.0f / static_cast<float>(k));
    return a;
}

const std::vector<TableCase>& cases() {
    static const std::vector<TableCase> all = {
        {"gen7/output only", "gen7", {}, {"list", {1.0f}}},
        {"gen5", "gen5", {}, {"list", {1.0f, 32768.0f, 0.001f}}},
        {"gen7", "gen7", {}, {"list", {0.0f, 16384.0f, 1.0f, 16384.0f, 0.0f}}},
        {"gen24", "gen24", {}, {"list", {0.0f, 0.0f, 1.0f, 1.0f, 2.0f, -1.0f}}},
        {"gen9/3 partials", "gen9", {}, {"list", {1.0f, 1.0f, 0.0f, 3.0f, 0.33f, 0.0f, 5.0f, 0.2f, 0.0f}}},
        {"gen10/1 harmonic", "gen10", {}, {"list", {1.0f}}},
        {"gen10/64 harmonics", "gen10", {}, {"list", harmonics(64)}},
        {"gen17/7 weights", "gen17", {}, {"list", {1.0f, 0.0f, 0.5f, 0.0f, 0.3f, 0.0f, 0.2f}}},
        {"gen25/hann", "gen25", {}, {"float", {1.0f}}},
        {"gen20/uniform", "gen20", {}, {"float", {0.0f}}},
        {"gen20/gaussian", "gen20", {}, {"float", {4.0f}}},
    };
    return all;
}

void table32768(benchmark::State& state, const TableCase& c) {
    testhost::Host host;
    testhost::Object o(c.name, {32768.0f});
    if (!o) {
        state.SkipWithError("does not create");
        return;
    }
    for (auto& m : c.once) o.send(m.selector, m.args);
    for (auto _ : state) {
        o.send(c.each.selector, c.each.args);
        state.PauseTiming();
        if (o.sent(0).size() != 32768) state.SkipWithError("not 32768 entries");
        o.take(0);
        host.clearConsole();
        state.ResumeTiming();
    }
}

int registerAll() {
    testhost::loadLibrary();
    testhost::loadSetup("gen20", gen20_setup);
    for (auto& c : cases())
        benchmark::RegisterBenchmark((std::string("table32768/") + c.label).c_str(), table32768, c)
            ->Unit(benchmark::kMillisecond);
    return 0;
}
const int registered = registerAll();

}  // namespace
