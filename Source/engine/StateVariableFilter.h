// A two-pole state-variable filter in zero-delay-feedback (trapezoidal) form: stable at any
// cutoff below the Nyquist frequency, and with the analog prototype's response at its cutoff
// whatever the rate, since the cutoff is pre-warped. The clean output stage's voice filters and
// the high-frequency product's cascade are built from it.
#pragma once

#include "formula/SineOfTurns.h"

#include <algorithm>
#include <cmath>
#include <numbers>

/** Cutoff coefficient g of a section whose cutoff is `ratio` times the rate: tan(pi ratio), as
    the quotient of two quarter-turn sine polynomials, without branches, so that a loop of them
    vectorises. A cutoff at or beyond the Nyquist frequency is held just below it, where a
    section still filters instead of turning unstable. */
inline double svfCutoffOfRatio(double ratio)
{
    using sine_of_turns_detail::quarterTurn;
    const double x = std::min(std::max(0.5 * ratio, 0.0), 0.245);
    return quarterTurn(x) / quarterTurn(0.25 - x);
}

/** Cutoff coefficient g of a section for an angular frequency `omega` (rad/s) at `rate` (Hz). */
inline double svfCutoff(double omega, double rate)
{
    return svfCutoffOfRatio(omega / (2.0 * std::numbers::pi * rate));
}

/** The filter's two integrator states; zero is silence. */
struct StateVariableFilter
{
    double ic1 = 0.0, ic2 = 0.0;

    struct Outputs
    {
        double lowPass, bandPass, highPass;
    };

    /** The section's input gain for cutoff coefficient g and damping k (1 / Q: sqrt 2 is
        Butterworth, 0 rings for ever). It holds the section's one division, so a loop whose
        coefficients move computes it ahead, away from the recursion. */
    static double gain(double g, double k) { return 1.0 / (1.0 + g * (g + k)); }

    /** One sample through the section with cutoff coefficient g, damping k and their gain. */
    Outputs tick(double x, double g, double k, double a1)
    {
        const double v1 = 0.5 * ic1, v2 = 0.5 * ic2;
        advance(x, g, a1);
        const double bandPass = v1 + 0.5 * ic1, lowPass = v2 + 0.5 * ic2;
        return {lowPass, bandPass, x - k * bandPass - lowPass};
    }

    /** Low-pass output only; what the cascades use. */
    double lowPass(double x, double g, double a1)
    {
        const double v2 = 0.5 * ic2;
        advance(x, g, a1);
        return v2 + 0.5 * ic2;
    }

    /** The voice filter's resonance cap: below a damping of sqrt(0.0008) (Q near 35) a section
        may ring up from nothing, but once it swings beyond about 0.1 it is held there. Raises
        k, and its gain a1 with it, when the cap applies. */
    void limitDamping(double g, double& k, double& a1) const
    {
        constexpr double lowest = 0.0282842712474619; // sqrt(0.0008)
        if (k < lowest && ic1 * ic1 + ic2 * ic2 > 0.01)
        {
            k = lowest;
            a1 = gain(g, k);
        }
    }

private:
    /** The trapezoidal step, v1 = a1 (ic1 + g (x - ic2)), v2 = ic2 + g v1, ic1' = 2 v1 - ic1,
        ic2' = 2 v2 - ic2, multiplied out: each new state is then two products and two sums
        away from the old ones, where the nested form chains six operations, and the samples
        of a voice follow each other that much faster. The outputs are the means of the old and
        new states: v1 = (ic1 + ic1') / 2, v2 = (ic2 + ic2') / 2. */
    void advance(double x, double g, double a1)
    {
        const double b = 2.0 * a1 * g, gb = g * b;
        const double next1 = b * (x - ic2) + (2.0 * a1 - 1.0) * ic1;
        const double next2 = (g * (2.0 * a1) * ic1 + gb * x) + (1.0 - gb) * ic2;
        ic1 = next1;
        ic2 = next2;
    }
};
