// Cost per sample of the plucked-string instruments while they sound, over
// the in-process host at 44.1 kHz with 64-sample blocks.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "host/testhost.hpp"

namespace {

// One message to the instrument; for the selector "bang" the value is ignored, since a bang
// carries no argument.
struct Setting {
    std::string selector;
    float value;
};

void sounding(benchmark::State& state, const std::string& name, const std::vector<Setting>& settings) {
    // Declared before the object, so it is destroyed after it.
    testhost::Host host(44100, 64);
    testhost::Object o(name);
    // Sent in list order, so a closing bang plucks with all the earlier settings already in place.
    for (auto& s : settings) {
        if (s.selector == "bang") o.bang();
        else o.send(s.selector, {s.value});
    }
    o.tick(1);  // the pluck itself is not per-sample work
    long blocks = 0;
    // Timed by hand alongside the library's own timing, because the counter needs the elapsed time
    // divided by samples rather than by iterations.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        o.tick(1);
        blocks++;
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    // The 64 must match the block size given to the host above: 1000 blocks in 6.4 ms are 64000
    // samples, so 100 ns each.
    state.counters["ns_per_sample"] = ns / static_cast<double>(blocks * 64);
}

// The 0 beside "bang" only fills the field.
BENCHMARK_CAPTURE(sounding, plucked, std::string("plucked~"), std::vector<Setting>{{"freq", 220}, {"bang", 0}});
BENCHMARK_CAPTURE(sounding, mandolin, std::string("mandolin~"),
                  std::vector<Setting>{{"stringDamping", 0.99f}, {"bodySize", 1}, {"freq", 220}, {"bang", 0}});
// blown with noise and vibrato, and plucked
BENCHMARK_CAPTURE(sounding, blotar, std::string("blotar~"),
                  std::vector<Setting>{{"bodySize", 1},
                                       {"jr", 0.5f},
                                       {"er", 0.5f},
                                       {"freq", 220},
                                       {"jd", 440},
                                       {"ng", 0.05f},
                                       {"vf", 5},
                                       {"va", 0.05f},
                                       {"bp", 0.9f},
                                       {"bang", 0}});

}  // namespace
