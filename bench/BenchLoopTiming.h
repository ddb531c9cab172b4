// The timing loop every hand-written comparison loop shares: one block per iteration, its mix
// kept alive so that the compiler cannot drop the work, and the host samples counted.
#pragma once

#include <benchmark/benchmark.h>

template <typename Loop>
void timeLoopBlocks(benchmark::State& state, Loop& loop, int hostBlock)
{
    for (auto _ : state)
    {
        loop.block();
        benchmark::DoNotOptimize(loop.mix[0]);
    }
    state.SetItemsProcessed(state.iterations() * hostBlock);
}
