// The branch-free logarithm clean mode's envelopes read their time axis with, against the C
// library's: within two ulps over the whole positive normal range, exact where log is, and the
// range form falling back to the C library for arguments it does not take.
#include "common/LogOfPositive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

TEST(LogOfPositive, AgreesWithTheCLibraryWithinTwoUlps)
{
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> exponent(-1020.0, 1020.0), near(0.5, 2.0);
    double worstUlps = 0.0;
    auto check = [&worstUlps](double x)
    {
        const double expected = std::log(x);
        const double ulp = std::nextafter(std::abs(expected), INFINITY) - std::abs(expected);
        worstUlps = std::max(worstUlps, std::abs(logOfPositive(x) - expected) / ulp);
    };
    for (int i = 0; i < 200000; ++i)
    {
        check(std::exp2(exponent(random)));
        check(near(random)); // around 1, where the result is small and the ulp fine
    }
    // The envelope's own arguments: 60 t + 1 for a note's time t in seconds.
    for (double t = 0.0; t < 40.0; t += 0.000731)
        check(60.0 * t + 1.0);
    check(std::numeric_limits<double>::min());
    check(std::numeric_limits<double>::max());
    EXPECT_LE(worstUlps, 2.0);
    EXPECT_EQ(logOfPositive(1.0), 0.0);
    EXPECT_EQ(logOfPositive(2.0), std::log(2.0));
}

TEST(LogOfPositive, RangeFormFallsBackForArgumentsItDoesNotTake)
{
    const std::vector<double> x = {0.0, 0.5, 1.0, 2.0, -1.0 / 60.0, INFINITY, NAN, 3.0};
    std::vector<double> out(x.size());
    // With a zero, a -1, an infinity and a NaN among them, every value is the C library's.
    logOfScaledPlusOne(x.data(), out.data(), 0, (int)x.size(), 60.0);
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double expected = std::log(60.0 * x[i] + 1.0);
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(out[i]));
        else
            EXPECT_EQ(out[i], expected) << i;
    }
    // Plain arguments take the branch-free form.
    logOfScaledPlusOne(x.data(), out.data(), 1, 4, 60.0);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(out[i], logOfPositive(60.0 * x[i] + 1.0));
}
