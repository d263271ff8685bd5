// The shared random source on its own: a block's draws in one run, as the
// random utilities take them, and one by one, as the instruments do.
#include <benchmark/benchmark.h>

#include "units/random.hpp"

namespace {

void randomFillBlock(benchmark::State& state) {
    int draws[64];
    for (auto _ : state) {
        Random_fill(draws, 64);
        benchmark::DoNotOptimize(draws);
    }
    state.counters["ns_per_draw"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 64, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(randomFillBlock);

void randomFullOneByOne(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Random_full());
    state.counters["ns_per_draw"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(randomFullOneByOne);

}  // namespace
