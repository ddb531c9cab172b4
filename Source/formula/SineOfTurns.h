// The sine and cosine of a phase counted in turns, as formulas use them: sin(x) is the sine
// of x * 2 pi. A polynomial on a quarter turn costs a few multiplications where the C library's
// sine needs a full range reduction, and it is exact to about 1e-16, far below what 24-bit
// output can show.
#pragma once

#include "common/RangeChecks.h"

#include <cmath>

namespace sine_of_turns_detail
{
/** sin(2 pi r) for r in [-0.25, 0.25]: the Taylor series of the sine to the 21st power,
    whose first omitted term is below 2e-18 there. */
inline double quarterTurn(double r)
{
    const double z = r * r;
    return r * (6.283185307179586 +
                z * (-41.34170224039976 +
                     z * (81.60524927607506 +
                          z * (-76.70585975306139 +
                               z * (42.058693944897655 +
                                    z * (-15.09464257682299 +
                                         z * (3.819952584848282 +
                                              z * (-0.7181223017785006 +
                                                   z * (0.10422916220813984 +
                                                        z * (-0.012031585942120627 +
                                                             z * 0.0011309237482517963))))))))));
}

/** Whether x is reduced exactly by subtracting its nearest integer the fast way. */
inline bool reducible(double x)
{
    return std::abs(x) < 0x1p50; // false for NaN and the infinities too
}

/** x less its nearest integer, in [-0.5, 0.5], exactly (for reducible x). */
inline double nearestTurn(double x)
{
    constexpr double shifter = 0x1.8p52; // adding it rounds to an integer
    return x - ((x + shifter) - shifter);
}
} // namespace sine_of_turns_detail

/** sin(2 pi x) for a reducible x, without a branch, so that a loop of it vectorises. */
inline double sineOfReducibleTurns(double x)
{
    using namespace sine_of_turns_detail;
    const double r = nearestTurn(x);
    // sin(2 pi r) = sin(2 pi (0.5 - r)); both differences are exact here.
    return quarterTurn(r > 0.25 ? 0.5 - r : r < -0.25 ? -0.5 - r : r);
}

/** cos(2 pi x) for a reducible x, as sin(2 pi (0.25 - |r|)). */
inline double cosineOfReducibleTurns(double x)
{
    using namespace sine_of_turns_detail;
    return quarterTurn(0.25 - std::abs(nearestTurn(x)));
}

/** Whether every x of [first, end) is reduced exactly the fast way: one pass without a
    branch, which tells a loop over the range it may use the forms above. */
inline bool allReducibleTurns(const double* x, int first, int end)
{
    return !anyInRange(first, end, [x](int i) { return !sine_of_turns_detail::reducible(x[i]); });
}

/** sin(2 pi x). */
inline double sineOfTurns(double x)
{
    if (!sine_of_turns_detail::reducible(x))
        return std::sin(x * 6.283185307179586);
    return sineOfReducibleTurns(x);
}

/** cos(2 pi x). */
inline double cosineOfTurns(double x)
{
    if (!sine_of_turns_detail::reducible(x))
        return std::cos(x * 6.283185307179586);
    return cosineOfReducibleTurns(x);
}
