// Formula evaluation against the same expression written as a plain C++ loop.
#include "engine/ZimlaAudioProcessor.h"

#include <benchmark/benchmark.h>

static void BM_Placeholder(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(state.iterations());
}
BENCHMARK(BM_Placeholder);
