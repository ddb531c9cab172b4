// The anti-aliased twins' means against the same means integrated numerically along the straight
// line between samples.
#include "formula/AntiAliasedNodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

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

TEST(AntiAliasedNodes, TheSineTwinsStepGivesTheTriangleMeans)
{
    // Steps large and small, across whole turns and wraps, from a zeroed state.
    const double inputs[] = {0.0, 0.3, 2.1, 2.1005, 2.101, -0.7, 0.4, 0.401, 5.2};
    for (const bool wraps : {false, true})
    {
        TriangleSine sine;
        double before = 0.0, previous = 0.0;
        for (const double x : inputs)
        {
            const double expected = wraps ? meanSineOfPhaseAcross(before, previous, x)
                                          : meanSineOfTurnsAcross(before, previous, x);
            EXPECT_NEAR(sine.next(x, wraps), expected, 1e-11) << x << (wraps ? " wrapping" : "");
            before = previous;
            previous = x;
        }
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
