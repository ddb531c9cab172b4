// The anti-aliased twins' means against the same means integrated numerically along the straight
// line between samples.
#include "formula/AntiAliasedNodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr int steps = 20000;

/** The mean of f along the line from a to b, weighted by w(s) on s in [0, 1]. */
double integrate(
    const std::function<double(double)>& f, double a, double b,
    const std::function<double(double)>& w = [](double) { return 1.0; })
{
    double sum = 0.0;
    for (int i = 0; i < steps; ++i)
    {
        const double s = (i + 0.5) / steps;
        sum += w(s) * f(a + (b - a) * s);
    }
    return sum / steps;
}

double sine(double x)
{
    return std::sin(twoPi * x);
}

/** The sine of a path of s at s. */
template <typename Path>
double sine_along(const Path& path, double s)
{
    return sine(path(s));
}
} // namespace

TEST(AntiAliasedNodes, MeansAgreeWithTheIntegralAlongTheStep)
{
    // Small steps (where a difference of antiderivatives would cancel), steps of whole turns,
    // steps across the corners of min, max, trunc and sign, steps across many whole numbers.
    const double steps2[][3] = {{0.1, 0.3, 0.2},   {0.1, 0.1001, 0.1002}, {0.3, 2.1, 4.5},
                                {-1.2, 0.7, 0.69}, {0.25, 0.25, 0.25},    {5.0, 5.0015, 5.004},
                                {-0.4, -2.9, 3.3}, {2.5, -21.7, 19.9}};
    for (const auto& c : steps2)
    {
        SCOPED_TRACE(::testing::Message() << c[0] << " " << c[1] << " " << c[2]);
        EXPECT_NEAR(meanSineOfTurns(c[0], c[1]), integrate(sine, c[0], c[1]), 1e-6);
        const double triangle = integrate(sine, c[0], c[1], [](double s) { return s; }) +
                                integrate(sine, c[1], c[2], [](double s) { return 1.0 - s; });
        EXPECT_NEAR(meanSineOfTurnsAcross(c[0], c[1], c[2]), triangle, 1e-6);
        auto trunc = [](double x) { return std::trunc(x); };
        EXPECT_NEAR(meanTruncation(c[0], c[1]), integrate(trunc, c[0], c[1]), 1e-4);
        auto step = [](double x) { return x > 0.0 ? 1.0 : 0.0; };
        EXPECT_NEAR(meanStep(c[0], c[1]), integrate(step, c[0], c[1]), 1e-4);
        // int and sign under the triangle, as their twins play them.
        auto underTriangle = [&c](const std::function<double(double)>& f)
        {
            return integrate(f, c[0], c[1], [](double s) { return s; }) +
                   integrate(f, c[1], c[2], [](double s) { return 1.0 - s; });
        };
        EXPECT_NEAR(meanTruncationAcross(c[0], c[1], c[2]), underTriangle(trunc), 1e-3);
        EXPECT_NEAR(meanStepAcross(c[0], c[1], c[2]), underTriangle(step), 1e-4);
        // min and max of a moving signal and a moving bound, both straight between samples.
        const double bound0 = 0.2 * c[2], bound1 = -0.3 * c[2];
        double lowest = 0.0, highest = 0.0;
        for (int i = 0; i < steps; ++i)
        {
            const double s = (i + 0.5) / steps;
            const double x = c[0] + (c[1] - c[0]) * s, b = bound0 + (bound1 - bound0) * s;
            lowest += std::min(x, b) / steps;
            highest += std::max(x, b) / steps;
        }
        EXPECT_NEAR(meanMinimum(c[0], bound0, c[1], bound1), lowest, 1e-4);
        EXPECT_NEAR(meanMaximum(c[0], bound0, c[1], bound1), highest, 1e-4);
    }
}

TEST(AntiAliasedNodes, TheSineTwinsStepGivesTheTriangleMeansThreeSamplesLate)
{
    // Inputs that bend slowly take straight steps: the triangle means of three samples back,
    // from a zeroed state (inputs at 0 before the first), across whole turns and, for a phase,
    // across a wrap from 0.98 to 0.01, which is a step forward.
    for (const bool wraps : {false, true})
    {
        std::vector<double> x;
        for (int n = 0; n < 16; ++n)
            x.push_back(wraps ? std::fmod(0.9 + 0.013 * n, 1.0) : 2.0 + 0.003 * n + 0.0001 * n * n);
        TriangleSine sine;
        for (size_t n = 0; n < x.size(); ++n)
        {
            const double y = sine.next(x[n], wraps);
            if (n < 10)
                continue; // the steps still bend from the zeros of the start
            const double a = x[n - 4], b = x[n - 3], c = x[n - 2];
            const double expected = wraps ? meanSineOfPhaseAcross(a, b, c) : meanSineOfTurnsAcross(a, b, c);
            EXPECT_NEAR(y, expected, 1e-11) << n << (wraps ? " wrapping" : "");
        }
    }
}

TEST(AntiAliasedNodes, ASineTwinFollowsAnOperandThatBendsWithinASample)
{
    // Half a turn of swing at 0.17 cycles a sample, as a sine of a scaled saw whose top
    // harmonics lie near 30 kHz sees it at 176.4 kHz: the straight line between samples strays
    // by hundredths of a turn, the interpolated path does not.
    auto operand = [](double t) { return 0.5 * std::sin(twoPi * 0.17 * t); };
    TriangleSine sine;
    double worstAlongPath = 0.0, worstStraight = 0.0;
    double window[TriangleSine::historyLength] = {};
    double previousRamp = 0.0;
    for (int n = 0; n < 40; ++n)
    {
        const double y = sine.next(operand(n), false);
        for (int k = 0; k < TriangleSine::historyLength; ++k)
            window[k] = operand(n - TriangleSine::historyLength + 1 + k);
        const double w[TriangleSine::historyLength] = {window[0], window[1], window[2],
                                                       window[3], window[4], window[5]};
        auto path = [&w](double s) { return interpolatedPath(w, s); };
        const double ramp =
            integrate([&](double s) { return sine_along(path, s); }, 0.0, 1.0, [](double s) { return s; });
        const double mean = integrate([&](double s) { return sine_along(path, s); }, 0.0, 1.0);
        if (n >= 8)
        {
            worstAlongPath = std::max(worstAlongPath, std::abs(y - (previousRamp + mean - ramp)));
            worstStraight =
                std::max(worstStraight,
                         std::abs(y - meanSineOfTurnsAcross(operand(n - 4), operand(n - 3), operand(n - 2))));
        }
        previousRamp = ramp;
    }
    // What is left is the straight pieces' own stray, about the bend over 8 m^2 turns.
    EXPECT_LT(worstAlongPath, 6e-3);
    EXPECT_GT(worstStraight, 20.0 * worstAlongPath);
    // The bend decides the pieces: one for a straight run, more as it bends, the most for NaN.
    const double straight[6] = {0, 1, 2, 3, 4, 5}, bent[6] = {0, 0, 0.2, 0, 0, 0};
    const double broken[6] = {0, 0, std::nan(""), 0, 0, 0};
    EXPECT_EQ(piecesForBend(straight), 1);
    EXPECT_EQ(piecesForBend(bent), 7); // a bend of 0.4 turns: sqrt(40) pieces, rounded up
    EXPECT_EQ(piecesForBend(broken), TriangleSine::mostPieces);
}

TEST(AntiAliasedNodes, TheSineTwinsSineAndCosineAgreeWithTheLibrary)
{
    // Across quarter turns, negative turns, far from zero, and where the fast reduction ends.
    const double xs[] = {0.0,  0.1,  0.125,  0.1251,    0.25,          0.37,  0.5,
                         0.75, -0.3, -2.875, 1234.5678, -0x1p40 + 0.3, 0x1p49};
    for (const double x : xs)
    {
        double s = 0.0, c = 0.0;
        sineAndCosineOfTurns(x, s, c);
        const double r = x - std::nearbyint(x); // exact, so that the library sees a small angle
        EXPECT_NEAR(s, std::sin(twoPi * r), 2e-15) << x;
        EXPECT_NEAR(c, std::cos(twoPi * r), 2e-15) << x;
    }
}

TEST(AntiAliasedNodes, APhaseThatWrapsMovesTheShortWayRound)
{
    // From 0.98 to 0.01 a phase has moved 0.03 forward: the mean is that of the short step.
    const double triangle = integrate(sine, 0.96, 0.98, [](double s) { return s; }) +
                            integrate(sine, 0.98, 1.01, [](double s) { return 1.0 - s; });
    EXPECT_NEAR(meanSineOfPhaseAcross(0.96, 0.98, 0.01), triangle, 1e-9);
    EXPECT_NEAR(meanSineOfPhaseAcross(0.2, 0.2, 0.2), sine(0.2), 1e-15);
    // Over two steps, the second across the wrap: the triangle over the unwrapped path.
    EXPECT_NEAR(meanSineOfPhaseAcross(0.95, 0.99, 0.02), meanSineOfTurnsAcross(0.95, 0.99, 1.02), 1e-12);
}
