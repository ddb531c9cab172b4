// How long a preset load holds the engine lock: setStateInformation takes the lock for the
// whole read (formulas compiled, curves loaded, wave tables rebuilt, buffers re-planned), so
// its duration is the longest the audio thread can wait when the user picks a preset. Each
// iteration loads all 86 factory presets in turn into a prepared processor; the counters give,
// over the presets, the largest and the middle of each preset's median load time.
#include "engine/ZimlaAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <BinaryData.h>

#include <algorithm>
#include <chrono>
#include <vector>

static void BM_FactoryPresetLoadUnderLock(benchmark::State& state)
{
    ZimlaAudioProcessor p;
    p.prepareToPlay(44100.0, 512);

    struct Block
    {
        const char* bytes;
        int size;
    };
    std::vector<Block> blocks;
    for (int i = 0; i < ZimlaAudioProcessor::numFactoryPresets; ++i)
    {
        int size = 0;
        const char* bytes =
            BinaryData::getNamedResource(("user" + juce::String(i) + "_zmv").toRawUTF8(), size);
        blocks.push_back({bytes, size});
    }

    std::vector<std::vector<double>> micros(blocks.size());
    for (auto _ : state)
        for (size_t i = 0; i < blocks.size(); ++i)
        {
            const auto start = std::chrono::steady_clock::now();
            p.setStateInformation(blocks[i].bytes, blocks[i].size);
            const auto end = std::chrono::steady_clock::now();
            micros[i].push_back(std::chrono::duration<double, std::micro>(end - start).count());
        }

    auto median = [](std::vector<double> v)
    {
        std::nth_element(v.begin(), v.begin() + (long)v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    std::vector<double> perPreset;
    for (auto& m : micros)
        perPreset.push_back(median(m));
    const auto slowest = std::max_element(perPreset.begin(), perPreset.end());
    state.counters["max_us"] = *slowest;
    state.counters["slowest_index"] = (double)(slowest - perPreset.begin());
    state.counters["median_us"] = median(perPreset);
}
BENCHMARK(BM_FactoryPresetLoadUnderLock)->Unit(benchmark::kMillisecond);
