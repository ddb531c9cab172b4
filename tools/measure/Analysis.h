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

/** Loudest 400 ms (in steps of 100 ms) of a K-weighted signal, in LUFS for a stereo signal
    whose two channels both hold `x`. -inf for silence. */
double maxMomentaryLoudness(const std::vector<float>& x, double rate);

/** |mean| / RMS of the samples; 0 for silence. */
double dcOverRms(const std::vector<float>& x);

/** RMS of x[from, to). */
double rms(const std::vector<float>& x, std::size_t from, std::size_t to);
} // namespace zimla_measure
