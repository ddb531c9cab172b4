// Spectra, alias power, K-weighted loudness and DC for zimla-measure.
#include "Analysis.h"

#include "common/FourierTransform.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <numbers>

namespace zimla_measure
{
namespace
{
/** Running mean over 2 * half + 1 bins. */
std::vector<double> smoothed(const std::vector<double>& p, int half)
{
    std::vector<double> s(p.size());
    for (size_t k = 0; k < p.size(); ++k)
    {
        // The span is cut at the ends of the spectrum, not padded: with half = 8, bin 0 averages
        // bins 0 to 8.
        const size_t lo = k >= (size_t)half ? k - (size_t)half : 0,
                     hi = std::min(p.size() - 1, k + (size_t)half);
        double sum = 0.0;
        for (size_t j = lo; j <= hi; ++j)
            sum += p[j];
        s[k] = sum / (double)(hi - lo + 1);
    }
    return s;
}

/** A biquad in direct form I. */
struct Biquad
{
    double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double operator()(double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};
} // namespace

std::vector<double> powerSpectrum(const float* x, int n)
{
    std::vector<std::complex<double>> a((size_t)n);
    for (int i = 0; i < n; ++i)
    {
        const double t = 2.0 * std::numbers::pi * i / (double)n;
        const double w =
            0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        a[(size_t)i] = w * (double)x[i];
    }
    fourierTransform(a);
    std::vector<double> p((size_t)n / 2 + 1);
    for (size_t k = 0; k < p.size(); ++k)
        p[k] = std::norm(a[k]);
    return p;
}

double aliasPowerDb(const float* test, const float* reference, int n, int ratio)
{
    // Both spans last equally long, so bin k is the same frequency in both. With n = 16384 and
    // ratio 4 the reference has 32769 bins, of which the first 8193 are kept.
    const auto t = powerSpectrum(test, n);
    auto r = powerSpectrum(reference, n * ratio);
    r.resize(t.size()); // the same bin width; only the band the render has
    for (auto& v : r)
        v /= (double)ratio * ratio; // the window's sum grows with its length
    const int half = 8;
    const auto ts = smoothed(t, half), rs = smoothed(r, half);
    double total = 0.0, alias = 0.0;
    for (size_t k = 1; k < t.size(); ++k)
    {
        total += t[k];
        // The smoothed spectra decide which bins count, but the sum takes the raw power. On power,
        // a factor of 100 is 20 dB.
        if (rs[k] * 100.0 < ts[k])
            alias += t[k];
    }
    if (!(total > 1e-18))
        return std::numeric_limits<double>::quiet_NaN();
    return 10.0 * std::log10(std::max(alias, total * 1e-15) / total);
}

SpectrumWindow spectrumWindowFor(const std::vector<float>& x, double rate, double usualStart, int length,
                                 int shortLength)
{
    const auto frame = (size_t)std::llround(0.01 * rate);
    const auto usual = (size_t)std::llround(usualStart * rate);
    double loudest = 0.0, loudestThere = 0.0;
    size_t loudestAt = 0;
    for (size_t start = 0; start + frame <= x.size(); start += frame)
    {
        const double level = rms(x, start, start + frame);
        if (level > loudest)
            loudest = level, loudestAt = start;
        if (start >= usual && start < usual + (size_t)length)
            loudestThere = std::max(loudestThere, level);
    }
    // These are amplitudes, so 100 is 40 dB. Silence passes as 0 >= 0 and keeps the usual window.
    // That window is not checked against x.size(), so the render must reach usual + length.
    if (loudestThere * 100.0 >= loudest || loudestAt + (size_t)shortLength > x.size())
        return {usual, length};
    return {loudestAt, shortLength};
}

namespace
{
/** Bins k > 4 (past the window's DC lobe) that are local maxima. */
std::vector<size_t> peaksOf(const std::vector<double>& p)
{
    std::vector<size_t> peaks;
    // Strict on the left but not on the right, so a flat top gives one peak, at its first bin.
    for (size_t k = 5; k + 1 < p.size(); ++k)
        if (p[k] > p[k - 1] && p[k] >= p[k + 1])
            peaks.push_back(k);
    return peaks;
}

/** How far a component may lie from a partial and still be that partial: the window's main
    lobe, and a little more higher up, where vibrato and glide spread a partial. */
double toleranceHz(double f, double binHz)
{
    // With 2.69 Hz bins (44.1 kHz over 16384 samples), a component at 1000 Hz may lie 10.8 + 5 =
    // 15.8 Hz off.
    return 4.0 * binHz + 0.005 * f;
}

bool onSeries(double f, double f0, double binHz)
{
    // A frequency below half of f0 rounds to harmonic 0 and is refused. From the 100th harmonic up
    // the tolerance covers half the spacing, so everything there counts as on the series.
    const double h = std::round(f / f0);
    return h >= 1.0 && std::abs(f - h * f0) <= toleranceHz(f, binHz);
}
} // namespace

double estimatePitch(const std::vector<double>& p, double binHz)
{
    const auto peaks = peaksOf(p);
    if (peaks.empty())
        return 0.0;
    size_t top = peaks[0];
    for (const size_t k : peaks)
        if (p[k] > p[top])
            top = k;
    // The strongest peak's frequency between bins, from the parabola through its log powers.
    double offset = 0.0;
    if (top + 1 < p.size() && p[top - 1] > 0.0 && p[top + 1] > 0.0)
    {
        const double a = std::log(p[top - 1]), b = std::log(p[top]), c = std::log(p[top + 1]);
        // d is the curvature, negative at a true maximum. With logs -2, 0, -1 it is -3 and the
        // offset is 0.5 * -1 / -3 = 0.17 bins, towards the higher neighbour.
        const double d = a - 2.0 * b + c;
        offset = d < 0.0 ? 0.5 * (a - c) / d : 0.0;
    }
    const double strongest = ((double)top + offset) * binHz;
    double best = strongest, leastOff = 0.0;
    // Divisors go up, so the highest pitch that fits wins; half of a fitting pitch would fit as
    // well. With the strongest peak at 600 Hz and others at 400 and 800, 600 and 300 leave peaks
    // off and 200 is returned.
    for (int divisor = 1; divisor <= 8; ++divisor)
    {
        const double f0 = strongest / divisor;
        double off = 0.0;
        for (const size_t k : peaks)
            if (p[k] > p[top] * 1e-5 && !onSeries((double)k * binHz, f0, binHz))
                off += p[k];
        if (off == 0.0)
            return f0;
        if (divisor == 1 || off < leastOff)
            leastOff = off, best = f0;
    }
    return best;
}

std::vector<OffSeriesPeak> offSeriesPeaks(const float* test, const float* reference, int n, int ratio,
                                          double rate, double* pitch)
{
    const auto t = powerSpectrum(test, n);
    auto r = powerSpectrum(reference, n * ratio);
    r.resize(t.size());
    for (auto& v : r)
        v /= (double)ratio * ratio;
    const double binHz = rate / n;
    double strongest = 0.0;
    for (size_t k = 5; k < t.size(); ++k)
        strongest = std::max(strongest, t[k]);
    // harmonicAliasDb recognises silence by this single NaN entry. The return comes before the
    // pitch is written, so *pitch keeps the caller's value.
    if (!(strongest > 1e-18))
        return {{std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0}};
    const double f0 = estimatePitch(r, binHz);
    if (pitch != nullptr)
        *pitch = f0;
    std::vector<OffSeriesPeak> found;
    for (const size_t k : peaksOf(t))
    {
        const double f = (double)k * binHz;
        // A pitch of 0 means the reference had no peaks; no series is applied then, and every peak
        // above the -150 dB floor goes on to the level comparison.
        if (t[k] <= strongest * 1e-15 || (f0 > 0.0 && onSeries(f, f0, binHz)))
            continue;
        // The loudest reference bin within the tolerance is used, so a component that sits a few
        // bins away in the reference still counts as present. At 1000 Hz with 2.69 Hz bins, reach
        // is 6.
        const auto reach = (size_t)std::ceil(toleranceHz(f, binHz) / binHz);
        double there = 0.0;
        for (size_t j = k > reach ? k - reach : 0; j <= std::min(r.size() - 1, k + reach); ++j)
            there = std::max(there, r[j]);
        if (there * 100.0 < t[k])
            found.push_back({f, 10.0 * std::log10(t[k] / strongest),
                             10.0 * std::log10(std::max(there, strongest * 1e-15) / strongest)});
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.testDb > b.testDb; });
    return found;
}

double harmonicAliasDb(const float* test, const float* reference, int n, int ratio, double rate)
{
    const auto peaks = offSeriesPeaks(test, reference, n, ratio, rate);
    if (!peaks.empty() && std::isnan(peaks[0].hz))
        return std::numeric_limits<double>::quiet_NaN();
    return peaks.empty() ? -150.0 : std::max(-150.0, peaks[0].testDb);
}

std::vector<double> partialLevelsDb(const std::vector<float>& x, double rate, size_t from, double seconds,
                                    double f0, double maxHz)
{
    const auto n = std::min((size_t)std::llround(seconds * rate), x.size() > from ? x.size() - from : 0);
    std::vector<double> window(n);
    for (size_t i = 0; i < n; ++i)
    {
        const double t = 2.0 * std::numbers::pi * (double)i / (double)n;
        window[i] = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
    }
    std::vector<double> levels;
    double strongest = 0.0;
    // f0 must be positive, or the loop has no end.
    for (int h = 1; h * f0 < maxHz; ++h)
    {
        const double w = 2.0 * std::numbers::pi * h * f0 / rate;
        // A fixed turn per sample replaces a new sine and cosine. The sum is taken at the exact
        // frequency, not at a bin, so n need not be a power of two.
        std::complex<double> sum = 0.0, turn = std::polar(1.0, -w), at = 1.0;
        for (size_t i = 0; i < n; ++i, at *= turn)
            sum += window[i] * (double)x[from + i] * at;
        levels.push_back(std::abs(sum));
        strongest = std::max(strongest, levels.back());
    }
    // The sums grow with n, but dividing by the strongest cancels that. Levels stop at -240 dB; in
    // a silent span the 1e-300 prevents 0 / 0 and the levels come out as -inf.
    for (auto& l : levels)
        l = 20.0 * std::log10(std::max(l, strongest * 1e-12) / std::max(strongest, 1e-300));
    return levels;
}

double maxMomentaryLoudness(const std::vector<float>& x, double rate)
{
    // The two K-weighting stages, a high shelf near 1.7 kHz and a high pass near 38 Hz,
    // designed for the rate.
    const double pi = std::numbers::pi;
    double K = std::tan(pi * 1681.974450955533 / rate), Q = 0.7071752369554196;
    const double vh = std::pow(10.0, 3.999843853973347 / 20.0), vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1.0 + K / Q + K * K;
    // At 0 Hz numerator and denominator both sum to 4 K^2 / a0, a gain of 1; at half the rate the
    // gain is vh, about 1.58 or 4 dB.
    Biquad shelf{(vh + vb * K / Q + K * K) / a0, 2.0 * (K * K - vh) / a0, (vh - vb * K / Q + K * K) / a0,
                 2.0 * (K * K - 1.0) / a0, (1.0 - K / Q + K * K) / a0};
    K = std::tan(pi * 38.13547087602444 / rate);
    Q = 0.5003270373238773;
    a0 = 1.0 + K / Q + K * K;
    // The numerator sums to zero, so a constant offset adds nothing to the loudness once the
    // filter has settled.
    Biquad highPass{1.0, -2.0, 1.0, 2.0 * (K * K - 1.0) / a0, (1.0 - K / Q + K * K) / a0};

    std::vector<double> squares(x.size());
    for (size_t i = 0; i < x.size(); ++i)
    {
        // Both filters keep state, so the signal is filtered once from the start and the
        // overlapping windows below share the squares.
        const double y = highPass(shelf(x[i]));
        squares[i] = y * y;
    }
    const auto window = (size_t)(0.4 * rate), hop = (size_t)(0.1 * rate);
    double loudest = 0.0;
    for (size_t start = 0; start + window <= squares.size(); start += hop)
    {
        double sum = 0.0;
        for (size_t i = start; i < start + window; ++i)
            sum += squares[i];
        loudest = std::max(loudest, sum / (double)window);
    }
    // The factor 2 adds the second, equal channel. A mean square of 0.01 gives -0.691 + 10
    // log10(0.02) = -17.7 LUFS.
    return loudest > 0.0 ? -0.691 + 10.0 * std::log10(2.0 * loudest)
                         : -std::numeric_limits<double>::infinity();
}

double dcOverRms(const std::vector<float>& x)
{
    double sum = 0.0, squares = 0.0;
    for (const float v : x)
    {
        sum += v;
        squares += (double)v * v;
    }
    if (x.empty() || squares <= 0.0)
        return 0.0;
    const double n = (double)x.size();
    return std::abs(sum / n) / std::sqrt(squares / n);
}

double rms(const std::vector<float>& x, size_t from, size_t to)
{
    double squares = 0.0;
    for (size_t i = from; i < to; ++i)
        squares += (double)x[i] * x[i];
    return to > from ? std::sqrt(squares / (double)(to - from)) : 0.0;
}
} // namespace zimla_measure
