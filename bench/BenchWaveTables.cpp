// Wave tables: wavForm per sample against a plain linear-interpolation read of the same table
// (the ratio of the two is the cost of the phase wrap, level tracking and edit check), and
// the rebuild of one wave's tables at every level.
#include "engine/ZimlaEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int samplesPerRun = 4096;

struct WaveSetup
{
    WaveSetup()
    {
        processor.prepareToPlay(44100.0, 512);
        processor.curves().waveCurves[0] = CFuncDrawer::makeWave(1);
        auto* curve = processor.curves().waveCurves[0].get();
        CFuncDrawer::Points::iterator where = curve->points.begin();
        // A saw with a corner: plenty of harmonics for the levels to cut.
        for (juce::Point<int> p : {juce::Point<int>(60, 30), {200, 190}, {200, 10}})
            curve->insertAndUpdate(where, p);
        processor.updateWaveForm(curve);
        // A phase of 88.2 Hz, running over several periods and across the wrap.
        for (int i = 0; i < samplesPerRun; ++i)
            phases.push_back(0.3 + 0.001 * i);
    }
    ZimlaEngine processor;
    std::vector<double> phases;
};

WaveSetup& setup()
{
    static WaveSetup s;
    return s;
}
} // namespace

static void BM_WavForm(benchmark::State& state)
{
    auto& s = setup();
    double phase = 0.0;
    int level = 0;
    for (auto _ : state)
    {
        double sum = 0.0;
        for (double x : s.phases)
            sum += s.processor.wavForm(x, 0, phase, level);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * samplesPerRun);
}
BENCHMARK(BM_WavForm);

// Baseline: the table level the phase speed settles on, read with a plain wrap and a
// two-point interpolation.
static void BM_PlainTableRead(benchmark::State& state)
{
    auto& s = setup();
    const double* table = s.processor.curves().waveTables[0][2].data();
    constexpr int n = LYDAudioProcessor::waveTableSize;
    for (auto _ : state)
    {
        double sum = 0.0;
        for (double x : s.phases)
        {
            const double pos = (x - std::floor(x)) * n;
            const int i = (int)pos;
            const double f = pos - i;
            sum += table[i] + (table[(i + 1) & (n - 1)] - table[i]) * f;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * samplesPerRun);
}
BENCHMARK(BM_PlainTableRead);

// One wave, all levels: one forward and L inverse FFTs of 2048 points.
static void BM_RebuildOneWave(benchmark::State& state)
{
    auto& s = setup();
    auto* curve = s.processor.curves().waveCurves[0].get();
    for (auto _ : state)
    {
        s.processor.updateWaveForm(curve);
        benchmark::DoNotOptimize(s.processor.curves().waveTables[0][1][7]);
    }
}
BENCHMARK(BM_RebuildOneWave)->Unit(benchmark::kMicrosecond);
