// The sine twins' step along the interpolated path of their operand.
#include "formula/TriangleSine.h"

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
