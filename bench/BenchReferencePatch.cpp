// A small reference patch, held on eight keys at 44 100 Hz: three table oscillators at f,
// f * 0.999 and f * 1.001 reading one drawn ramp, one envelope, an 8 Hz sine tremolo and a
// two-pole low-pass at (0.16 + envelope) * 20 000. The same patch runs as a Zimla sound, as
// the per-sample loop a native compiler of a DSP language would make of it, with its own table
// reads, libm's sine and log, and no smoothing, and as that compiler's fastest build makes it:
// vector loops of 32 frames built with -O3 -march=native -ffast-math (BenchReferenceVectorLoop).
// All play long-held notes: the bench measures the steady state after the envelope's attack,
// where a sound spends most of its time.
#include "BenchLoopTiming.h"
#include "BenchReferenceVectorLoop.h"
#include "engine/ZimlaEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int hostBlock = 512;
constexpr int keys = 8;
constexpr int firstKey = 48;
/** Blocks rendered before timing: 2 s, past the envelope's attack and decay. */
constexpr int warmBlocks = 2 * 44100 / hostBlock;

void setPoints(CFuncDrawer& c, std::initializer_list<juce::Point<int>> points)
{
    c.points.assign(points);
    for (auto a = c.points.begin(); a + 1 != c.points.end(); ++a)
        c.updateValues(a, a + 1);
}

void referenceSound(ZimlaEngine& p)
{
    p.SetGobhonic(1);
    p.settings().filterType = 0;
    p.setFormula(p.sound().vco(0), 0, "f");
    p.setFormula(p.sound().vco(1), 1, "f * 0.999");
    p.setFormula(p.sound().vco(2), 2, "f * 1.001");
    p.setFormula(p.sound().waveform(), -1,
                 "(WAVE1(VCO1) + WAVE1(VCO2) + WAVE1(VCO3)) * ENV1 * (1 + 0.3 * sin(t1 * 8))");
    p.setFormula(p.sound().frequency(), -1, "(0.16 + ENV1) * 20000");
    p.setFormula(p.sound().resonance(), -1, "0.3");
    setPoints(*p.curves().waveCurves[0], {{0, 200}, {224, 0}});
    // Attack in about 25 ms, decay to a sustain level in about 130 ms.
    setPoints(*p.curves().envCurves[0], {{0, 94}, {20, 0}, {50, 40}, {172, 40}});
    p.updateWaveForm(p.curves().waveCurves[0].get());
}

struct ReferenceEngine
{
    explicit ReferenceEngine(bool threaded, bool withNotes = true) : buffer(2, hostBlock)
    {
        p.setRandomSeed(1);
        p.prepareToPlay(44100.0, hostBlock);
        referenceSound(p);
        p.setOutputQuality(OutputQuality::classic); // the stage the native loop copies
        p.settings().multiThread = threaded;
        if (withNotes)
            for (int n = 0; n < keys; ++n)
                midi.addEvent(juce::MidiMessage::noteOn(1, firstKey + 3 * n, (juce::uint8)100), 0);
        p.processBlock(buffer, midi);
        midi.clear();
        for (int b = 0; b < warmBlocks; ++b)
            p.processBlock(buffer, midi);
    }
    void block() { p.processBlock(buffer, midi); }

    ZimlaEngine p;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

/** The patch as one native per-sample loop over the same curve and the same wave tables. */
struct ReferenceLoop
{
    ReferenceLoop() : engine(false, false)
    {
        ZimlaEngine& p = engine.p;
        for (int v = 0; v < keys; ++v)
            voices[v].frequency = p.noteFrequencyOf(firstKey + 3 * v);
        for (int b = 0; b < warmBlocks; ++b)
            block();
    }

    /** The band-limited table for a phase moving by `step` per sample. */
    const double* tableFor(double step) const
    {
        const auto& levels = engine.p.waveLevels;
        const double frequency = step * engine.p.internalRate;
        size_t level = 0;
        while (level < levels.size() && frequency > levels[level].step)
            ++level;
        return engine.p.curves().waveTables[0][level].data();
    }

    static double readWave(const double* table, double phase)
    {
        const double pos = phase * ZimlaEngine::waveTableSize;
        const int i = (int)pos;
        return table[i] + (table[(i + 1) & (ZimlaEngine::waveTableSize - 1)] - table[i]) * (pos - i);
    }

    void block()
    {
        ZimlaEngine& p = engine.p;
        const int n = 2 * hostBlock;
        const double rate = p.internalRate, period = 1.0 / rate;
        const float r2 = p.internalRate * p.internalRate;
        const CFuncDrawer& env = *p.curves().envCurves[0];
        const double twoPi = 6.283185307179586;
        std::fill(mix.begin(), mix.end(), 0.0);
        for (int v = 0; v < keys; ++v)
        {
            Voice& s = voices[v];
            double steps[3];
            const double* tables[3];
            for (int o = 0; o < 3; ++o)
            {
                steps[o] = s.frequency * detune[o] / rate;
                tables[o] = tableFor(steps[o]);
            }
            for (int i = 0; i < n; ++i)
            {
                const double now = time + i * period;
                s.time += period;
                double w = 0.0;
                for (int o = 0; o < 3; ++o)
                {
                    s.phase[o] += steps[o];
                    if (s.phase[o] >= 1.0)
                        s.phase[o] -= 1.0;
                    w += readWave(tables[o], s.phase[o]);
                }
                const double e = env.func(std::log(60.0 * s.time + 1.0));
                w *= e * (1.0 + 0.3 * std::sin(now * 8.0 * twoPi));

                const double fc = std::clamp((0.16 + e) * 20000.0, 40.0, 20000.0);
                const double g = 39.476089 * fc * fc / r2;
                double d = std::min(1.9 - 0.5 * g, (1.0 - 0.3) * 8.885503812390157 * fc / rate);
                if (d * d < 0.0008 * g && (s.y1 - s.y2) * (s.y1 - s.y2) / g + s.y1 * s.y1 > 0.01)
                    d = std::sqrt(0.0008 * g);
                const double y = g * w + (2.0 - g - d) * s.y1 + (d - 1.0) * s.y2;
                s.y2 = s.y1;
                s.y1 = y;
                mix[(size_t)i] += y * 0.05;
            }
        }
        time += n * period;
        float* out = engine.buffer.getWritePointer(0);
        for (int i = 0; i < hostBlock; ++i)
            out[i] = (float)((mix[2 * (size_t)i] + mix[2 * (size_t)i + 1]) * 0.5);
    }

    struct Voice
    {
        double frequency = 440.0, phase[3] = {0.1, 0.4, 0.7}, time = 0.0, y1 = 0.0, y2 = 0.0;
    };
    const double detune[3] = {1.0, 0.999, 1.001};
    ReferenceEngine engine; // only for its curve, tables and output buffer
    Voice voices[keys];
    double time = 0.0;
    std::vector<double> mix = std::vector<double>(2 * hostBlock);
};

/** The same patch in the vector loops of a DSP compiler's fastest build, over the same tables. */
struct ReferenceVectorLoop
{
    ReferenceVectorLoop()
    {
        ZimlaEngine& p = loop.engine.p;
        const CFuncDrawer& env = *p.curves().envCurves[0];
        envelope.assign(env.values.begin(), env.values.end());
        patch.tableSize = ZimlaEngine::waveTableSize;
        patch.envelope = envelope.data();
        patch.envelopeLast = (int)envelope.size() - 1;
        patch.envelopeXMin = env.xMin;
        patch.envelopeXMax = env.xMax;
        patch.rate = p.internalRate;
        patch.rateSquared = p.internalRate * p.internalRate;
        for (int v = 0; v < keys; ++v)
            for (int o = 0; o < 3; ++o)
            {
                voices[v].step[o] = loop.voices[v].frequency * loop.detune[o] / p.internalRate;
                voices[v].table[o] = loop.tableFor(voices[v].step[o]);
            }
        for (int b = 0; b < warmBlocks; ++b)
            block();
    }

    void block()
    {
        reference_vector_loop::renderBlock(patch, voices, keys, time, mix.data(), (int)mix.size());
        float* out = loop.engine.buffer.getWritePointer(0);
        for (int i = 0; i < hostBlock; ++i)
            out[i] = (float)((mix[2 * (size_t)i] + mix[2 * (size_t)i + 1]) * 0.5);
    }

    ReferenceLoop loop; // only for its engine's curve and tables and its voices' frequencies
    std::vector<double> envelope;
    reference_vector_loop::Patch patch;
    reference_vector_loop::Voice voices[keys];
    double time = 0.0;
    std::vector<double> mix = std::vector<double>(2 * hostBlock);
};

void BM_ReferencePatchEngine(benchmark::State& state)
{
    ReferenceEngine e(false);
    for (auto _ : state)
        e.block();
    state.SetItemsProcessed(state.iterations() * hostBlock);
}

void BM_ReferencePatchLoop(benchmark::State& state)
{
    ReferenceLoop loop;
    timeLoopBlocks(state, loop, hostBlock);
}

void BM_ReferencePatchVectorLoop(benchmark::State& state)
{
    ReferenceVectorLoop loop;
    timeLoopBlocks(state, loop, hostBlock);
}

/** No key held: what the voice threads cost when every voice is idle. */
void BM_EmptyEngine(benchmark::State& state)
{
    ReferenceEngine e(state.range(0) != 0, false);
    for (auto _ : state)
        e.block();
    state.SetLabel(state.range(0) ? "threaded" : "serial");
    state.SetItemsProcessed(state.iterations() * hostBlock);
}
} // namespace

BENCHMARK(BM_ReferencePatchEngine)->UseRealTime();
BENCHMARK(BM_ReferencePatchLoop)->UseRealTime();
BENCHMARK(BM_ReferencePatchVectorLoop)->UseRealTime();
BENCHMARK(BM_EmptyEngine)->Arg(0)->Arg(1)->UseRealTime();
