// Render throughput with eight held voices at 44 100 Hz: the start sound's patch (switched to
// polyphonic so that eight voices sound) through the engine, serial and threaded, beside the
// same patch written by hand as a per-sample C++ loop over the same curves and wave tables.
// items_per_second is seconds of audio per second of processor time x 44 100.
#include "BenchLoopTiming.h"
#include "BenchStartSound.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int hostBlock = startSoundHostBlock;

/** The same patch by hand: per voice and sample, three detuned oscillators through WAVE1, a
    WAVE2 tremolo on the note time, three envelopes on a log time axis, and the LP12 filter. */
struct HandWritten
{
    HandWritten() : engine(false) {}

    void block()
    {
        ZimlaEngine& p = engine.p;
        const int n = p.blockSize;
        const double rate = p.internalRate, period = 1.0 / rate;
        const float r2 = p.internalRate * p.internalRate;
        const double x1 = p.settings().sliderValues[0], x2 = p.settings().sliderValues[1];
        const CFuncDrawer &env2 = *p.curves().envCurves[1], &env3 = *p.curves().envCurves[2],
                          &env5 = *p.curves().envCurves[4];
        std::fill(mix.begin(), mix.end(), 0.0);
        for (int v = 0; v < 8; ++v)
        {
            Voice& s = voices[v];
            const double f = p.noteFrequencyOf(60 + 3 * v) * std::pow(1.1225, 0.0);
            for (int i = 0; i < n; ++i)
            {
                s.time += period;
                double w = 0.0;
                for (int o = 0; o < 3; ++o)
                {
                    s.phase[o] += f * detune[o] / rate;
                    s.phase[o] -= std::floor(s.phase[o]);
                    w += p.wavForm(s.phase[o], 0, s.wavePhase[o], s.waveLevel[o]);
                }
                const double logTime = std::log(60.0 * s.time + 1.0);
                const double trem = p.wavForm(s.time * 8.0, 1, s.wavePhase[3], s.waveLevel[3]);
                w *= env2.func(logTime) * (1.0 + trem * env3.func(logTime));

                const double fc = std::clamp((x1 + env5.func(logTime)) * 20000.0, 40.0, 20000.0);
                const double g = 39.476089 * fc * fc / r2;
                double d = std::min(1.9 - 0.5 * g, (1.0 - x2) * 8.885503812390157 * fc / rate);
                if (d * d < 0.0008 * g && (s.y1 - s.y2) * (s.y1 - s.y2) / g + s.y1 * s.y1 > 0.01)
                    d = std::sqrt(0.0008 * g);
                const double y = g * w + (2.0 - g - d) * s.y1 + (d - 1.0) * s.y2;
                s.y2 = s.y1;
                s.y1 = y;
                mix[(size_t)i] += y * 0.05;
            }
        }
        float* out = engine.buffer.getWritePointer(0);
        for (int i = 0; i < hostBlock; ++i)
            out[i] = (float)((mix[2 * (size_t)i] + mix[2 * (size_t)i + 1]) * 0.5);
    }

    struct Voice
    {
        double phase[3] = {0.1, 0.4, 0.7}, time = 0.0, y1 = 0.0, y2 = 0.0;
        double wavePhase[4] = {};
        int waveLevel[4] = {};
    };
    const double detune[3] = {1.0, 0.999, 1.001};
    StartSoundEngine engine; // only for its curves, tables and output buffer
    Voice voices[8];
    std::vector<double> mix = std::vector<double>(2 * hostBlock);
};

void BM_StartSoundEngine(benchmark::State& state)
{
    StartSoundEngine e(state.range(0) != 0);
    for (auto _ : state)
        e.block();
    state.SetLabel(state.range(0) ? "threaded" : "serial");
    state.SetItemsProcessed(state.iterations() * hostBlock);
}

void BM_StartSoundHandWritten(benchmark::State& state)
{
    HandWritten h;
    timeLoopBlocks(state, h, hostBlock);
}
} // namespace

BENCHMARK(BM_StartSoundEngine)->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_StartSoundHandWritten)->UseRealTime();
