// What zimla-measure compares between renders of one note at different host rates: the levels
// of the sound's own spectral peaks (which need not be harmonics of the note: a ring
// modulator's are not), or, for a sound that plays noise, its third-octave bands, since a
// random spectrum never agrees peak by peak, not even between two runs at one rate.
#pragma once

#include <cstddef>
#include <vector>

namespace zimla_measure
{
/** Frequencies of the peaks of the n samples at `x` (n a power of two, at `rate`), below
    `maxHz` and at most `floorDb` below the strongest, refined between bins. */
std::vector<double> peakFrequencies(const float* x, int n, double rate, double maxHz, double floorDb);

/** The peaks of `a` and those of `b` that lie more than `tolerance` Hz from all of them, in
    order. */
std::vector<double> mergedPeaks(std::vector<double> a, const std::vector<double>& b, double tolerance);

/** Levels in dB, against the strongest of them, of the components at `hz` over `seconds` from
    sample `from` of a render at `rate`: a Blackman-Harris-windowed Fourier sum at each, which
    reads the same component the same at any rate. */
std::vector<double> levelsAtDb(const std::vector<float>& x, double rate, std::size_t from, double seconds,
                               const std::vector<double>& hz);

/** Power in third-octave bands from `lowHz` to `highHz`, in dB against the loudest band, over
    `seconds` from sample `from` of a render at `rate`. */
std::vector<double> bandLevelsDb(const std::vector<float>& x, double rate, std::size_t from, double seconds,
                                 double lowHz, double highHz);

/** The largest difference between two lists of levels where either is above `floorDb`. */
double largestDifferenceDb(const std::vector<double>& a, const std::vector<double>& b, double floorDb);
} // namespace zimla_measure
