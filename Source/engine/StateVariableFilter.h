// A two-pole state-variable filter in zero-delay-feedback (trapezoidal) form: stable at any
// cutoff below the Nyquist frequency, and with the analog prototype's response at its cutoff
// whatever the rate, since the cutoff is pre-warped. The clean output stage's voice filters and
// the high-frequency product's cascade are built from it.
#pragma once

#include <cmath>
#include <numbers>

/** Cutoff coefficient g of a section for an angular frequency `omega` (rad/s) at `rate` (Hz). */
inline double svfCutoff(double omega, double rate)
{
    return std::tan(0.5 * omega / rate);
}

/** The filter's two integrator states; zero is silence. */
struct StateVariableFilter
{
    double ic1 = 0.0, ic2 = 0.0;

    struct Outputs
    {
        double lowPass, bandPass, highPass;
    };

    /** One sample through the section with cutoff coefficient g and damping k (1 / Q: sqrt 2
        is Butterworth, 0 rings for ever). */
    Outputs tick(double x, double g, double k)
    {
        const double a1 = 1.0 / (1.0 + g * (g + k));
        const double v1 = a1 * (ic1 + g * (x - ic2));
        const double v2 = ic2 + g * v1;
        ic1 = 2.0 * v1 - ic1;
        ic2 = 2.0 * v2 - ic2;
        return {v2, v1, x - k * v1 - v2};
    }

    /** Low-pass output only; what the cascades use. */
    double lowPass(double x, double g, double k)
    {
        const double a1 = 1.0 / (1.0 + g * (g + k));
        const double v1 = a1 * (ic1 + g * (x - ic2));
        const double v2 = ic2 + g * v1;
        ic1 = 2.0 * v1 - ic1;
        ic2 = 2.0 * v2 - ic2;
        return v2;
    }

    /** The voice filter's resonance cap: below a damping of sqrt(0.0008) (Q near 35) a section
        may ring up from nothing, but once it swings beyond about 0.1 it is held there. */
    double limitedDamping(double k) const
    {
        constexpr double lowest = 0.0282842712474619; // sqrt(0.0008)
        if (k < lowest && ic1 * ic1 + ic2 * ic2 > 0.01)
            return lowest;
        return k;
    }
};
