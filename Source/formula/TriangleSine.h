// The state of a sine twin from sample to sample: the triangle-weighted mean of the sine over
// the path its operand takes between samples. A straight line between samples serves a slowly
// bending operand; one that bends fast within a sample (a sine of a scaled, band-limited saw
// whose top harmonics lie near 30 kHz, a deep FM index) strays far from that line, and the
// mean along the line then differs from the true one by a function of where the samples fall,
// which folds. Such a step follows a six-point interpolation of the operand instead: a gentle
// bend as the straight line corrected for the path's stray from it, a sharp one (or a wrapping
// phase's) cut into as many straight pieces as its bend asks for.
#pragma once

#include "formula/SineOfTurns.h"

#include <algorithm>
#include <cmath>

struct StepIntegrals;

/** next() gives, three samples late, the sine averaged under a triangle two samples wide
    centred on the input three samples back: the ramp up along the step before it and the ramp
    down along the step after, each along the interpolated path of its operand. With `wraps`,
    the inputs are a phase that wraps by whole turns, and each step is taken the short way
    round. Zeroed, the state is that of inputs at 0. */
struct TriangleSine
{
    static constexpr int historyLength = 6;
    static constexpr int delay = 3;
    /** Above this second difference (in turns) a step leaves the straight line. */
    static constexpr double straightBend = 0.01;
    static constexpr int mostPieces = 8;
    /** Below this bend a step of at most half a turn takes the straight line corrected to second
        order for the interpolated path's stray from it, in one piece. A wrapping phase keeps the
        pieces: a sine of a sine's output near the top of the band bends it in ways the
        correction's quadratic stray misses (FM superboost's harmonic check at MIDI 108 from
        -60.2 to -59.7 dB). */
    static constexpr double correctedBend = 0.32;

    // The last inputs, oldest first (unwrapped for a phase), as scalars that a loop of steps
    // keeps in registers.
    double h0 = 0.0, h1 = 0.0, h2 = 0.0, h3 = 0.0, h4 = 0.0, h5 = 0.0;
    double sine = 0.0, cosineLessOne = 0.0; // at h2, where the next step starts
    double ramp = 0.0;                      // the ramp integral of the step that ended there

    /** One step, sample by sample: the form run() takes in passes, and is checked against. */
    inline double next(double x, bool wraps);
    /** A step that bends, along `path` (history[2] to history[3]): corrected in one piece where
        that holds (`correctable`: not a wrapping phase), else cut into pieces. */
    /** Whether a step that bends, from h[2] to h[3] of an operand that is not a wrapping phase,
        takes the corrected straight line rather than pieces. */
    static bool correctable(const double* h)
    {
        const double bend = std::max(std::abs(h[1] - 2.0 * h[2] + h[3]), std::abs(h[2] - 2.0 * h[3] + h[4]));
        return bend < correctedBend && std::abs(h[3] - h[2]) <= 0.5;
    }
    static inline StepIntegrals bentStep(const double (&path)[historyLength], bool correctable, double sa,
                                         double ca, double sb, double cb);
    /** next() over a block: out[i] from in[i] + offset, the same steps taken in passes over
        every sample and then over the few that bend, so that no branch per sample hangs on
        where the bends fall. */
    void run(const double* in, double offset, bool wraps, double* out, int count);

    /** The same state kept in a node's per-voice memory. */
    static constexpr int memoryLength = historyLength + 3;
    void load(const double* memory);
    void store(double* memory) const;
};

/** sin(2 pi x) and cos(2 pi x) together: one reduction to the nearest quarter turn, two short
    series on the eighth of a turn either side of it (to 1e-15, far below a 24-bit sample even
    where the twins' differences of antiderivatives magnify it), and a rotation back by the
    quarter turns. A sine twin needs both at every point of its path. */
inline void sineAndCosineNearby(double x, double& sine, double& cosine);
inline void sineAndCosineOfTurns(double x, double& sine, double& cosine)
{
    if (!(std::abs(x) < 0x1p48)) // NaN and the infinities too
    {
        sine = sineOfTurns(x);
        cosine = cosineOfTurns(x);
        return;
    }
    sineAndCosineNearby(x, sine, cosine);
}

/** The same for |x| < 2^48, with no branch, so that a loop over a block of them vectorises. */
inline void sineAndCosineNearby(double x, double& sine, double& cosine)
{
    constexpr double shifter = 0x1.8p52; // adding it rounds to an integer
    const double shifted = 4.0 * x + shifter, nearest = shifted - shifter;
    const double y = (4.0 * x - nearest) * 1.5707963267948966; // |y| <= pi / 4
    const double z = y * y;
    const double s =
        y * (1.0 + z * (-1.0 / 6 +
                        z * (1.0 / 120 +
                             z * (-1.0 / 5040 +
                                  z * (1.0 / 362880 + z * (-1.0 / 39916800 + z * (1.0 / 6227020800.0 -
                                                                                  z / 1307674368000.0)))))));
    const double c =
        1.0 +
        z * (-0.5 + z * (1.0 / 24 +
                         z * (-1.0 / 720 +
                              z * (1.0 / 40320 + z * (-1.0 / 3628800 +
                                                      z * (1.0 / 479001600 + z * (-1.0 / 87178291200.0 +
                                                                                  z / 20922789888000.0)))))));
    // The rotation by whole quarter turns as selects, not branches: a fast phase crosses a
    // quarter turn every few samples, where a branch would guess wrong. The count of quarter
    // turns modulo 4 is taken in doubles, -2 .. 2, as a vector of them can compare it.
    const double whole = (0.25 * nearest + shifter) - shifter, r = nearest - 4.0 * whole;
    const bool odd = std::abs(r) == 1.0, negate = std::abs(r) == 2.0 || r == -1.0;
    const double s1 = odd ? c : s, c1 = odd ? -s : c;
    sine = negate ? -s1 : s1;
    cosine = negate ? -c1 : c1;
}

/** The number of straight pieces a step from `history[2]` to `history[3]` takes. */
int piecesForBend(const double (&history)[TriangleSine::historyLength]);
/** Where the six-point interpolation through `history` (at -2 .. 3) passes at t in [0, 1]. */
double interpolatedPath(const double (&history)[TriangleSine::historyLength], double t);

/** The ramp integral (over s in [0, 1] of s sin(2 pi x(s))) and the plain mean of the sine along
    a step. */
struct StepIntegrals
{
    double ramp, mean;
};

/** Both along a straight step of d turns, |d| < 2e-3, from the sine and cosine where it starts:
    the means of cos and sin of 2 pi d s, plain and under the ramp, as series, where the
    differences of antiderivatives would cancel. */
inline StepIntegrals shortStep(double d, double sa, double ca)
{
    const double w = 6.283185307179586 * d, z = w * w;
    const double cosMean = 1.0 - z * (1.0 / 6 - z * (1.0 / 120 - z / 5040));
    const double sinMean = w * (0.5 - z * (1.0 / 24 - z * (1.0 / 720 - z / 40320)));
    const double cosRamp = 0.5 - z * (1.0 / 8 - z * (1.0 / 144 - z / 5760));
    const double sinRamp = w * (1.0 / 3 - z * (1.0 / 30 - z * (1.0 / 840 - z / 45360)));
    return {sa * cosRamp + ca * sinRamp, sa * cosMean + ca * sinMean};
}

/** Both along the straight line from a to b, from the sines and cosines at both ends. */
inline StepIntegrals straightStep(double a, double sa, double ca, double b, double sb, double cb)
{
    const double d = b - a;
    if (std::abs(d) >= 2e-3)
    {
        const double inverse = 1.0 / (6.283185307179586 * d);
        return {(-cb + (sb - sa) * inverse) * inverse, (ca - cb) * inverse};
    }
    return shortStep(d, sa, ca);
}

/** Both along the interpolated path through `history`, in `pieces` straight pieces, from the
    sine and cosine at the start (history[2]) and at the end (history[3]). */
StepIntegrals curvedStep(const double (&history)[TriangleSine::historyLength], int pieces, double sa,
                         double ca, double sb, double cb);
/** Both along the straight line from history[2] to history[3], corrected to second order for the
    interpolated path's stray from it, taken as (1/4 - u^2)(alpha + beta u) about the step's middle:
    for a step of at most half a turn (the moments' series hold to pi radians a sample). */
StepIntegrals correctedStep(const double (&history)[TriangleSine::historyLength], double sa, double ca,
                            double sb, double cb);

/** A block's gently bent steps, gathered for correctSteps: each one's history, and its straight
    integrals, which the pass corrects in place. */
struct CorrectedSteps
{
    static constexpr int most = 128;
    double h[TriangleSine::historyLength][most]; // h[i][k]: point i of step k's history
    double mean[most], ramp[most];
};
/** correctedStep for `count` gathered steps at once, in a loop that vectorises: the same samples.
    Every history must lie within 2^47 turns of zero. */
void correctSteps(CorrectedSteps& steps, int count);

double TriangleSine::next(double x, bool wraps)
{
    h0 = h1, h1 = h2, h2 = h3, h3 = h4, h4 = h5, h5 = x;
    if (wraps)
    {
        const double step = x - h4;
        constexpr double shifter = 0x1.8p52; // adding it rounds to an integer, as nearbyint does
        h5 = h4 + (step - ((step + shifter) - shifter));
        // Whole turns are nothing to a sine: the unwrapped history is kept near zero.
        if (std::abs(h5) > 64.0)
        {
            const double turns = std::nearbyint(h5);
            h0 -= turns, h1 -= turns, h2 -= turns, h3 -= turns, h4 -= turns, h5 -= turns;
        }
    }

    const double sa = sine, ca = cosineLessOne + 1.0;
    double sb, cb;
    sineAndCosineOfTurns(h3, sb, cb);
    const double bend = std::max(std::abs(h1 - 2.0 * h2 + h3), std::abs(h2 - 2.0 * h3 + h4));
    StepIntegrals step;
    if (bend < straightBend)
        step = straightStep(h2, sa, ca, h3, sb, cb);
    else
    {
        const double path[historyLength] = {h0, h1, h2, h3, h4, h5};
        step = bentStep(path, !wraps, sa, ca, sb, cb);
    }
    const double y = ramp + step.mean - step.ramp;
    sine = sb;
    cosineLessOne = cb - 1.0;
    ramp = step.ramp;
    return y;
}

StepIntegrals TriangleSine::bentStep(const double (&path)[historyLength], bool correctable, double sa,
                                     double ca, double sb, double cb)
{
    if (correctable && TriangleSine::correctable(path))
        return correctedStep(path, sa, ca, sb, cb);
    return curvedStep(path, piecesForBend(path), sa, ca, sb, cb);
}
