// The host-rate comparison's spectra for zimla-measure.
#include "RateCheck.h"

#include "Analysis.h"
#include "common/FourierTransform.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace zimla_measure
{
namespace
{
double blackmanHarris(std::size_t i, std::size_t n)
{
    const double t = 2.0 * std::numbers::pi * (double)i / (double)n;
    return 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
}

std::vector<double> relativeDb(std::vector<double> levels, bool power)
{
    double strongest = 0.0;
    for (const double l : levels)
        strongest = std::max(strongest, l);
    // The floor of 1e-15 is -150 dB for powers and -300 dB for amplitudes. The 1e-300 prevents 0 /
    // 0, so silence gives -inf throughout.
    for (auto& l : levels)
        l = (power ? 10.0 : 20.0) * std::log10(std::max(l, strongest * 1e-15) / std::max(strongest, 1e-300));
    return levels;
}

std::size_t spanOf(const std::vector<float>& x, double rate, std::size_t from, double seconds)
{
    // Cut to the samples there are; a start past the end gives 0 rather than an unsigned wrap.
    return std::min((std::size_t)std::llround(seconds * rate), x.size() > from ? x.size() - from : 0);
}
} // namespace

std::vector<double> peakFrequencies(const float* x, int n, double rate, double maxHz, double floorDb)
{
    const auto p = powerSpectrum(x, n);
    const double binHz = rate / n;
    double strongest = 0.0;
    for (std::size_t k = 5; k < p.size(); ++k)
        strongest = std::max(strongest, p[k]);
    const double floor = strongest * std::pow(10.0, 0.1 * floorDb);
    std::vector<double> found;
    // A peak is the highest point within the window's main lobe (4 bins each side) and stands
    // 10 dB above the lowest point within 8 bins: the ripples on a partial's skirt do not count.
    constexpr std::size_t lobe = 4, reach = 8;
    // The loop bounds keep k - reach and k + reach inside the spectrum; n must be at least 16 for
    // this subtraction not to wrap.
    const auto last = std::min(p.size() - reach, (std::size_t)(maxHz / binHz));
    for (std::size_t k = std::max<std::size_t>(5, reach); k < last; ++k)
    {
        if (!(p[k] > floor && p[k] > p[k - 1]))
            continue;
        bool highest = true;
        double lowest = p[k];
        for (std::size_t j = k - reach; j <= k + reach; ++j)
        {
            // Bins beyond the lobe cannot disqualify a peak, they just feed lowest. The sums j +
            // lobe and k + lobe avoid an unsigned subtraction.
            highest &= j == k || j + lobe < k || j > k + lobe || p[j] <= p[k];
            lowest = std::min(lowest, p[j]);
        }
        if (!highest || lowest * 10.0 > p[k])
            continue;
        // Between bins, from the parabola through the log powers.
        const double a = std::log(p[k - 1]), b = std::log(p[k]), c = std::log(p[k + 1]);
        const double d = a - 2.0 * b + c;
        found.push_back(((double)k + (d < 0.0 ? 0.5 * (a - c) / d : 0.0)) * binHz);
    }
    return found;
}

std::vector<double> mergedPeaks(std::vector<double> a, const std::vector<double>& b, double tolerance)
{
    // The list a grows during the loop, so peaks of b are also held against those just added: with
    // a = {100}, b = {105, 107} and a tolerance of 4, 105 is added and 107 dropped.
    for (const double f : b)
        if (std::none_of(a.begin(), a.end(), [&](double g) { return std::abs(f - g) <= tolerance; }))
            a.push_back(f);
    std::sort(a.begin(), a.end());
    return a;
}

std::vector<double> levelsAtDb(const std::vector<float>& x, double rate, std::size_t from, double seconds,
                               const std::vector<double>& hz)
{
    const auto n = spanOf(x, rate, from, seconds);
    std::vector<double> window(n);
    for (std::size_t i = 0; i < n; ++i)
        window[i] = blackmanHarris(i, n);
    std::vector<double> levels;
    for (const double f : hz)
    {
        const double w = 2.0 * std::numbers::pi * f / rate;
        std::complex<double> sum = 0.0, turn = std::polar(1.0, -w), at = 1.0;
        for (std::size_t i = 0; i < n; ++i, at *= turn)
            sum += window[i] * (double)x[from + i] * at;
        // One level per entry of hz, in its order, so that lists from different renders can be
        // compared by index.
        levels.push_back(std::abs(sum));
    }
    return relativeDb(levels, false);
}

std::vector<double> bandLevelsDb(const std::vector<float>& x, double rate, std::size_t from, double seconds,
                                 double lowHz, double highHz)
{
    const auto n = spanOf(x, rate, from, seconds);
    // The span is padded with zeros to the next power of two: 17833 samples, 0.37 s at 48 kHz,
    // become 32768. The bin width below follows from the padded size.
    std::size_t size = 1;
    while (size < n)
        size *= 2;
    std::vector<std::complex<double>> a(size);
    for (std::size_t i = 0; i < n; ++i)
        a[i] = blackmanHarris(i, n) * (double)x[from + i];
    fourierTransform(a);
    const double binHz = rate / (double)size;
    std::vector<double> bands;
    for (double centre = lowHz; centre <= highHz; centre *= std::cbrt(2.0))
    {
        const double edge = std::pow(2.0, 1.0 / 6.0);
        double power = 0.0;
        // The lower edge is inclusive and the upper exclusive: the band at 250 Hz covers 222.7 to
        // 280.6 Hz. A band wholly above half the rate stays at 0.
        for (auto k = (std::size_t)std::ceil(centre / edge / binHz);
             k < size / 2 && k * binHz < centre * edge; ++k)
            power += std::norm(a[k]);
        bands.push_back(power);
    }
    return relativeDb(bands, true);
}

double largestDifferenceDb(const std::vector<double>& a, const std::vector<double>& b, double floorDb)
{
    double largest = 0.0;
    // Entries are paired by index and the longer list's tail is ignored. With a floor of -60, -58
    // against -65 counts as 7 dB and -70 against -90 not at all.
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] > floorDb || b[i] > floorDb)
            largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}
} // namespace zimla_measure
