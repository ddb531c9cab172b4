// The sine twins' step along the interpolated path of their operand.
#include "formula/TriangleSine.h"

#include "common/VectorClones.h"

#include <array>
#include <cmath>

namespace
{
constexpr int pointCount = TriangleSine::historyLength;
/** Where the history's points sit, in samples from the start of the step. */
constexpr int offsets[pointCount] = {-2, -1, 0, 1, 2, 3};

/** Lagrange weights of the six points at t. */
constexpr std::array<double, pointCount> weightsAt(double t)
{
    std::array<double, pointCount> w{};
    for (int k = 0; k < pointCount; ++k)
    {
        double v = 1.0;
        for (int j = 0; j < pointCount; ++j)
            if (j != k)
                v *= (t - offsets[j]) / (double)(offsets[k] - offsets[j]);
        w[(size_t)k] = v;
    }
    return w;
}

/** The weights of the inner points of every cut: for m pieces, the points j / m, j = 1 .. m - 1,
    from entry firstOfCut(m). Computed once, when the program loads. */
constexpr int firstOfCut(int m)
{
    return (m - 1) * (m - 2) / 2; // 1 + 2 + ... + (m - 2)
}
constexpr int weightRows = firstOfCut(TriangleSine::mostPieces + 1);
using WeightTable = std::array<std::array<double, pointCount>, weightRows>;
constexpr WeightTable makeWeights()
{
    WeightTable table{};
    for (int m = 2; m <= TriangleSine::mostPieces; ++m)
        for (int j = 1; j < m; ++j)
            table[(size_t)(firstOfCut(m) + j - 1)] = weightsAt((double)j / m);
    return table;
}
constexpr WeightTable weights = makeWeights();

double interpolateWith(const std::array<double, pointCount>& w, const double (&h)[pointCount])
{
    double x = 0.0;
    for (int k = 0; k < pointCount; ++k)
        x += w[(size_t)k] * h[k];
    return x;
}

/** The weights at the middle of the step, and of the slope there, in samples. */
constexpr std::array<double, pointCount> slopeWeightsAt(double t)
{
    std::array<double, pointCount> w = weightsAt(t);
    for (int k = 0; k < pointCount; ++k)
    {
        double sum = 0.0;
        for (int j = 0; j < pointCount; ++j)
            if (j != k)
                sum += 1.0 / (t - offsets[j]);
        w[(size_t)k] *= sum;
    }
    return w;
}

/** The path's stray from the straight line, near the middle of the step, as (1/4 - u^2)(alpha +
    beta u) with u = t - 1/2: alpha and beta from the history, the line's share taken out. */
constexpr std::array<double, pointCount> strayWeights(bool slope)
{
    std::array<double, pointCount> w = slope ? slopeWeightsAt(0.5) : weightsAt(0.5);
    if (slope)
        w[2] += 1.0, w[3] -= 1.0;
    else
        w[2] -= 0.5, w[3] -= 0.5;
    for (auto& v : w)
        v *= 4.0;
    return w;
}
constexpr std::array<double, pointCount> alphaWeights = strayWeights(false), betaWeights = strayWeights(true);

/** The moments that weigh the stray against the line's sine: over u in [-1/2, 1/2], of
    (1/4 - u^2) against cos(w u) (g0), u sin(w u) (g1) and u^2 cos(w u) (g2), as series in w^2
    for |w| up to pi, to 1e-11, far below the stray they weigh. */
constexpr int seriesLength = 8;
constexpr double strayMoment(int k) // of (1/4 - u^2) u^k, k even
{
    double half = 1.0;
    for (int i = 0; i <= k; ++i)
        half *= 0.5;
    return 2.0 * (0.25 * half / (k + 1) - 0.25 * half / (k + 3));
}
constexpr double squaredStrayMoment(int k) // of (1/4 - u^2)^2 u^k, k even
{
    double half = 1.0;
    for (int i = 0; i <= k; ++i)
        half *= 0.5;
    return half / 8.0 * (1.0 / (k + 1) - 2.0 / (k + 3) + 1.0 / (k + 5));
}
struct StraySeries
{
    double g0[seriesLength], g1[seriesLength], g2[seriesLength];
    double s0[seriesLength], s1[seriesLength], s2[seriesLength], s3[seriesLength];
};
constexpr StraySeries makeSeries()
{
    StraySeries s{};
    double factorial = 1.0; // (2n)!
    for (int n = 0; n < seriesLength; ++n)
    {
        if (n > 0)
            factorial *= (2.0 * n - 1.0) * (2.0 * n);
        const double sign = n % 2 == 0 ? 1.0 : -1.0;
        s.g0[n] = sign * strayMoment(2 * n) / factorial;
        s.g1[n] = sign * strayMoment(2 * n + 2) / (factorial * (2.0 * n + 1.0));
        s.g2[n] = sign * strayMoment(2 * n + 2) / factorial;
        s.s0[n] = sign * squaredStrayMoment(2 * n) / factorial;
        s.s1[n] = sign * squaredStrayMoment(2 * n + 2) / (factorial * (2.0 * n + 1.0));
        s.s2[n] = sign * squaredStrayMoment(2 * n + 2) / factorial;
        s.s3[n] = sign * squaredStrayMoment(2 * n + 4) / (factorial * (2.0 * n + 1.0));
    }
    return s;
}
constexpr StraySeries series = makeSeries();
} // namespace

int piecesForBend(const double (&h)[TriangleSine::historyLength])
{
    const double bend = std::max(std::abs(h[1] - 2.0 * h[2] + h[3]), std::abs(h[2] - 2.0 * h[3] + h[4]));
    if (bend < TriangleSine::straightBend)
        return 1;
    // The path strays from a straight piece by about its bend over 8 m^2; NaN takes the most.
    constexpr double most = TriangleSine::mostPieces;
    if (!(bend < most * most * TriangleSine::straightBend))
        return TriangleSine::mostPieces;
    return (int)std::ceil(std::sqrt(bend / TriangleSine::straightBend));
}

double interpolatedPath(const double (&h)[TriangleSine::historyLength], double t)
{
    return interpolateWith(weightsAt(t), h);
}

StepIntegrals curvedStep(const double (&history)[TriangleSine::historyLength], int m, double sa, double ca,
                         double sb, double cb)
{
    if (m <= 1)
        return straightStep(history[2], sa, ca, history[3], sb, cb);
    // Piece j of m covers s in [(j - 1) / m, j / m]: its ramp there is (j - 1 + its own ramp) / m,
    // and each piece weighs 1 / m.
    double ramp = 0.0, mean = 0.0, a = history[2];
    const auto* w = &weights[(size_t)firstOfCut(m)];
    for (int j = 1; j <= m; ++j)
    {
        const bool inner = j < m;
        const double xj = inner ? interpolateWith(w[j - 1], history) : history[3];
        double sj = sb, cj = cb;
        if (inner)
            sineAndCosineOfTurns(xj, sj, cj);
        const StepIntegrals p = straightStep(a, sa, ca, xj, sj, cj);
        mean += p.mean;
        ramp += (j - 1) * p.mean + p.ramp;
        a = xj, sa = sj, ca = cj;
    }
    return {ramp / ((double)m * m), mean / m};
}

namespace
{
/** The second-order correction of a straight step (its integrals `step`) for the stray of the
    path through h0 .. h5 from it, given the sine and cosine at the line's middle: the one form
    that both the single step and the block pass take, so that they give the same samples. */
inline StepIntegrals correctionOf(double h0, double h1, double h2, double h3, double h4, double h5, double sm,
                                  double cm, StepIntegrals step)
{
    const double d = h3 - h2;
    const double alpha = 0.0 + alphaWeights[0] * h0 + alphaWeights[1] * h1 + alphaWeights[2] * h2 +
                         alphaWeights[3] * h3 + alphaWeights[4] * h4 + alphaWeights[5] * h5;
    const double beta = 0.0 + betaWeights[0] * h0 + betaWeights[1] * h1 + betaWeights[2] * h2 +
                        betaWeights[3] * h3 + betaWeights[4] * h4 + betaWeights[5] * h5;
    const double w = 6.283185307179586 * d, z = w * w;
    double g0 = 0.0, g1 = 0.0, g2 = 0.0, s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    for (int n = seriesLength - 1; n >= 0; --n)
    {
        g0 = g0 * z + series.g0[n], g1 = g1 * z + series.g1[n], g2 = g2 * z + series.g2[n];
        s0 = s0 * z + series.s0[n], s1 = s1 * z + series.s1[n], s2 = s2 * z + series.s2[n];
        s3 = s3 * z + series.s3[n];
    }
    g1 *= w, s1 *= w, s3 *= w;
    // sin(2 pi (line + stray)) less sin(2 pi line) is 2 pi stray cos(2 pi line) less
    // 2 pi^2 stray^2 sin(2 pi line), to second order.
    constexpr double twoPi = 6.283185307179586, twoPiSquared = 19.739208802178716;
    const double first = twoPi * (alpha * g0 * cm - beta * g1 * sm);
    const double aa = alpha * alpha, ab = 2.0 * alpha * beta, bb = beta * beta;
    const double second = -twoPiSquared * (sm * (aa * s0 + bb * s2) + cm * ab * s1);
    step.mean += first + second;
    step.ramp += 0.5 * (first + second) + twoPi * (beta * g2 * cm - alpha * g1 * sm) -
                 twoPiSquared * (sm * ab * s2 + cm * (aa * s1 + bb * s3));
    return step;
}
} // namespace

StepIntegrals correctedStep(const double (&h)[TriangleSine::historyLength], double sa, double ca, double sb,
                            double cb)
{
    const StepIntegrals step = straightStep(h[2], sa, ca, h[3], sb, cb);
    double sm, cm; // at the middle of the straight line
    sineAndCosineOfTurns(h[2] + 0.5 * (h[3] - h[2]), sm, cm);
    return correctionOf(h[0], h[1], h[2], h[3], h[4], h[5], sm, cm, step);
}

ZIMLA_VECTOR_CLONES void correctSteps(CorrectedSteps& steps, int count)
{
    for (int k = 0; k < count; ++k)
    {
        const auto& h = steps.h;
        double sm, cm;
        sineAndCosineNearby(h[2][k] + 0.5 * (h[3][k] - h[2][k]), sm, cm);
        const StepIntegrals step = correctionOf(h[0][k], h[1][k], h[2][k], h[3][k], h[4][k], h[5][k], sm, cm,
                                                {steps.ramp[k], steps.mean[k]});
        steps.mean[k] = step.mean;
        steps.ramp[k] = step.ramp;
    }
}

void TriangleSine::load(const double* memory)
{
    h0 = memory[0], h1 = memory[1], h2 = memory[2], h3 = memory[3], h4 = memory[4], h5 = memory[5];
    sine = memory[historyLength];
    cosineLessOne = memory[historyLength + 1];
    ramp = memory[historyLength + 2];
}

void TriangleSine::store(double* memory) const
{
    memory[0] = h0, memory[1] = h1, memory[2] = h2, memory[3] = h3, memory[4] = h4, memory[5] = h5;
    memory[historyLength] = sine;
    memory[historyLength + 1] = cosineLessOne;
    memory[historyLength + 2] = ramp;
}
