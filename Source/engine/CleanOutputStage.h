// The clean quality mode's output stage: a DC blocker and a soft limiter on the mix, then a
// half-band FIR between the internal rate and the host rate (a decimator when the engine runs
// at twice the host rate, an interpolator when it runs at half of it). Allocation happens in
// prepare only; everything else runs on the audio thread.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

/** The half-band low-pass both converters use: a Kaiser-windowed sinc cut at a quarter of the
    higher rate, flat within 0.001 dB up to 0.2268 of that rate (20 kHz at 88.2 kHz) and at
    least 90 dB down from 0.2732 of it (24.1 kHz). Every other tap is zero except the centre's,
    which is 1/2. */
struct HalfBandFilter
{
    /** Taps reach `reach` samples of the higher rate either side of the centre. */
    static constexpr int reach = 72;
    static constexpr int oddTaps = reach / 2; // taps at offsets 1, 3, ..., reach - 1
    std::array<double, oddTaps> taps{};       // taps[j] at offsets +-(2j + 1)

    HalfBandFilter();
    /** The filter's gain at `frequency`, a fraction of the higher rate (for tests and tools). */
    double gainAt(double frequency) const;
};

class CleanOutputStage
{
public:
    /** `halving`: the engine runs at twice the host rate (else at half of it, or at the same rate,
        where no conversion happens). Message thread, not while rendering. */
    void prepare(double internalRate, bool halving, bool doubling, int maxInternalBlock);
    /** Forgets the signal so far: DC blocker, converters' histories. Audio thread. */
    void reset();
    /** Host samples of delay the conversion adds. */
    int latencyHostSamples() const;

    /** DC blocker (about 5 Hz) and soft limiter over `count` mixed samples, in place, then the
        volume. Returns how many samples went into the limiter beyond +-1. */
    uint64_t shapeMix(double* mix, int count, double volume);

    /** `count` (even) internal samples into count / 2 host samples. */
    void decimate(const double* in, int count, float* out);
    /** `count` internal samples into 2 * count samples at the host rate, kept until the next
        call; returns them. */
    const double* interpolate(const double* in, int count);

    /** The limiter's curve: unity up to the knee, then bending smoothly towards +-0.9. */
    static double softLimit(double x);

private:
    HalfBandFilter filter;
    bool halving = false, doubling = false;
    double dcCoefficient = 0.9996, dcIn = 0.0, dcOut = 0.0;
    std::vector<double> history; // last 2 * reach (decimator) or reach (interpolator) inputs, then the block
    std::vector<double> upsampled;
};
