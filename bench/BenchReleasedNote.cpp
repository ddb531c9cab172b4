// What a released note costs once it can no longer be heard: one key of "Fourier Square",
// whose release falls below -80 dBFS within 0.1 s but whose release fade lasts 3 s. Each
// iteration holds the key for 0.3 s, lets it go, waits 0.5 s, then times the next 2 s of
// blocks, and times an engine with the same sound and no key over as many blocks, in turn.
// The counter is the difference per second of audio: what the released voice costs.
#include "engine/ZimlaEngine.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
constexpr int hostBlock = 512;
constexpr double rate = 44100.0;
constexpr int fourierSquare = 64;

int blocksFor(double seconds)
{
    return (int)(seconds * rate / hostBlock);
}

struct Engine
{
    explicit Engine(bool clean) : buffer(2, hostBlock)
    {
        p.setRandomSeed(1);
        p.prepareToPlay(rate, hostBlock);
        p.load(true, fourierSquare);
        p.setOutputQuality(clean ? OutputQuality::clean : OutputQuality::classic);
    }
    void render(int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            p.processBlock(buffer, midi);
            midi.clear();
        }
    }
    double seconds(int blocks)
    {
        const auto start = std::chrono::steady_clock::now();
        render(blocks);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    ZimlaEngine p;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

void BM_ReleasedNote(benchmark::State& state)
{
    const bool clean = state.range(0) != 0;
    Engine released(clean), idle(clean);
    const int timed = blocksFor(2.0);
    double releasedSeconds = 0.0, idleSeconds = 0.0;
    for (auto _ : state)
    {
        released.midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), 0);
        released.render(blocksFor(0.3));
        released.midi.addEvent(juce::MidiMessage::noteOff(1, 60), 0);
        released.render(blocksFor(0.5));
        const double t = released.seconds(timed);
        releasedSeconds += t;
        idleSeconds += idle.seconds(timed);
        state.SetIterationTime(t / timed);
    }
    const double audioSeconds = (double)state.iterations() * timed * hostBlock / rate;
    state.counters["released_ms_per_s"] = (releasedSeconds - idleSeconds) * 1000.0 / audioSeconds;
    state.SetLabel(clean ? "clean" : "classic");
}
} // namespace

// Each iteration renders 5.6 s of audio: a few are enough.
BENCHMARK(BM_ReleasedNote)->Arg(0)->Arg(1)->UseManualTime()->Iterations(4);
