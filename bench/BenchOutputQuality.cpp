// The cost of the clean output stage: eight held voices at 44.1 kHz, serial, in the classic and
// the clean quality mode (the ratios are in the bench's summary). The start sound plays at the
// usual internal rate in both; "FM Lead" and "No Name1" bend audio-rate signals, so in clean
// mode their engine runs at twice the usual rate and their output passes two decimators (and
// No Name1's sine of a wave and FM Lead's play their anti-aliased twins).
#include "engine/CleanOutputStage.h"
#include "engine/ZimlaEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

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

/** The decimator next to the host rate over a 512-sample host block at 44.1 kHz: its direct
    form, each kept output as one sum (0), against the polyphase form the stage runs (1). */
void BM_Decimator(benchmark::State& state)
{
    constexpr int count = 2 * hostBlock, reach = SharpLowPassFilter::reach;
    const SharpLowPassFilter filter;
    PolyphaseDecimator polyphase;
    polyphase.design(filter, count);
    std::vector<double> in((size_t)count), history((size_t)(2 * reach + count), 0.0), out((size_t)count / 2);
    for (int i = 0; i < count; ++i)
        in[(size_t)i] = ((i * 7919) % 1000) / 1000.0 - 0.5;
    for (auto _ : state)
    {
        if (state.range(0) == 0)
        {
            std::copy(in.begin(), in.end(), history.begin() + 2 * reach);
            for (int m = 0; m < count / 2; ++m)
                out[(size_t)m] = filter.at(history.data() + reach + 2 * m);
            std::copy(history.begin() + count, history.begin() + count + 2 * reach, history.begin());
        }
        else
            polyphase.run(in.data(), count, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(state.range(0) == 0 ? "direct" : "polyphase");
}
} // namespace

BENCHMARK(BM_StartSoundQuality)->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_RaisedRateQuality)->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_SyncedSoundQuality)->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_Decimator)->Arg(0)->Arg(1);
