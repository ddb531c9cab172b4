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

    /** Low-pass output over `count` samples, two samples a step, with each sample's cutoff
        coefficient g[i] and gain a1[i] (or, with `steady`, g[0] and a1[0] throughout): the
        state two samples on follows from the state now through the product of the two steps'
        matrices, so the chain from state to state is one step long for every two samples,
        and the sample between is computed beside it. The same filter as lowPass sample by
        sample, to rounding. No resonance cap: for dampings where it cannot apply. `out` may
        be `g`: each sample's coefficients are read before its output is written. */
    template <bool Steady>
    void lowPassInPairs(const double* __restrict x, double* out, int count, const double* g, const double* a1)
    {
        // One step: ic' = A ic + B x, with A = [[p, -b], [q, s]] and B = [b, gb].
        struct Step
        {
            double b, gb, p, q, s;
            Step(double g, double a1)
                : b(2.0 * a1 * g), gb(g * b), p(2.0 * a1 - 1.0), q(g * (2.0 * a1)), s(1.0 - gb)
            {
            }
        };
        const Step fixed(g[0], a1[0]);
        double c1 = ic1, c2 = ic2;
        int i = 0;
        for (; i + 1 < count; i += 2)
        {
            const Step e = Steady ? fixed : Step(g[i], a1[i]);
            const Step f = Steady ? fixed : Step(g[i + 1], a1[i + 1]);
            const double x0 = x[i], x1 = x[i + 1];
            // The sample between, and the state two on through F E: F E ic + F B_e x0 + B_f x1.
            const double m2 = (e.q * c1 + e.gb * x0) + e.s * c2;
            const double fe11 = f.p * e.p - f.b * e.q, fe12 = -(f.p * e.b + f.b * e.s);
            const double fe21 = f.q * e.p + f.s * e.q, fe22 = f.s * e.s - f.q * e.b;
            const double in1 = (f.p * e.b - f.b * e.gb) * x0 + f.b * x1;
            const double in2 = (f.q * e.b + f.s * e.gb) * x0 + f.gb * x1;
            const double n1 = fe11 * c1 + fe12 * c2 + in1, n2 = fe21 * c1 + fe22 * c2 + in2;
            out[i] = 0.5 * c2 + 0.5 * m2;
            out[i + 1] = 0.5 * m2 + 0.5 * n2;
            c1 = n1;
            c2 = n2;
        }
        ic1 = c1;
        ic2 = c2;
        for (; i < count; ++i)
            out[i] = lowPass(x[i], Steady ? g[0] : g[i], Steady ? a1[0] : a1[i]);
    }

    /** Whether limitDamping can change damping k: only below its floor. */
    static bool dampingMayBeCapped(double k) { return k < 0.0282842712474619; }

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
