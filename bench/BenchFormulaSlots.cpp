// How long a formula edit holds the engine lock, for the start sound's waveform. Before, the
// slot was compiled and every node given its buffers under the lock (BM_EditBuiltUnderLock, the
// same work done in place on the playing sound); now the edit is built beside the playing
// sound and only the exchange holds the lock (BM_EditLockHold: the reported time is the hold,
// BM_EditWhole the whole edit on the message thread).
// Target: the lock held at most 0.1 ms.
#include "engine/ZimlaEngine.h"

#include <benchmark/benchmark.h>

namespace
{
const char* const waveform = "(WAVE1(VCO3) + WAVE1(VCO2) + WAVE1(VCO1)) * ENV2 * (1 + WAVE2(t * 8) * ENV3)";
const char* const otherWaveform =
    "(WAVE1(VCO3) + WAVE1(VCO2) + WAVE1(VCO1)) * ENV2 * (1 + WAVE2(t * 7) * ENV3)";

void setUp(ZimlaEngine& p)
{
    p.prepareToPlay(44100.0, 512);
    p.setFormula(p.sound().waveform(), -1, waveform); // creates slots, curves and tables once
    p.setFormula(p.sound().frequency(), -1, "(X1 + ENV5) * 20000");
}
} // namespace

static void BM_EditBuiltUnderLock(benchmark::State& state)
{
    ZimlaEngine p;
    setUp(p);
    for (auto _ : state)
    {
        const juce::ScopedLock engineLock(p);
        p.sound().waveform()->text = waveform;
        p.sound().changeFormula(p.sound().waveform(), -1, {}, {});
        p.setBlocks(-1);
    }
}
BENCHMARK(BM_EditBuiltUnderLock)->Unit(benchmark::kMicrosecond);

/** Commits the two waveforms in turn; `reportLockHold` reports each edit's lock hold as its
    time instead of the whole edit. */
static void alternateEdits(benchmark::State& state, bool reportLockHold)
{
    ZimlaEngine p;
    setUp(p);
    bool other = false;
    for (auto _ : state)
    {
        other = !other;
        p.setFormula(p.sound().waveform(), -1, other ? otherWaveform : waveform);
        if (reportLockHold)
            state.SetIterationTime(p.counters().lastExchangeMicroseconds.load() * 1.0e-6);
    }
}

static void BM_EditLockHold(benchmark::State& state)
{
    alternateEdits(state, true);
}
BENCHMARK(BM_EditLockHold)->UseManualTime()->Unit(benchmark::kMicrosecond);

static void BM_EditWhole(benchmark::State& state)
{
    alternateEdits(state, false);
}
BENCHMARK(BM_EditWhole)->Unit(benchmark::kMicrosecond);
