// The reference patch in vector loops of 32 frames (see BenchReferenceVectorLoop.h). The stages
// are those of the per-sample loop in BenchReferencePatch.cpp: note and absolute time, three
// phase recursions, three interpolated table reads, the envelope on its log time axis, the
// tremolo, the filter's coefficients, and the filter's recursion with its resonance limiter.
// Only the recursions run sample after sample; the rest are loops the compiler vectorises.
#include "BenchReferenceVectorLoop.h"

#include <algorithm>
#include <cmath>

namespace reference_vector_loop
{
namespace
{
constexpr int vn = framesPerVector;
constexpr double twoPi = 6.283185307179586;

/** One voice's frames [at, at + count), added into mix. */
void renderVoice(const Patch& patch, Voice& s, double now, double* __restrict mix, int count)
{
    alignas(64) double t[vn], phase[3][vn], wave[vn], gain[vn], g[vn], d[vn];
    const double period = 1.0 / patch.rate;
    const double r2 = patch.rateSquared;
    const int mask = patch.tableSize - 1;

    for (int i = 0; i < count; ++i)
        t[i] = s.time + (i + 1) * period;
    s.time = t[count - 1];

    for (int o = 0; o < 3; ++o)
    {
        double p = s.phase[o];
        const double step = s.step[o];
        for (int i = 0; i < count; ++i)
        {
            p += step;
            p = p >= 1.0 ? p - 1.0 : p;
            phase[o][i] = p;
        }
        s.phase[o] = p;
    }

    for (int i = 0; i < count; ++i)
        wave[i] = 0.0;
    for (int o = 0; o < 3; ++o)
    {
        const double* __restrict table = s.table[o];
        for (int i = 0; i < count; ++i)
        {
            const double pos = phase[o][i] * patch.tableSize;
            const int k = (int)pos;
            const double a = table[k];
            wave[i] += a + (table[(k + 1) & mask] - a) * (pos - k);
        }
    }

    // The envelope as an interpolated read of its curve's table, clamped at its ends as the
    // curve's own read is.
    const double* __restrict env = patch.envelope;
    const int last = patch.envelopeLast;
    const double toColumn = last / (patch.envelopeXMax - patch.envelopeXMin);
    for (int i = 0; i < count; ++i)
    {
        const double x = std::log(60.0 * t[i] + 1.0);
        const double c = std::clamp((x - patch.envelopeXMin) * toColumn, 0.0, (double)last);
        const int k = std::min((int)c, last - 1);
        const double e = env[k] + (env[k + 1] - env[k]) * (c - k);
        const double trem = 1.0 + 0.3 * std::sin((now + i * period) * 8.0 * twoPi);
        gain[i] = e * trem;
        const double fc = std::clamp((0.16 + e) * 20000.0, 40.0, 20000.0);
        g[i] = 39.476089 * fc * fc / r2;
        d[i] = std::min(1.9 - 0.5 * g[i], (1.0 - 0.3) * 8.885503812390157 * fc / patch.rate);
    }
    for (int i = 0; i < count; ++i)
        wave[i] *= gain[i];

    double y1 = s.y1, y2 = s.y2;
    for (int i = 0; i < count; ++i)
    {
        const double gi = g[i];
        double di = d[i];
        if (di * di < 0.0008 * gi && (y1 - y2) * (y1 - y2) / gi + y1 * y1 > 0.01)
            di = std::sqrt(0.0008 * gi);
        const double y = gi * wave[i] + (2.0 - gi - di) * y1 + (di - 1.0) * y2;
        y2 = y1;
        y1 = y;
        mix[i] += y * 0.05;
    }
    s.y1 = y1;
    s.y2 = y2;
}
} // namespace

void renderBlock(const Patch& patch, Voice* voices, int voiceCount, double& time, double* mix, int frames)
{
    std::fill(mix, mix + frames, 0.0);
    const double period = 1.0 / patch.rate;
    for (int v = 0; v < voiceCount; ++v)
        for (int at = 0; at < frames; at += vn)
            renderVoice(patch, voices[v], time + at * period, mix + at, std::min(vn, frames - at));
    time += frames * period;
}
} // namespace reference_vector_loop
