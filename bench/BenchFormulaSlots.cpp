// How long a formula edit holds the engine lock: compiling the slot with its rules, then the
// allocation pass (setBlocks), for the start sound's waveform.
#include "engine/ZimlaAudioProcessor.h"

#include <benchmark/benchmark.h>

static void BM_EditUnderLock(benchmark::State& state)
{
    ZimlaAudioProcessor p;
    p.prepareToPlay(44100.0, 512);
    const char* waveform = "(WAVE1(VCO3) + WAVE1(VCO2) + WAVE1(VCO1)) * ENV2 * (1 + WAVE2(t * 8) * ENV3)";
    p.setFormula(p.waveformSlot.get(), -1, waveform); // creates slots, curves and tables once
    p.setFormula(p.freqSlot.get(), -1, "(X1 + ENV5) * 20000");
    for (auto _ : state)
    {
        const juce::ScopedLock engineLock(p);
        p.waveformSlot->text = waveform;
        p.changeFormula(p.waveformSlot.get(), -1, {}, {});
        p.setBlocks(-1);
    }
}
BENCHMARK(BM_EditUnderLock)->Unit(benchmark::kMicrosecond);
