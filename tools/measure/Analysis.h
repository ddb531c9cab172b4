// The figures zimla-measure reports, computed from rendered samples: alias power against a
// reference render, a loudness in the manner of LUFS, and DC against RMS.
#pragma once

#include <cstddef>
#include <vector>

namespace zimla_measure
{
/** Power spectrum (bins 0..n/2) of the n samples at `x`, n a power of two, under a four-term
    Blackman-Harris window (side lobes near -92 dB, far below what is measured). */
std::vector<double> powerSpectrum(const float* x, int n);

/** Share of a render's power, in dB, that lies where a reference render of the same sound is at
    least 20 dB quieter: energy that the render has and the sound has not. `test` holds n
    samples; `reference` holds n * ratio samples of the same span at `ratio` times the rate.
    Both sides are compared after smoothing over a few bins, so that noise, which never agrees
    bin by bin, does not count. NaN for a silent render. */
double aliasPowerDb(const float* test, const float* reference, int n, int ratio);

/** Where a note's spectrum is read and over how many samples (a power of two). */
struct SpectrumWindow
{
    std::size_t start = 0;
    int length = 0;
};

/** The window for a note rendered at `rate`: `length` samples from `usualStart` seconds, past
    most attacks; but a sound that has died by then (its loudest 10 ms there more than 40 dB
    below its loudest 10 ms overall) is read over `shortLength` samples from its loudest 10 ms. */
SpectrumWindow spectrumWindowFor(const std::vector<float>& x, double rate, double usualStart, int length,
                                 int shortLength);

/** A pitch for the harmonic series of a reference spectrum `p` (power per bin, bin width
    `binHz`): the strongest peak divided by the smallest k (1..8) whose harmonic series holds
    every peak down to 50 dB below it, or else the k that leaves the least power off it. */
double estimatePitch(const std::vector<double>& p, double binHz);

/** The harmonic-series check: the loudest peak, in dB against the strongest partial, of a
    render's spectrum that lies off the harmonic series of the pitch estimated from the reference
    and where the reference (at `ratio` times the rate, the same span) is at least 20 dB quieter:
    a component the sound has not, away from any partial of its note. `test` holds n samples at
    `rate`, `reference` n * ratio. -150 when there is none; NaN for a silent render. */
double harmonicAliasDb(const float* test, const float* reference, int n, int ratio, double rate);

/** The peaks the harmonic check counts, loudest first: frequency, level in the render and
    the reference's level there, both in dB against the render's strongest partial. A silent
    render gives one peak at NaN Hz; `pitch`, when given, receives the series' pitch. */
struct OffSeriesPeak
{
    double hz, testDb, referenceDb;
};
std::vector<OffSeriesPeak> offSeriesPeaks(const float* test, const float* reference, int n, int ratio,
                                          double rate, double* pitch = nullptr);

/** Levels in dB, against the strongest of them, of the harmonics h * f0 (h = 1, 2, ...) below
    `maxHz` over `seconds` from sample `from` of a render at `rate`: a Blackman-Harris-windowed
    Fourier sum at each harmonic, which reads the same partial the same at any rate. */
std::vector<double> partialLevelsDb(const std::vector<float>& x, double rate, std::size_t from,
                                    double seconds, double f0, double maxHz);

/** Loudest 400 ms (in steps of 100 ms) of a K-weighted signal, in LUFS for a stereo signal
    whose two channels both hold `x`. -inf for silence. */
double maxMomentaryLoudness(const std::vector<float>& x, double rate);

/** |mean| / RMS of the samples; 0 for silence. */
double dcOverRms(const std::vector<float>& x);

/** RMS of x[from, to). */
double rms(const std::vector<float>& x, std::size_t from, std::size_t to);
} // namespace zimla_measure
