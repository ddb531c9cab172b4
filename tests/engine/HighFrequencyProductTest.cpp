// The high-frequency product's cascade: both forms pass the audio band and keep a sum
// frequency above the band from folding back, at the rates each form runs at.
#include "engine/HighFrequencyProduct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace
{
/** Peak of the product of a sine at `hz` with a constant 1, after the cascade has settled. */
double steadyPeak(bool clean, double rate, double hz)
{
    const int n = (int)rate / 5; // 0.2 s
    std::vector<double> a((size_t)n), one((size_t)n, 1.0), out((size_t)n);
    for (int i = 0; i < n; ++i)
        a[(size_t)i] = std::sin(2.0 * std::numbers::pi * hz * i / rate);
    double state[6][2][3] = {};
    int ring = 0;
    if (clean)
        HighFrequencyProduct::clean(state, a.data(), one.data(), out.data(), 0, n, rate);
    else
        HighFrequencyProduct::classic(state, ring, a.data(), one.data(), out.data(), 0, n, (float)rate);
    double peak = 0.0;
    for (int i = n / 2; i < n; ++i)
        peak = std::max(peak, std::abs(out[(size_t)i]));
    return peak;
}
} // namespace

TEST(HighFrequencyProduct, PassesTheAudioBandAndStopsWhatWouldFold)
{
    struct Case
    {
        bool clean;
        double rate, hz, lowest, highest;
    } cases[] = {
        {false, 44100.0, 1000.0, 0.95, 1.05}, // classic at a host rate
        {true, 88200.0, 1000.0, 0.99, 1.01},  // clean at the usual internal rate
        {true, 176400.0, 1000.0, 0.99, 1.01}, // clean at the raised rate
        {true, 88200.0, 40000.0, 0.0, 0.03},  // near the Nyquist frequency: at least 30 dB down
        {true, 176400.0, 60000.0, 0.0, 0.01}, // well above the corner: 40 dB down
    };
    for (const auto& c : cases)
    {
        const double peak = steadyPeak(c.clean, c.rate, c.hz);
        EXPECT_GE(peak, c.lowest) << c.clean << " " << c.rate << " " << c.hz;
        EXPECT_LE(peak, c.highest) << c.clean << " " << c.rate << " " << c.hz;
    }
}
