// A sine twin's block of steps, taken in passes. One step in three of a bright synced sound bends,
// with no pattern a processor could learn: a loop that decides per sample between the straight
// and the bent step guesses wrong at every third sample and keeps each sample's division and
// sine waiting on the last. Here the inputs' sines and cosines and the straight steps run over
// every sample with no branch, the steps that bend are listed as they pass and redone after.
#include "formula/TriangleSine.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int chunk = 64;
constexpr int reach = TriangleSine::historyLength - 1; // the inputs before a chunk that it reads

struct Chunk
{
    double x[reach + chunk]; // the last five inputs, then the chunk's own (unwrapped, offset)
    double sine[chunk + 1], cosine[chunk + 1]; // where each step starts, then where the last ends
    double mean[chunk], ramp[chunk];
    int bent[chunk];
};

/** The straight steps of the chunk, and the list of those that bend; returns its length. */
int straightSteps(Chunk& c, int count)
{
    int bentCount = 0;
    for (int j = 0; j < count; ++j)
    {
        const double* h = c.x + j;
        const double a = h[2], b = h[3], d = b - a;
        const double s0 = c.sine[j], c0 = c.cosine[j], sb = c.sine[j + 1], cb = c.cosine[j + 1];
        const StepIntegrals small = shortStep(d, s0, c0);
        const double inverse = 1.0 / (6.283185307179586 * d);
        const bool isSmall = std::abs(d) < 2e-3;
        c.mean[j] = isSmall ? small.mean : (c0 - cb) * inverse;
        c.ramp[j] = isSmall ? small.ramp : (-cb + (sb - s0) * inverse) * inverse;
        const double bend = std::max(std::abs(h[1] - 2.0 * h[2] + h[3]), std::abs(h[2] - 2.0 * h[3] + h[4]));
        c.bent[bentCount] = j;
        bentCount += !(bend < TriangleSine::straightBend); // NaN bends too
    }
    return bentCount;
}

template <bool Wraps>
void runChunks(TriangleSine& t, const double* in, double offset, double* out, int count)
{
    Chunk c;
    c.x[0] = t.h1, c.x[1] = t.h2, c.x[2] = t.h3, c.x[3] = t.h4, c.x[4] = t.h5;
    c.sine[0] = t.sine, c.cosine[0] = t.cosineLessOne + 1.0;
    double ramp = t.ramp;
    for (int done = 0; done < count; done += chunk)
    {
        const int n = std::min(chunk, count - done);
        if constexpr (Wraps)
        {
            // Whole turns are nothing to a sine: the unwrapped history is kept near zero, each
            // step taken the short way round.
            if (std::abs(c.x[reach - 1]) > 64.0)
            {
                const double turns = std::nearbyint(c.x[reach - 1]);
                for (int k = 0; k < reach; ++k)
                    c.x[k] -= turns;
            }
            constexpr double shifter = 0x1.8p52;
            for (int j = 0; j < n; ++j)
            {
                const double previous = c.x[reach - 1 + j], step = in[done + j] + offset - previous;
                c.x[reach + j] = previous + (step - ((step + shifter) - shifter));
            }
        }
        else
            for (int j = 0; j < n; ++j)
                c.x[reach + j] = in[done + j] + offset;

        bool far = false;
        for (int j = 0; j < n; ++j)
        {
            const double x = c.x[reach - 2 + j]; // where step j ends
            sineAndCosineNearby(x, c.sine[j + 1], c.cosine[j + 1]);
            far |= !(std::abs(x) < 0x1p48);
        }
        if (far)
            for (int j = 0; j < n; ++j)
                sineAndCosineOfTurns(c.x[reach - 2 + j], c.sine[j + 1], c.cosine[j + 1]);

        const int bentCount = straightSteps(c, n);
        for (int k = 0; k < bentCount; ++k)
        {
            const int j = c.bent[k];
            const double* h = c.x + j;
            const double path[TriangleSine::historyLength] = {h[0], h[1], h[2], h[3], h[4], h[5]};
            const StepIntegrals step =
                TriangleSine::bentStep(path, !Wraps, c.sine[j], c.cosine[j], c.sine[j + 1], c.cosine[j + 1]);
            c.mean[j] = step.mean;
            c.ramp[j] = step.ramp;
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
