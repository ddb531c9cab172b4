// The cost of the clean output stage: eight held voices at 44.1 kHz, serial, in the classic and
// the clean quality mode (the ratios are in the bench's summary). The start sound plays at the
// usual internal rate in both; "FM Lead" and "No Name1" bend audio-rate signals, so in clean
// mode their engine runs at twice the usual rate and their output passes two decimators (and
// No Name1's sine of a wave and FM Lead's play their anti-aliased twins).
#include "engine/ZimlaEngine.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int hostBlock = 512;

void playEightVoices(benchmark::State& state, int factoryPreset)
{
    ZimlaEngine p;
    p.prepareToPlay(44100.0, hostBlock);
    p.load(true, factoryPreset);
    p.SetGobhonic(polyphonicMode);
    const bool clean = state.range(0) != 0;
    p.setOutputQuality(clean ? OutputQuality::clean : OutputQuality::classic);
    juce::AudioBuffer<float> buffer(2, hostBlock);
    juce::MidiBuffer midi;
    for (int n = 0; n < 8; ++n)
        midi.addEvent(juce::MidiMessage::noteOn(1, 60 + 3 * n, (juce::uint8)100), 0);
    p.processBlock(buffer, midi);
    for (auto _ : state)
    {
        midi.clear();
        p.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0)[0]);
    }
    state.SetLabel(clean ? "clean" : "classic");
    state.SetItemsProcessed(state.iterations() * hostBlock);
}

void BM_StartSoundQuality(benchmark::State& state)
{
    playEightVoices(state, 4); // the start sound, "Space Invaders Lead"
}

void BM_RaisedRateQuality(benchmark::State& state)
{
    playEightVoices(state, 52); // "FM Lead"
}

void BM_SyncedSoundQuality(benchmark::State& state)
{
    playEightVoices(state, 84); // "No Name1"
}
} // namespace

BENCHMARK(BM_StartSoundQuality)->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_RaisedRateQuality)->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_SyncedSoundQuality)->Arg(0)->Arg(1)->UseRealTime();
