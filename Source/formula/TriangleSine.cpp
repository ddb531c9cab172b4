// The sine twins' step along the interpolated path of their operand.
#include "formula/TriangleSine.h"

#include "formula/SineOfTurns.h"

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

/** The ramp integral (over s in [0, 1] of s sin(2 pi x(s))) and the plain mean along the
    straight line from a to b, from the sines and cosines at both ends. */
struct Piece
{
    double ramp, mean;
};
inline Piece straightPiece(double a, double sa, double ca, double b, double sb, double cb)
{
    const double d = b - a;
    if (std::abs(d) >= 2e-3)
    {
        const double w = 6.283185307179586 * d;
        return {-cb / w + (sb - sa) / (w * w), (ca - cb) / w};
    }
    // Simpson's rule and the sinc's series, where those differences would cancel.
    const double middle = sineOfTurns(b - 0.5 * d), pd = 3.141592653589793 * d;
    return {(2.0 * middle + sb) / 6.0, middle * (1.0 - pd * pd / 6.0)};
}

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

double TriangleSine::next(double x, bool wraps)
{
    double* h = history;
    for (int k = 0; k + 1 < historyLength; ++k)
        h[k] = h[k + 1];
    if (wraps)
    {
        const double step = x - h[historyLength - 2];
        h[historyLength - 1] = h[historyLength - 2] + (step - std::nearbyint(step));
        // Whole turns are nothing to a sine: the unwrapped history is kept near zero.
        if (std::abs(h[historyLength - 1]) > 64.0)
        {
            const double turns = std::nearbyint(h[historyLength - 1]);
            for (int k = 0; k < historyLength; ++k)
                h[k] -= turns;
        }
    }
    else
        h[historyLength - 1] = x;

    const int m = piecesForBend(history);
    double a = h[2], sa = sine, ca = cosineLessOne + 1.0;
    const double b = h[3], sb = sineOfTurns(b), cb = cosineOfTurns(b);
    double stepRamp, stepMean;
    if (m == 1)
    {
        const Piece p = straightPiece(a, sa, ca, b, sb, cb);
        stepRamp = p.ramp;
        stepMean = p.mean;
    }
    else
    {
        // Piece j of m covers s in [(j - 1) / m, j / m]: its ramp there is (j - 1 + its own
        // ramp) / m, and each piece weighs 1 / m.
        stepRamp = stepMean = 0.0;
        const auto* w = &weights[(size_t)firstOfCut(m)];
        for (int j = 1; j <= m; ++j)
        {
            const double xj = j < m ? interpolateWith(w[j - 1], history) : b;
            const double sj = j < m ? sineOfTurns(xj) : sb, cj = j < m ? cosineOfTurns(xj) : cb;
            const Piece p = straightPiece(a, sa, ca, xj, sj, cj);
            stepMean += p.mean;
            stepRamp += (j - 1) * p.mean + p.ramp;
            a = xj, sa = sj, ca = cj;
        }
        stepMean /= m;
        stepRamp /= (double)m * m;
    }
    const double y = ramp + stepMean - stepRamp;
    sine = sb;
    cosineLessOne = cb - 1.0;
    ramp = stepRamp;
    return y;
}

void TriangleSine::load(const double* memory)
{
    for (int k = 0; k < historyLength; ++k)
        history[k] = memory[k];
    sine = memory[historyLength];
    cosineLessOne = memory[historyLength + 1];
    ramp = memory[historyLength + 2];
}

void TriangleSine::store(double* memory) const
{
    for (int k = 0; k < historyLength; ++k)
        memory[k] = history[k];
    memory[historyLength] = sine;
    memory[historyLength + 1] = cosineLessOne;
    memory[historyLength + 2] = ramp;
}
