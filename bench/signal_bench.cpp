// Cost per sample of every registered signal class in a sounding state, over
// the in-process host at 44.1 kHz with 64-sample blocks. A class joins by
// being registered; the table below says how to make it sound.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>
#include <string>

#include "host/testhost.hpp"

namespace {

// Messages that bring a class into a sounding state (by default it runs with
// a signal at every signal inlet and no messages).
const std::map<std::string, std::vector<testhost::Message>> soundingState = {
    {"plucked~", {{"freq", {220.0f}}, {"bang", {}}}},
    {"mandolin~", {{"stringDamping", {0.99f}}, {"bodySize", {1.0f}}, {"freq", {220.0f}}, {"bang", {}}}},
    // blown with noise and vibrato, and plucked
    {"blotar~",
     {{"bodySize", {1.0f}}, {"jr", {0.5f}}, {"er", {0.5f}}, {"freq", {220.0f}}, {"jd", {440.0f}}, {"ng", {0.05f}},
      {"vf", {5.0f}}, {"va", {0.05f}}, {"bp", {0.9f}}, {"bang", {}}}},
    // shaken once: the work per sample does not depend on the energy left
    {"cabasa~", {{"shake_max", {1.0f}}}},
    {"sekere~", {{"shake_max", {1.0f}}}},
    {"sleigh~", {{"shake_max", {1.0f}}}},
    {"bamboo~", {{"shake_max", {1.0f}}}},
    {"tamb~", {{"shake_max", {1.0f}}}},
    // scraping in place for good: the position frozen at 0.5
    {"guiro~", {{"shake_damp", {0.0f}}, {"shake_max", {0.5f}}}},
    {"wuter~", {{"float", {200.0f}}}},  // dense drops
    {"shaker~", {{"float", {100.0f}}, {"shake_max", {1.0f}}}},
    {"metashake~", {{"shake_max", {1.0f}}}},  // sleigh bells: five retunings per collision
    {"flute~", {{"float", {0.9f}}, {"ng", {0.05f}}, {"vf", {5.0f}}, {"va", {0.04f}}, {"freq", {587.0f}}}},
    // bowed with vibrato: the neck length moves every sample
    {"bowed~", {{"float", {2.0f}}, {"va", {0.015f}}, {"vf", {5.5f}}, {"freq", {392.0f}}}},
    // four modes: a frequency other than the one it was made with starts it
    {"bowedbar~", {{"float", {1.5f}}, {"freq", {392.0f}}}},
    {"clarinet~", {{"maxPressure", {0.7f}}, {"float", {-0.3f}}}},
    {"brass~", {{"vibrGain", {0.01f}}, {"maxPressure", {0.6f}}, {"float", {2.0f}}, {"freq", {196.0f}}}},
    // one bank boosting
    {"gQ~", {{"float", {1000.0f}}, {"bw", {0.5f}}, {"bt", {2.0f}}}},
    {"jitter~", {{"range", {0.5f}}}},  // fresh jitter every sample
    // struck, with vibrato: every part of the voice runs
    {"agogo~", {{"freq", {220.0f}}, {"vf", {5.0f}}, {"va", {0.1f}}, {"sa", {0.9f}}}},
    {"marimba~", {{"freq", {220.0f}}, {"vf", {5.0f}}, {"va", {0.1f}}, {"sa", {0.9f}}}},
    {"vibraphone~", {{"freq", {220.0f}}, {"vf", {5.0f}}, {"va", {0.1f}}, {"sa", {0.9f}}}},
    // 100 voices sounding: 200 ms grains, one started every 1 ms
    {"munger~", {{"maxvoices", {100.0f}}, {"voices", {100.0f}}, {"glen", {200.0f}}, {"float", {1.0f}}}},
    // short cycles at a speed that interpolates
    {"scrub~", {{"delay", {100.0f}}, {"float", {0.7f}}}},
};

// Creation arguments of classes that need some (terrain~ reads the array
// every run makes).
const std::map<std::string, std::vector<testhost::Atom>> creationArguments = {
    {"terrain~", {std::string("bench-terrain"), 512.0f}},
};

void perSample(benchmark::State& state, const std::string& name) {
    testhost::Host host(44100, 64);
    host.makeArray("bench-terrain", std::vector<float>(1024, 0.25f));
    const auto args = creationArguments.find(name);
    testhost::Object o(name, args == creationArguments.end() ? std::vector<testhost::Atom>{} : args->second);
    if (!o) {
        state.SkipWithError("does not create");
        return;
    }
    std::vector<float> input(64 * 1024);
    for (size_t i = 0; i < input.size(); i++) input[i] = 0.5f * std::sin(0.031f * static_cast<float>(i)) + 0.1f;
    auto it = soundingState.find(name);
    if (it != soundingState.end())
        for (auto& m : it->second) o.send(m.selector, m.args);
    o.tick(1);  // an excitation at the first block is not per-sample work
    long blocks = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (blocks % 1024 == 0)
            for (int k = 0; k < o.signalInlets(); k++) o.setInput(k, input);
        o.tick(1);
        blocks++;
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    state.counters["ns_per_sample"] = ns / static_cast<double>(blocks * 64);
}

// dcblock~ first, then every other signal class in registration order.
int registerAll() {
    testhost::loadLibrary();
    std::vector<std::string> names{"dcblock~"};
    for (auto& c : testhost::classes())
        if (c.hasDsp && c.name != "dcblock~") names.push_back(c.name);
    for (auto& n : names) benchmark::RegisterBenchmark(("perSample/" + n).c_str(), perSample, n);
    return 0;
}
const int registered = registerAll();

}  // namespace
