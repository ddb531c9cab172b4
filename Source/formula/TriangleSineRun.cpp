// A sine twin's block of steps, taken in passes. One step in three of a bright synced sound bends,
// with no pattern a processor could learn: a loop that decides per sample between the straight
// and the bent step guesses wrong at every third sample and keeps each sample's division and
// sine waiting on the last. Here the inputs' sines and cosines and the straight steps run over
// every sample with no branch, the steps that bend are listed as they pass and redone after.
#include "formula/TriangleSine.h"

#include "common/VectorClones.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int chunk = 128;
static_assert(CorrectedSteps::most >= chunk);
constexpr int reach = TriangleSine::historyLength - 1; // the inputs before a chunk that it reads

struct Chunk
{
    double x[reach + chunk]; // the last five inputs, then the chunk's own (unwrapped, offset)
    double sine[chunk + 1], cosine[chunk + 1]; // where each step starts, then where the last ends
    double mean[chunk], ramp[chunk];
    int bent[chunk];
};

/** The sines and cosines at x[0 .. count - 1]; false where one lies too far from zero for the
    short reduction. */
ZIMLA_VECTOR_CLONES bool sinesAndCosines(const double* __restrict x, double* __restrict sine,
                                         double* __restrict cosine, int count)
{
    for (int j = 0; j < count; ++j)
        sineAndCosineNearby(x[j], sine[j], cosine[j]);
    int far = 0;
    for (int j = 0; j < count; ++j)
        far |= !(std::abs(x[j]) < 0x1p48); // NaN too
    return far == 0;
}

/** Whether every history point lies within 2^47 turns of zero (and so does every step's middle),
    as the corrections' pass needs. */
ZIMLA_VECTOR_CLONES bool allNear(const double* __restrict x, int count)
{
    int far = 0;
    for (int j = 0; j < count; ++j)
        far |= !(std::abs(x[j]) < 0x1p47); // NaN too
    return far == 0;
}

/** The straight steps from x[j] to x[j + 1], from the sines and cosines at both ends. */
ZIMLA_VECTOR_CLONES void straightSteps(const double* __restrict x, const double* __restrict sine,
                                       const double* __restrict cosine, double* __restrict mean,
                                       double* __restrict ramp, int count)
{
    for (int j = 0; j < count; ++j)
    {
        const double d = x[j + 1] - x[j];
        const double s0 = sine[j], c0 = cosine[j], sb = sine[j + 1], cb = cosine[j + 1];
        const StepIntegrals small = shortStep(d, s0, c0);
        const bool isSmall = std::abs(d) < 2e-3;
        const double inverse = 1.0 / (6.283185307179586 * (isSmall ? 1.0 : d));
        const double longMean = (c0 - cb) * inverse, longRamp = (-cb + (sb - s0) * inverse) * inverse;
        mean[j] = isSmall ? small.mean : longMean;
        ramp[j] = isSmall ? small.ramp : longRamp;
    }
}

/** The list of steps that bend (the step from x[j + 2] to x[j + 3]); returns its length. */
ZIMLA_VECTOR_CLONES int bentSteps(const double* __restrict x, int* __restrict bent, int count)
{
    // The bends first, in a loop that vectorises; the list only where some step bends (most
    // chunks of a slow operand have none).
    int bends[chunk];
    int any = 0;
    for (int j = 0; j < count; ++j)
    {
        const double* h = x + j;
        const double bend = std::max(std::abs(h[1] - 2.0 * h[2] + h[3]), std::abs(h[2] - 2.0 * h[3] + h[4]));
        bends[j] = !(bend < TriangleSine::straightBend); // NaN bends too
        any |= bends[j];
    }
    if (any == 0)
        return 0;
    int bentCount = 0;
    for (int j = 0; j < count; ++j)
    {
        bent[bentCount] = j;
        bentCount += bends[j];
    }
    return bentCount;
}

constexpr double shifter = 0x1.8p52; // adding it rounds to an integer, as nearbyint does

/** A wrapping phase unwrapped: each input plus the whole turns that keep every step the short
    way round. The turns are counted from the inputs alone (the rounded difference of each
    input and the one before), so that no sample waits on the last one's sum; a count of whole
    numbers is exact in any order, and a chunk with no wrap in it adds one count throughout.
    `phase` holds the chunk's inputs (offset) and gets them unwrapped; `previous` is the last
    input before them (offset, not unwrapped) and `turns` what was added to it. */
ZIMLA_VECTOR_CLONES void unwrapPhases(double* __restrict phase, double* __restrict wraps, double& previous,
                                      double& turns, int count)
{
    wraps[0] = ((phase[0] - previous) + shifter) - shifter;
    for (int j = 1; j < count; ++j)
        wraps[j] = ((phase[j] - phase[j - 1]) + shifter) - shifter;
    int any = 0;
    for (int j = 0; j < count; ++j)
        any |= wraps[j] != 0.0;
    previous = phase[count - 1];
    double whole = turns;
    if (any == 0)
        for (int j = 0; j < count; ++j)
            phase[j] += whole;
    else
        for (int j = 0; j < count; ++j)
        {
            whole -= wraps[j];
            phase[j] += whole;
        }
    turns = whole;
}

template <bool Wraps>
void runChunks(TriangleSine& t, const double* in, double offset, double* out, int count)
{
    Chunk c;
    CorrectedSteps corrected;
    c.x[0] = t.h1, c.x[1] = t.h2, c.x[2] = t.h3, c.x[3] = t.h4, c.x[4] = t.h5;
    c.sine[0] = t.sine, c.cosine[0] = t.cosineLessOne + 1.0;
    double ramp = t.ramp;
    // The first input joins the history the short way round from its last, unwrapped sample:
    // counted as if the input before it were itself, with the turns that step needs.
    double previous = in[0] + offset, turns = 0.0;
    if constexpr (Wraps)
        turns = -(((previous - t.h5) + shifter) - shifter);
    for (int done = 0; done < count; done += chunk)
    {
        const int n = std::min(chunk, count - done);
        if constexpr (Wraps)
        {
            // Whole turns are nothing to a sine: the unwrapped history is kept near zero.
            if (std::abs(c.x[reach - 1]) > 64.0)
            {
                const double whole = std::nearbyint(c.x[reach - 1]);
                for (int k = 0; k < reach; ++k)
                    c.x[k] -= whole;
                turns -= whole;
            }
            for (int j = 0; j < n; ++j)
                c.x[reach + j] = in[done + j] + offset;
            unwrapPhases(c.x + reach, c.mean, previous, turns, n);
        }
        else
            for (int j = 0; j < n; ++j)
                c.x[reach + j] = in[done + j] + offset;

        // Step j runs from x[j + 2] to x[j + 3].
        const bool near = allNear(c.x, reach + n);
        if (!sinesAndCosines(c.x + 3, c.sine + 1, c.cosine + 1, n))
            for (int j = 0; j < n; ++j)
                sineAndCosineOfTurns(c.x[3 + j], c.sine[j + 1], c.cosine[j + 1]);
        straightSteps(c.x + 2, c.sine, c.cosine, c.mean, c.ramp, n);
        const int bentCount = bentSteps(c.x, c.bent, n);
        int gentle = 0;
        for (int k = 0; k < bentCount; ++k)
        {
            const int j = c.bent[k];
            const double* h = c.x + j;
            if (!Wraps && near && TriangleSine::correctable(h))
            {
                // Gathered for the corrections' pass, from the straight step already taken.
                for (int i = 0; i < TriangleSine::historyLength; ++i)
                    corrected.h[i][gentle] = h[i];
                corrected.mean[gentle] = c.mean[j];
                corrected.ramp[gentle] = c.ramp[j];
                c.bent[gentle++] = j;
                continue;
            }
            const double path[TriangleSine::historyLength] = {h[0], h[1], h[2], h[3], h[4], h[5]};
            const StepIntegrals step =
                TriangleSine::bentStep(path, !Wraps, c.sine[j], c.cosine[j], c.sine[j + 1], c.cosine[j + 1]);
            c.mean[j] = step.mean;
            c.ramp[j] = step.ramp;
        }
        if (gentle > 0)
        {
            correctSteps(corrected, gentle);
            for (int k = 0; k < gentle; ++k)
            {
                c.mean[c.bent[k]] = corrected.mean[k];
                c.ramp[c.bent[k]] = corrected.ramp[k];
            }
        }

        out[done] = ramp + c.mean[0] - c.ramp[0];
        for (int j = 1; j < n; ++j)
            out[done + j] = c.ramp[j - 1] + c.mean[j] - c.ramp[j];

        ramp = c.ramp[n - 1];
        c.sine[0] = c.sine[n], c.cosine[0] = c.cosine[n];
        t.h0 = c.x[n - 1];
        for (int k = 0; k < reach; ++k)
            c.x[k] = c.x[n + k];
    }
    t.h1 = c.x[0], t.h2 = c.x[1], t.h3 = c.x[2], t.h4 = c.x[3], t.h5 = c.x[4];
    t.sine = c.sine[0], t.cosineLessOne = c.cosine[0] - 1.0, t.ramp = ramp;
}
} // namespace

void TriangleSine::run(const double* in, double offset, bool wraps, double* out, int count)
{
    if (count <= 0)
        return;
    if (wraps)
        runChunks<true>(*this, in, offset, out, count);
    else
        runChunks<false>(*this, in, offset, out, count);
}
