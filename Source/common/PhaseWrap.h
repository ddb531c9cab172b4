// Keeping a phase on the circle, as oscillator phases and the bar phase are written.
#pragma once

#include <cmath>

/** A negative x becomes 1 - frac(-x); then x above 1 becomes frac(x). 1 itself stays. */
inline double wrapPhase(double x)
{
    // A phase moves by less than a period per sample, so it is nearly always within one period
    // of the circle, where 1 - frac(-x) is 1 + x and frac(x) is x - 1, both exact.
    double whole;
    if (x < 0.0)
        x = x > -1.0 ? 1.0 + x : 1.0 - std::modf(-x, &whole);
    if (x > 1.0)
        x = x < 2.0 ? x - 1.0 : std::modf(x, &whole);
    return x;
}
