// Band-limited wave tables: for each of the nine waves, the drawn period sampled at 2048
// points (table 0) and one table per level with fewer and fewer harmonics; wavForm picks the
// level from the speed at which the reading phase moves.
#include "common/RangeChecks.h"
#include "common/VectorClones.h"
#include "engine/ZimlaEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if ZIMLA_HAS_VECTOR_CLONES
#include <immintrin.h>
#endif

void LYDAudioProcessor::updateWaveForm(double** tables, CFuncDrawer* curve)
{
    if (tables == nullptr || curve == nullptr)
        return;
    if (!fftStream)
        fftStream = std::make_unique<FFTstream>();

    constexpr int n = waveTableSize;
    std::vector<complex> c((size_t)n), d((size_t)n);
    for (int i = 0; i < n; ++i)
    {
        const double v = curve->func(i / (double)n);
        tables[0][i] = v;
        c[(size_t)i] = {v, 0.0};
    }
    fftStream->FFT(11, c.data(), false);

    for (size_t j = 1; j <= waveLevels.size(); ++j)
    {
        const int harmonics = std::min(waveLevels[j - 1].harmonics, n / 2 - 1);
        std::fill(d.begin(), d.end(), complex{0.0, 0.0});
        d[0] = curve->removeMean ? complex{0.0, 0.0} : c[0];
        for (int m = 1; m <= harmonics; ++m)
        {
            d[(size_t)m] = c[(size_t)m];
            d[(size_t)(n - m)] = c[(size_t)(n - m)];
        }
        fftStream->FFT(11, d.data(), true);
        for (int i = 0; i < n; ++i)
            tables[j][i] = d[(size_t)i].re;
    }
    // Release: a voice that then reads false must also see the tables just written.
    curve->isBeingEdited.store(false, std::memory_order_release);
}

void ZimlaEngine::updateWaveForm(CFuncDrawer* curve)
{
    for (int k = 0; k < numSlots; ++k)
    {
        if (curve == nullptr || waveCurves[k].get() != curve || waveTablePointers[k].empty())
            continue;
        // Built aside, then exchanged for the old ones under the engine lock, which orders the
        // audio thread's reads of the old tables before the exchange; the rebuild itself (about
        // a millisecond) stays outside it, and the old tables are freed after it. Between the
        // unmarking and the exchange a voice may still read the old tables, which are whole.
        std::vector<std::vector<double>> fresh(waveTables[k].size(),
                                               std::vector<double>((size_t)waveTableSize));
        std::vector<double*> pointers;
        for (auto& table : fresh)
            pointers.push_back(table.data());
        LYDAudioProcessor::updateWaveForm(pointers.data(), curve);
        const juce::ScopedLock engineLock(*this);
        waveTables[k].swap(fresh);
        waveTablePointers[k].swap(pointers);
    }
}

void ZimlaEngine::clearWav()
{
    for (int k = 0; k < numSlots; ++k)
    {
        std::vector<std::vector<double>>().swap(waveTables[k]);
        std::vector<double*>().swap(waveTablePointers[k]);
    }
}

void ZimlaEngine::buildWav()
{
    for (int k = 0; k < numSlots; ++k)
    {
        waveTables[k].assign(waveLevels.size() + 1, std::vector<double>((size_t)waveTableSize, 0.0));
        waveTablePointers[k].clear();
        for (auto& table : waveTables[k])
            waveTablePointers[k].push_back(table.data());
    }
    for (int k = 0; k < numSlots; ++k)
        if (waveCurves[k])
            LYDAudioProcessor::updateWaveForm(waveTablePointers[k].data(), waveCurves[k].get());
}

namespace
{
/** The phase on [0, 1): the fractional part of x from the standard split, moved up by one
    below 0. Most phases already lie there. */
inline double wavePhaseOf(double x)
{
    double p = x;
    if (!(x >= 0.0 && x < 1.0))
    {
        double whole;
        p = std::modf(x, &whole);
        if (p < 0.0)
            p += 1.0;
        if (!(p >= 0.0 && p < 1.0)) // NaN, or -1e-17 + 1 rounding to 1
            p = 0.0;
    }
    return p;
}

static_assert((LYDAudioProcessor::waveTableSize & (LYDAudioProcessor::waveTableSize - 1)) == 0);

/** The table level a read uses, with the band of frequencies that keeps it. Reading a table at
    a frequency above the level's step would alias, so the level rises with the frequency; the
    band makes the usual case, a frequency that stays within it, two comparisons. */
struct LevelBand
{
    LevelBand(const WaveLevel* l, int count, int start)
        : levels(l), levelCount(count), level(std::clamp(start, 0, count))
    {
        bound();
    }

    void follow(double frequency)
    {
        if (!(frequency > high || frequency <= low)) // also keeps the level for NaN
            return;
        while (level < levelCount && frequency > levels[level].step)
            ++level;
        while (level > 0 && frequency <= levels[level - 1].step)
            --level;
        bound();
    }

    void bound()
    {
        low = level > 0 ? levels[level - 1].step : -std::numeric_limits<double>::infinity();
        high = level < levelCount ? levels[level].step : std::numeric_limits<double>::infinity();
    }

    const WaveLevel* levels;
    int levelCount;
    int level;
    double low = 0.0, high = 0.0;
};

/** The table's value at phase p on [0, 1), interpolated between its two nearest points. */
inline double interpolatedRead(const double* table, double p)
{
    constexpr int size = LYDAudioProcessor::waveTableSize;
    const double pos = p * size;
    const int i = (int)pos;
    const double a = table[i];
    // pos < size, so i + 1 wraps only at the last point; the table size is a power of two.
    return a + (table[(i + 1) & (size - 1)] - a) * (pos - i);
}

/** The band-limited read of wavForm once the phase is known and the curve is not being drawn:
    follows the frequency from the phase step since the last read, then interpolates the
    level's table. */
inline double readWaveTable(double p, const double* const* tables, double rate, double& phase,
                            LevelBand& band)
{
    double d = std::abs(p - phase);
    if (d > 0.5)
        d = 1.0 - d;
    phase = p;
    band.follow(rate * d);

    const double* table = tables[band.level];
    if (p == 0.0)
        return table[0];
    return interpolatedRead(table, p);
}

/** Interpolated reads of `table` at the phases in io[0, n), in place: the same operations on
    the same values as readWaveTable's, for phases on [0, 1). */
inline void interpolateTableScalar(const double* __restrict table, double* io, int n)
{
    for (int i = 0; i < n; ++i)
        io[i] = interpolatedRead(table, io[i]);
}

#if ZIMLA_HAS_VECTOR_CLONES
// The vectoriser builds the reads above without the processor's gather instructions: it moves
// each index out of the vector and each value back in, some ten instructions a sample. The same
// reads with the gathers: one built for AVX-512, one for AVX2.
__attribute__((target("avx512f"))) void interpolateTableAvx512(const double* table, double* io, int n)
{
    constexpr int size = LYDAudioProcessor::waveTableSize;
    const __m512d scale = _mm512_set1_pd(size);
    const __m256i one = _mm256_set1_epi32(1), last = _mm256_set1_epi32(size - 1);
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m512d pos = _mm512_mul_pd(_mm512_loadu_pd(io + i), scale);
        const __m256i k = _mm512_cvttpd_epi32(pos);
        const __m512d a = _mm512_i32gather_pd(k, table, 8);
        const __m512d b = _mm512_i32gather_pd(_mm256_and_si256(_mm256_add_epi32(k, one), last), table, 8);
        const __m512d f = _mm512_sub_pd(pos, _mm512_cvtepi32_pd(k));
        _mm512_storeu_pd(io + i, _mm512_add_pd(a, _mm512_mul_pd(_mm512_sub_pd(b, a), f)));
    }
    interpolateTableScalar(table, io + i, n - i);
}

__attribute__((target("avx2"))) void interpolateTableAvx2(const double* table, double* io, int n)
{
    constexpr int size = LYDAudioProcessor::waveTableSize;
    const __m256d scale = _mm256_set1_pd(size);
    const __m128i one = _mm_set1_epi32(1), last = _mm_set1_epi32(size - 1);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m256d pos = _mm256_mul_pd(_mm256_loadu_pd(io + i), scale);
        const __m128i k = _mm256_cvttpd_epi32(pos);
        const __m256d a = _mm256_i32gather_pd(table, k, 8);
        const __m256d b = _mm256_i32gather_pd(table, _mm_and_si128(_mm_add_epi32(k, one), last), 8);
        const __m256d f = _mm256_sub_pd(pos, _mm256_cvtepi32_pd(k));
        _mm256_storeu_pd(io + i, _mm256_add_pd(a, _mm256_mul_pd(_mm256_sub_pd(b, a), f)));
    }
    interpolateTableScalar(table, io + i, n - i);
}
#endif

/** interpolateTableScalar with the widest gathers the processor has (libgcc reads its features
    before any constructor runs, so asking costs a load and a test). */
inline void interpolateTable(const double* table, double* io, int n)
{
#if ZIMLA_HAS_VECTOR_CLONES
    if (__builtin_cpu_supports("avx512f"))
        return interpolateTableAvx512(table, io, n);
    if (__builtin_cpu_supports("avx2"))
        return interpolateTableAvx2(table, io, n);
#endif
    interpolateTableScalar(table, io, n);
}

/** readWaveTable over samples [from, to) in passes without a per-sample branch, which vectorise:
    the phases into out, a check that every phase is one the standard split gives without a
    special case and that the frequency stays in the band, then the reads, in place. Writes
    nothing but out and returns false when the check fails, for the caller to read the samples
    one by one; otherwise the samples are those readWaveTable gives, and phase is the last. */
inline bool readRangeInOneBand(const double* __restrict x, double* __restrict out, int from, int to,
                               const double* __restrict table, double rate, double& phase,
                               const LevelBand& band)
{
    // x less its integer part (for |x| < 2^52 the difference is exact: modf's fraction), moved
    // up by one below 0; a -1e-17 that rounds to 1 that way is left to the sample by sample
    // read. Where modf gives -0 this gives +0, which reads table[0] and steps alike.
    double special = 0.0, zero = 0.0; // selected, not or-ed: see common/RangeChecks.h
    for (int i = from; i < to; ++i)
    {
        const double v = x[i];
        const double fraction = v - std::trunc(v);
        const double p = fraction < 0.0 ? fraction + 1.0 : fraction;
        special = (std::abs(v) < 0x1p52) & (p < 1.0) ? special : 1.0;
        zero = p == 0.0 ? 1.0 : zero;
        out[i] = p;
    }
    if (special != 0.0)
        return false;
    const double low = band.low, high = band.high;
    auto outOfBand = [rate, low, high](double p, double before)
    {
        const double d = std::abs(p - before);
        const double f = rate * (d > 0.5 ? 1.0 - d : d);
        return (f > high) | (f <= low);
    };
    if (outOfBand(out[from], phase) ||
        anyInRange(from + 1, to, [out, outOfBand](int i) { return outOfBand(out[i], out[i - 1]); }))
        return false;
    phase = out[to - 1];
    interpolateTable(table, out + from, to - from);
    // A phase of exactly 0 reads the table's first point as it is, not interpolated towards
    // the second (which could differ by the sign of a zero). A select in the loop above would
    // keep it from vectorising; such phases are rare, and are the integers among the x.
    if (zero != 0.0)
        for (int i = from; i < to; ++i)
            if (x[i] == std::trunc(x[i]))
                out[i] = table[0];
    return true;
}
} // namespace

double ZimlaEngine::wavForm(double x, int k, double& phase, int& level)
{
    const double p = wavePhaseOf(x);
    const CFuncDrawer* curve = waveCurves[k].get();
    if (curve != nullptr && curve->isBeingEdited.load(std::memory_order_acquire))
        return curve->func(p);
    if (waveTables[k].empty())
        return 0.0;
    LevelBand band(waveLevels.data(), (int)waveLevels.size(), level);
    const double value = readWaveTable(p, waveTablePointers[k].data(), internalRate, phase, band);
    level = band.level;
    return value;
}

ZIMLA_VECTOR_CLONES
void ZimlaEngine::wavFormRange(const double* x, double* out, int first, int end, int k, double& phase,
                               int& level)
{
    const CFuncDrawer* curve = waveCurves[k].get();
    // The drawing state is read once per range: a range is a few milliseconds at most.
    if ((curve != nullptr && curve->isBeingEdited.load(std::memory_order_acquire)) || waveTables[k].empty())
    {
        for (int i = first; i < end; ++i)
            out[i] = wavForm(x[i], k, phase, level);
        return;
    }
    const double* const* tables = waveTablePointers[k].data();
    LevelBand band(waveLevels.data(), (int)waveLevels.size(), level);
    const double rate = internalRate;
    double ph = phase;
    // In pieces, so that a piece where the level changes reads sample by sample alone.
    constexpr int piece = 128;
    for (int from = first; from < end; from += piece)
    {
        const int to = std::min(from + piece, end);
        if (!readRangeInOneBand(x, out, from, to, tables[band.level], rate, ph, band))
            for (int i = from; i < to; ++i)
                out[i] = readWaveTable(wavePhaseOf(x[i]), tables, rate, ph, band);
    }
    phase = ph;
    level = band.level;
}
