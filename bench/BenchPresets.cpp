// How long a preset load takes, and how long of it the engine lock is held. A load reads,
// compiles and builds the new sound (formulas, node buffers, curves, wave tables) beside the
// one playing and takes the lock only for the exchange and the settings: the lock's hold is
// the longest the audio thread can wait when the user picks a preset. The whole load is what
// the lock used to cover when the sound was built under it. Each iteration loads all 86
// factory presets in turn into a prepared processor; the counters give, over the presets, the
// largest and the middle of each preset's median load time (max_us, median_us) and lock hold
// (lock_max_us, lock_median_us), and the middle of the time one more allocation pass
// (setBlocks) takes on the loaded sound.
// Target: the lock held at most 0.1 ms for every factory preset, so that switching presets
// while playing never makes the audio thread miss even a small buffer.
#include "engine/ZimlaEngine.h"
#include "presets/PresetStores.h"

#include "presets/PresetFiles.h"
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

static void BM_FactoryPresetLoadUnderLock(benchmark::State& state)
{
    ZimlaEngine p;
    p.prepareToPlay(44100.0, 512);

    struct Block
    {
        const char* bytes;
        int size;
    };
    std::vector<Block> blocks;
    for (int i = 0; i < factoryPresetCount; ++i)
    {
        int size = 0;
        const char* bytes = factoryPresetBytes(i, size);
        blocks.push_back({bytes, size});
    }

    std::vector<std::vector<double>> micros(blocks.size()), allocationMicros(blocks.size()),
        lockMicros(blocks.size());
    auto since = [](std::chrono::steady_clock::time_point start)
    { return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count(); };
    for (auto _ : state)
        for (size_t i = 0; i < blocks.size(); ++i)
        {
            auto start = std::chrono::steady_clock::now();
            p.setStateInformation(blocks[i].bytes, blocks[i].size);
            micros[i].push_back(since(start));
            lockMicros[i].push_back(p.counters().lastExchangeMicroseconds.load());

            state.PauseTiming();
            start = std::chrono::steady_clock::now();
            p.setBlocks(-1);
            allocationMicros[i].push_back(since(start));
            state.ResumeTiming();
        }

    auto median = [](std::vector<double> v)
    {
        std::nth_element(v.begin(), v.begin() + (long)v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    std::vector<double> perPreset, allocationPerPreset, lockPerPreset;
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        perPreset.push_back(median(micros[i]));
        allocationPerPreset.push_back(median(allocationMicros[i]));
        lockPerPreset.push_back(median(lockMicros[i]));
    }
    state.counters["lock_max_us"] = *std::max_element(lockPerPreset.begin(), lockPerPreset.end());
    state.counters["lock_median_us"] = median(lockPerPreset);
    const auto slowest = std::max_element(perPreset.begin(), perPreset.end());
    state.counters["max_us"] = *slowest;
    state.counters["slowest_index"] = (double)(slowest - perPreset.begin());
    state.counters["median_us"] = median(perPreset);
    state.counters["setBlocks_median_us"] = median(allocationPerPreset);
    state.counters["setBlocks_of_slowest_us"] = allocationPerPreset[(size_t)(slowest - perPreset.begin())];
}
BENCHMARK(BM_FactoryPresetLoadUnderLock)->Unit(benchmark::kMillisecond);
