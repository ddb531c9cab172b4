// Render throughput of every factory preset with eight held keys at 44 100 Hz, serial and on
// the voice threads. A key is held for the whole run, so sustained sounds keep all their voices
// busy; sounds that die away (drums, plucks) fall to the cost of idle voices, which is what
// a player holding them pays. The summary turns the times into multiples of real time.
#include "engine/ZimlaEngine.h"
#include "presets/PresetStores.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int hostBlock = 512;
constexpr double rate = 44100.0;

void BM_FactoryPreset(benchmark::State& state)
{
    const int index = (int)state.range(0);
    ZimlaEngine p;
    p.setRandomSeed(1);
    p.prepareToPlay(rate, hostBlock);
    p.load(true, index);
    {
        const juce::ScopedLock engineLock(p);
        p.settings().multiThread = state.range(1) != 0;
    }
    juce::AudioBuffer<float> buffer(2, hostBlock);
    juce::MidiBuffer midi;
    for (int n = 0; n < 8; ++n)
        midi.addEvent(juce::MidiMessage::noteOn(1, 48 + 3 * n, (juce::uint8)100), 0);
    p.processBlock(buffer, midi);
    midi.clear();
    for (int warm = 0; warm < 8; ++warm)
        p.processBlock(buffer, midi);

    for (auto _ : state)
        p.processBlock(buffer, midi);

    state.SetLabel(p.document().presetName.toStdString());
    // A monophonic sound renders its one line voice on the audio thread, threads or not.
    state.counters["one_line_voice"] = p.voicePool().mode() == monophonicMode ? 1.0 : 0.0;
}
} // namespace

BENCHMARK(BM_FactoryPreset)
    ->ArgNames({"preset", "threaded"})
    ->ArgsProduct({benchmark::CreateDenseRange(0, factoryPresetCount - 1, 1), {0, 1}})
    ->MinTime(0.05)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
