// The clean output stage: half-band design, decimation, interpolation, DC blocker, limiter.
#include "engine/CleanOutputStage.h"

#include "common/VectorClones.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
/** Zeroth-order modified Bessel function of the first kind, by its series. */
double besselI0(double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 50; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

constexpr double kaiserBeta = 10.0; // about 100 dB of side-lobe rejection

/** The Kaiser window at `ratio` of its half-length from the centre. */
double kaiserWindow(double ratio)
{
    return besselI0(kaiserBeta * std::sqrt(1.0 - ratio * ratio)) / besselI0(kaiserBeta);
}
// The limiter bends from the knee towards a ceiling below full scale: the decimator's ringing
// lifts a fully limited (nearly square) signal by up to about 9 %, which must stay below 1.
constexpr double knee = 0.7, ceiling = 0.9;
} // namespace

void designHalfBand(double* taps, int reach)
{
    const double pi = std::numbers::pi;
    double sum = 0.5;
    for (int j = 0; j < reach / 2; ++j)
    {
        const int offset = 2 * j + 1;
        const double window = kaiserWindow((double)offset / (double)reach);
        taps[j] = std::sin(0.5 * pi * offset) / (pi * offset) * window;
        sum += 2.0 * taps[j];
    }
    // Unity gain at DC exactly; the centre tap stays 1/2 so that the filter stays half-band.
    const double correction = 0.5 / (sum - 0.5);
    for (int j = 0; j < reach / 2; ++j)
        taps[j] *= correction;
}

double halfBandGain(const double* taps, int reach, double frequency)
{
    double g = 0.5;
    for (int j = 0; j < reach / 2; ++j)
        g += 2.0 * taps[j] * std::cos(2.0 * std::numbers::pi * frequency * (2 * j + 1));
    return std::abs(g);
}

SharpLowPassFilter::SharpLowPassFilter()
{
    // Cut halfway between the edge of the pass band and a quarter of the rate.
    const double cut = 0.5 * (20000.0 / 88200.0 + 0.25), pi = std::numbers::pi;
    double sum = 0.0;
    for (int k = 0; k <= reach; ++k)
    {
        const double window = kaiserWindow((double)k / (double)(reach + 1));
        const double sinc = k == 0 ? 2.0 * cut : std::sin(2.0 * pi * cut * k) / (pi * k);
        taps[(size_t)k] = sinc * window;
        sum += (k == 0 ? 1.0 : 2.0) * taps[(size_t)k];
    }
    for (auto& t : taps)
        t /= sum;
}

double SharpLowPassFilter::gainAt(double frequency) const
{
    double g = taps[0];
    for (int k = 1; k <= reach; ++k)
        g += 2.0 * taps[(size_t)k] * std::cos(2.0 * std::numbers::pi * frequency * k);
    return std::abs(g);
}

// The decimator's tap loops run across a block of outputs, four or eight doubles at a time where the
// machine has AVX2 or AVX-512 (common/VectorClones.h).
ZIMLA_VECTOR_CLONES const double* PolyphaseDecimator::filterBlock(const double* in, int count)
{
    double* h = history.data();
    std::copy(in, in + count, h + 2 * reach);
    // reach is even, so output m's centre, input reach + 2m, is the even sample reach / 2 + m.
    const int phaseLength = reach + count / 2, outputs = count / 2, half = reach / 2;
    double* __restrict e = evens.data();
    double* __restrict o = odds.data();
    for (int i = 0; i < phaseLength; ++i)
    {
        e[i] = h[2 * i];
        o[i] = h[2 * i + 1];
    }
    double* __restrict y = sums.data();
    for (int m = 0; m < outputs; ++m)
        y[m] = centre * e[half + m];
    // Each output adds its taps' terms in the order of the taps, four taps to a pass over the
    // outputs so that a sum stays in a register between them: the same sums, the same roundings.
    auto addTaps = [y, outputs](const std::vector<double>& taps, const double* phase, int back, int ahead)
    {
        const int count = (int)taps.size();
        int j = 0;
        for (; j + 4 <= count; j += 4)
        {
            const double t0 = taps[(size_t)j], t1 = taps[(size_t)j + 1], t2 = taps[(size_t)j + 2],
                         t3 = taps[(size_t)j + 3];
            const double* __restrict b = phase + back - j;
            const double* __restrict a = phase + ahead + j;
            for (int m = 0; m < outputs; ++m)
                y[m] = (((y[m] + t0 * (b[m] + a[m])) + t1 * (b[m - 1] + a[m + 1])) +
                        t2 * (b[m - 2] + a[m + 2])) +
                       t3 * (b[m - 3] + a[m + 3]);
        }
        for (; j < count; ++j)
        {
            const double t = taps[(size_t)j];
            const double* __restrict b = phase + back - j;
            const double* __restrict a = phase + ahead + j;
            for (int m = 0; m < outputs; ++m)
                y[m] += t * (b[m] + a[m]);
        }
    };
    addTaps(evenTaps, e, half - 1, half + 1); // taps at +-2j for j >= 1
    addTaps(oddTaps, o, half - 1, half);      // taps at +-(2j + 1)
    std::copy(h + count, h + count + 2 * reach, h);
    return y;
}

void PolyphaseDecimator::run(const double* in, int count, double* out)
{
    const double* y = filterBlock(in, count);
    std::copy(y, y + count / 2, out);
}

void PolyphaseDecimator::run(const double* in, int count, float* out)
{
    const double* y = filterBlock(in, count);
    for (int m = 0; m < count / 2; ++m)
        out[m] = (float)std::clamp(y[m], -1.0, 1.0); // only a pathological mix rings past the ceiling
}

void CleanOutputStage::prepare(double internalRate, Conversion how, int maxInternalBlock)
{
    conversion = how;
    dcCoefficient = 1.0 - 2.0 * std::numbers::pi * 5.0 / internalRate;
    const bool quartering = conversion == Conversion::quarter;
    first.design(firstFilter, quartering ? maxInternalBlock : 0);
    last.design(lastFilter, quartering ? maxInternalBlock / 2 : maxInternalBlock);
    history.assign(
        conversion == Conversion::interpolate ? (size_t)(HalfBandFilter::reach + maxInternalBlock + 2) : 0,
        0.0);
    halfway.assign(quartering ? (size_t)(maxInternalBlock / 2 + 2) : 0, 0.0);
    upsampled.assign(conversion == Conversion::interpolate ? (size_t)(2 * maxInternalBlock + 2) : 0, 0.0);
    reset();
}

void CleanOutputStage::reset()
{
    dcIn = dcOut = 0.0;
    std::fill(history.begin(), history.end(), 0.0);
    first.reset();
    last.reset();
}

int CleanOutputStage::latencyHostSamples() const
{
    // A decimator's centre lies `reach` samples of its input rate back; the interpolator's lies
    // reach / 2 internal samples back, twice as many host samples.
    switch (conversion)
    {
        case Conversion::halve:
            return SharpLowPassFilter::reach / 2;
        case Conversion::quarter:
            return SharpLowPassFilter::reach / 2 + ShortHalfBandFilter::reach / 4;
        case Conversion::interpolate:
            return HalfBandFilter::reach;
        case Conversion::none:
            break;
    }
    return 0;
}

double CleanOutputStage::softLimit(double x)
{
    const double a = std::abs(x);
    if (a <= knee)
        return x;
    if (!(a < 1e300)) // infinite: the ceiling (NaN never gets here)
        return x > 0.0 ? ceiling : -ceiling;
    const double room = ceiling - knee;
    const double y = knee + room * std::tanh((a - knee) / room);
    return x < 0.0 ? -y : y;
}

uint64_t CleanOutputStage::shapeMix(double* mix, int count, double volume)
{
    uint64_t limited = 0;
    double in1 = dcIn, out1 = dcOut;
    for (int i = 0; i < count; ++i)
    {
        double x = mix[i];
        if (!std::isfinite(x))
            x = 0.0; // a NaN would stay in the blocker for ever
        out1 = x - in1 + dcCoefficient * out1;
        in1 = x;
        if (std::abs(out1) > 1.0)
            ++limited;
        mix[i] = softLimit(out1) * volume;
    }
    dcIn = in1;
    dcOut = out1;
    return limited;
}

void CleanOutputStage::decimate(const double* in, int count, float* out)
{
    if (conversion == Conversion::quarter)
    {
        first.run(in, count, halfway.data());
        last.run(halfway.data(), count / 2, out);
    }
    else
        last.run(in, count, out);
}

const double* CleanOutputStage::interpolate(const double* in, int count)
{
    constexpr int reach = HalfBandFilter::reach, half = reach / 2;
    double* h = history.data();
    std::copy(in, in + count, h + reach);
    const double* taps = filter.taps.data();
    for (int m = 0; m < count; ++m)
    {
        const double* c = h + reach + m - half; // input m, half a reach back
        upsampled[(size_t)(2 * m)] = c[0];
        double y = 0.0;
        for (int j = 0; j < HalfBandFilter::oddTaps; ++j)
            y += taps[j] * (c[j + 1] + c[-j]);
        upsampled[(size_t)(2 * m + 1)] = std::clamp(2.0 * y, -1.0, 1.0);
    }
    std::copy(h + count, h + count + reach, h);
    return upsampled.data();
}
