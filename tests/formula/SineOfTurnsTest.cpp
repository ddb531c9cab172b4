// The sine and cosine that formulas use, against a long-double reference of the same phase.
#include "formula/SineOfTurns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
/** sin or cos of 2 pi x, reduced to the nearest turn exactly before the long-double maths. */
double reference(double x, bool cosine)
{
    const long double r = x - std::nearbyint(x);
    const long double angle = r * 6.283185307179586476925286766559L;
    return (double)(cosine ? std::cos(angle) : std::sin(angle));
}
} // namespace

TEST(SineOfTurns, AgreesWithTheReferenceFarBelowTheOutputsResolution)
{
    double worst = 0.0;
    for (double scale : {1e-6, 0.01, 1.0, 37.0, 1e4, 1e9})
        for (int i = -5000; i <= 5000; ++i)
        {
            const double x = scale * i / 4999.7;
            worst = std::max(worst, std::abs(sineOfTurns(x) - reference(x, false)));
            worst = std::max(worst, std::abs(cosineOfTurns(x) - reference(x, true)));
        }
    EXPECT_LT(worst, 1e-15);
}

TEST(SineOfTurns, KeepsItsSymmetriesAndSpecialValues)
{
    EXPECT_TRUE(std::signbit(sineOfTurns(-0.0)));
    EXPECT_EQ(sineOfTurns(0.0), 0.0);
    EXPECT_EQ(sineOfTurns(0.5), 0.0);
    EXPECT_EQ(sineOfTurns(-3.5), 0.0);
    EXPECT_NEAR(sineOfTurns(0.25), 1.0, 3e-16);
    EXPECT_NEAR(cosineOfTurns(0.0), 1.0, 3e-16);
    EXPECT_NEAR(cosineOfTurns(0.5), -1.0, 3e-16);
    for (double x : {0.1, 0.3, 0.37, 12.9})
    {
        EXPECT_EQ(sineOfTurns(-x), -sineOfTurns(x)) << x;
        EXPECT_EQ(cosineOfTurns(-x), cosineOfTurns(x)) << x;
    }
    // Phases too large for the fast reduction, and values that are not numbers, take the
    // library's way.
    EXPECT_EQ(sineOfTurns(0x1p60), std::sin(0x1p60 * 6.283185307179586));
    EXPECT_TRUE(std::isnan(sineOfTurns(std::numeric_limits<double>::infinity())));
    EXPECT_TRUE(std::isnan(cosineOfTurns(std::numeric_limits<double>::quiet_NaN())));
}
