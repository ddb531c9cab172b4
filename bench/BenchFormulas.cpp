// Formula evaluation over whole blocks, each beside the same expression written as a plain
// C++ loop over the same buffers. Compare the medians of each Formula/Loop pair.
#include "engine/ZimlaEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>

namespace
{
// Supplies formulas and plain loops with identical inputs by writing the engine's signal buffers
// directly, so no block has to be rendered first. The loops write to `out`.
struct Fixture
{
    Fixture()
    {
        p.prepareToPlay(44100.0, 512); // 1024 internal samples per block
        for (int i = 0; i < p.blockSize; ++i)
        {
            // Over 1024 samples the frequency climbs from 440 to 450.23, while the two phases wrap
            // about every 200 and 141 samples, so the inputs vary within a block.
            p.buffers().frequencyBuffer[0][(size_t)i] = 440.0 + 0.01 * i;
            p.buffers().pitchBendBuffer[(size_t)i] = 0.1;
            p.buffers().vcoPhase[0][0][(size_t)i] = std::fmod(0.005 * i, 1.0);
            p.buffers().vcoPhase[0][1][(size_t)i] = std::fmod(0.0071 * i, 1.0);
        }
        std::fill(p.buffers().sliderBuffers[0].begin(), p.buffers().sliderBuffers[0].end(), 0.3);
    }

    // Runs every node's allocator by hand before the formula is evaluated. The result is given a
    // pointer to this fixture's engine, so it should go out of scope before the fixture, as it
    // does in BM_Formula.
    std::unique_ptr<Anal> compile(const char* text)
    {
        auto a = std::make_unique<Anal>(text, &p);
        for (int i = 0; i < a->nodeCount; ++i)
            a->nodes[i].allocator(&p, &a->nodes[i], 0);
        return a;
    }

    ZimlaEngine p;
    std::vector<double> out = std::vector<double>(2048);
};

// Phases count cycles and std::sin wants radians: a phase of 0.25 becomes pi/2 and gives 1.
constexpr double twoPi = 6.283185307179586;

// The index pairs each text with the entry of `loops` at the same place, so the order of both must
// match.
const char* const formulas[] = {
    "sin(VCO1) * 0.5 + sin(VCO2) * 0.25",
    "f * 1.1225^ptb * 0.999",
    "(X1 + 0.2) * 20000",
    "max(sin(VCO1), 0) * sin(VCO2 * 3)",
};

// The same expressions as plain loops (smoothing left out: they read signals that are
// already smooth here, which is what the smoother settles to).
void loop0(Fixture& f, int n)
{
    const double *a = f.p.buffers().vcoPhase[0][0].data(), *b = f.p.buffers().vcoPhase[0][1].data();
    for (int i = 0; i < n; ++i)
        f.out[(size_t)i] = std::sin(a[i] * twoPi) * 0.5 + std::sin(b[i] * twoPi) * 0.25;
}
void loop1(Fixture& f, int n)
{
    const double *fr = f.p.buffers().frequencyBuffer[0].data(), *pb = f.p.buffers().pitchBendBuffer.data();
    for (int i = 0; i < n; ++i)
        f.out[(size_t)i] = fr[i] * std::pow(1.1225, pb[i]) * 0.999;
}
void loop2(Fixture& f, int n)
{
    const double* x = f.p.buffers().sliderBuffers[0].data();
    // With the slider at 0.3 every sample comes to (0.3 + 0.2) * 20000 = 10000.
    for (int i = 0; i < n; ++i)
        f.out[(size_t)i] = (x[i] + 0.2) * 20000;
}
void loop3(Fixture& f, int n)
{
    const double *a = f.p.buffers().vcoPhase[0][0].data(), *b = f.p.buffers().vcoPhase[0][1].data();
    for (int i = 0; i < n; ++i)
        f.out[(size_t)i] = std::max(std::sin(a[i] * twoPi), 0.0) * std::sin(b[i] * 3 * twoPi);
}
void (*const loops[])(Fixture&, int) = {loop0, loop1, loop2, loop3};

void BM_Formula(benchmark::State& state)
{
    Fixture f;
    auto a = f.compile(formulas[state.range(0)]);
    // Zero type flags are taken as a failed compile. Returning before the timing loop leaves the
    // run marked as an error, and the summary then omits its row.
    if (a->typeFlags == 0)
    {
        state.SkipWithError(a->errorText);
        return;
    }
    for (auto _ : state)
    {
        a->evaluate(0, 0, f.p.blockSize);
        benchmark::DoNotOptimize(a->root()->outputs[0][0]);
    }
    state.SetLabel(formulas[state.range(0)]);
    state.SetItemsProcessed(state.iterations() * f.p.blockSize);
}

void BM_Loop(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state)
    {
        loops[state.range(0)](f, f.p.blockSize);
        benchmark::DoNotOptimize(f.out[0]);
        // Only out[0] is named above; this makes the compiler assume that all memory is read, so
        // the other writes cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.SetLabel(formulas[state.range(0)]);
    state.SetItemsProcessed(state.iterations() * f.p.blockSize);
}
} // namespace

BENCHMARK(BM_Formula)->DenseRange(0, 3);
BENCHMARK(BM_Loop)->DenseRange(0, 3);
