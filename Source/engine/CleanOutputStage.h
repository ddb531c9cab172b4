// The clean quality mode's output stage: a DC blocker and a soft limiter on the mix, then
// FIRs between the internal rate and the host rate (a half-band decimator when the engine runs
// at twice the host rate, a short half-band and a sharp low-pass decimator in a row when it
// runs at four times it, a half-band interpolator when it runs at half of it). Allocation happens in prepare
// only; everything else runs on the audio thread.
#pragma once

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
};

/** The converter next to the host rate: flat within 0.001 dB up to 0.2268 of the higher rate
    (20 kHz at 88.2 kHz) and at least 90 dB down from 0.2732 of it (24.1 kHz). */
using HalfBandFilter = HalfBand<72>;

/** The first of two decimators, from four times the host rate to twice it. Its wide transition
    band only has to keep clean what the second one passes: flat within 0.0001 dB up to 0.1134
    of its rate (20 kHz at 176.4 kHz), at least 99 dB down from 0.3634 of it (64.1 kHz, which
    would fold to 24.1 kHz); what lies between folds above 24.1 kHz, where the second one
    rejects it. */
using ShortHalfBandFilter = HalfBand<20>;

/** The last of two decimators, from twice the host rate to it, for sounds whose engine runs at
    four times the host rate: they bend audio-rate signals and fill the band up to the internal
    Nyquist, so that what lies just above the host Nyquist is as strong as what lies below. A
    half-band filter is only 6 dB down at a quarter of its rate, and folds 22.05..24.1 kHz back
    onto 20..22.05 kHz; this Kaiser-windowed low-pass (beta 10) is flat within 0.001 dB up to
    0.2268 of its rate (20 kHz at 88.2 kHz) and at least 100 dB down from a quarter of it. */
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
    Conversion conversion = Conversion::none;
    double dcCoefficient = 0.9996, dcIn = 0.0, dcOut = 0.0;
    std::vector<double> history; // last 2 * reach (decimator) or reach (interpolator) inputs, then the block
    std::vector<double> firstHistory; // the same for the first of two decimators
    std::vector<double> halfway;      // between the two decimators
    std::vector<double> upsampled;
};
