// The clean quality mode's output stage: a DC blocker and a soft limiter on the mix, then
// FIRs between the internal rate and the host rate (a sharp low-pass decimator when the engine
// runs at twice the host rate, a short half-band and the sharp low-pass in a row when it runs
// at four times it, a half-band interpolator when it runs at half of it). The decimators run
// in polyphase form and compute only the samples they keep. Allocation happens in prepare
// only; everything else runs on the audio thread.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

/** Designs a half-band low-pass cut at a quarter of the higher rate: a Kaiser-windowed sinc
    (beta 10) whose odd taps reach `reach` - 1 samples either side of the centre tap, which is
    1/2; every other even tap is zero. Writes the reach / 2 odd taps, scaled for unity gain. */
void designHalfBand(double* taps, int reach);
/** The gain of such a filter at `frequency`, a fraction of the higher rate. */
double halfBandGain(const double* taps, int reach, double frequency);

template <int Reach>
struct HalfBand
{
    static constexpr int reach = Reach;
    static constexpr int oddTaps = Reach / 2;   // taps at offsets 1, 3, ..., reach - 1
    std::array<double, (size_t)oddTaps> taps{}; // taps[j] at offsets +-(2j + 1)

    HalfBand() { designHalfBand(taps.data(), Reach); }
    /** The output centred on `c[0]`, which has `reach` samples either side. */
    double at(const double* c) const
    {
        double y = 0.5 * c[0];
        for (int j = 0; j < oddTaps; ++j)
            y += taps[(size_t)j] * (c[-(2 * j + 1)] + c[2 * j + 1]);
        return y;
    }
    /** The filter's gain at `frequency`, a fraction of the higher rate (for tests and tools). */
    double gainAt(double frequency) const { return halfBandGain(taps.data(), Reach, frequency); }
    /** The tap at offset +-k. */
    double tap(int k) const { return k == 0 ? 0.5 : k % 2 == 0 ? 0.0 : taps[(size_t)(k - 1) / 2]; }
};

/** The interpolator's filter, above 176 kHz: flat within 0.001 dB up to 0.2268 of the higher
    rate (20 kHz at 88.2 kHz) and at least 90 dB down from 0.2732 of it (24.1 kHz). */
using HalfBandFilter = HalfBand<72>;

/** The first of two decimators, from four times the host rate to twice it. Its wide transition
    band only has to keep clean what the second one passes: flat within 0.0001 dB up to 0.1134
    of its rate (20 kHz at 176.4 kHz), at least 99 dB down from 0.3634 of it (64.1 kHz, which
    would fold to 24.1 kHz); what lies between folds above 24.1 kHz, where the second one
    rejects it. */
using ShortHalfBandFilter = HalfBand<20>;

/** The decimator next to the host rate, from twice the host rate to it. A half-band filter is
    only 6 dB down at a quarter of its rate and folds 22.05..24.1 kHz back onto 20..22.05 kHz:
    the partials of a bright note there (the 11th of a saw at MIDI 96), and the sidebands of
    sounds that bend audio. This Kaiser-windowed low-pass (beta 10) is flat within 0.001 dB up
    to 0.2268 of its rate (20 kHz at 88.2 kHz) and at least 100 dB down from a quarter of it,
    so nothing folds. */
struct SharpLowPassFilter
{
    static constexpr int reach = 140;     // taps at offsets -reach..reach
    std::array<double, reach + 1> taps{}; // taps[k] at offsets +-k

    SharpLowPassFilter();
    /** The output centred on `c[0]`, which has `reach` samples either side. */
    double at(const double* c) const
    {
        double y = taps[0] * c[0];
        for (int k = 1; k <= reach; ++k)
            y += taps[(size_t)k] * (c[-k] + c[k]);
        return y;
    }
    double gainAt(double frequency) const;
    double tap(int k) const { return taps[(size_t)k]; }
};

/** A symmetric FIR decimating by two in polyphase form: the even and odd input samples apart,
    each phase's taps run over contiguous samples for all the outputs of a block at once, and
    only the outputs kept are computed. The same sums as the filter's `at` in another order, so
    the same samples up to rounding. */
class PolyphaseDecimator
{
public:
    /** Message thread: the filter's taps (its reach must be even) and room for blocks of up
        to `maxBlock` inputs. */
    template <class Filter>
    void design(const Filter& filter, int maxBlock)
    {
        static_assert(Filter::reach % 2 == 0);
        reach = Filter::reach;
        centre = filter.tap(0);
        evenTaps.clear();
        oddTaps.clear();
        bool anyEven = false;
        for (int k = 2; k <= reach; k += 2)
            anyEven = anyEven || filter.tap(k) != 0.0;
        for (int k = 2; anyEven && k <= reach; k += 2)
            evenTaps.push_back(filter.tap(k));
        for (int k = 1; k < reach; k += 2)
            oddTaps.push_back(filter.tap(k));
        history.assign((size_t)(2 * reach + maxBlock + 2), 0.0);
        evens.assign((size_t)(reach + maxBlock / 2 + 1), 0.0);
        odds.assign(evens.size(), 0.0);
        sums.assign((size_t)(maxBlock / 2 + 1), 0.0);
    }
    void reset() { std::fill(history.begin(), history.end(), 0.0); }
    int reachOf() const { return reach; }
    /** `count` inputs (even) into count / 2 outputs; output m is centred on input 2m, `reach`
        inputs back. Float outputs are clamped to +-1. */
    void run(const double* in, int count, double* out);
    void run(const double* in, int count, float* out);

private:
    const double* filterBlock(const double* in, int count);

    int reach = 0;
    double centre = 0.0;
    std::vector<double> evenTaps, oddTaps; // taps at +-2j (j >= 1) and at +-(2j + 1)
    std::vector<double> history;           // the last 2 * reach inputs, then the block
    std::vector<double> evens, odds, sums;
};

class CleanOutputStage
{
public:
    /** How the internal rate stands to the host rate. */
    enum class Conversion
    {
        none,
        halve,       // the engine runs at twice the host rate
        quarter,     // ... at four times it
        interpolate, // ... at half of it
    };

    /** Message thread, not while rendering. */
    void prepare(double internalRate, Conversion conversion, int maxInternalBlock);
    /** Forgets the signal so far: DC blocker, converters' histories. Audio thread. */
    void reset();
    /** Host samples of delay the conversion adds. */
    int latencyHostSamples() const;

    /** DC blocker (about 5 Hz) and soft limiter over `count` mixed samples, in place, then the
        volume. Returns how many samples went into the limiter beyond +-1. */
    uint64_t shapeMix(double* mix, int count, double volume);

    /** `count` internal samples (a multiple of 2, or of 4 when quartering) into the host
        samples they make. */
    void decimate(const double* in, int count, float* out);
    /** `count` internal samples into 2 * count samples at the host rate, kept until the next
        call; returns them. */
    const double* interpolate(const double* in, int count);

    /** The limiter's curve: unity up to the knee, then bending smoothly towards +-0.9. */
    static double softLimit(double x);

private:
    HalfBandFilter filter;
    ShortHalfBandFilter firstFilter;
    SharpLowPassFilter lastFilter;
    PolyphaseDecimator first, last; // the first of two decimators; the one next to the host rate
    Conversion conversion = Conversion::none;
    double dcCoefficient = 0.9996, dcIn = 0.0, dcOut = 0.0;
    std::vector<double> history; // the interpolator's last reach inputs, then the block
    std::vector<double> halfway; // between the two decimators
    std::vector<double> upsampled;
};
