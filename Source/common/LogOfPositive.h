// A natural logarithm without branches, so that a loop of it vectorises where the C library's
// log is a call per sample. It follows the classic reduction: x = m 2^e with m in
// [sqrt(1/2), sqrt(2)), then log m from a polynomial in s = (m - 1) / (m + 1), and is within
// an ulp or so of the C library's. Not bit for bit the same, so only clean mode uses it.
#pragma once

#include "common/RangeChecks.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace log_of_positive_detail
{
/** Whether the form below takes x: the positive normal numbers. */
inline bool takes(double x)
{
    return (x >= std::numeric_limits<double>::min()) & (x <= std::numeric_limits<double>::max());
}
} // namespace log_of_positive_detail

/** log(x) for a positive normal x. */
inline double logOfPositive(double x)
{
    constexpr std::uint64_t sqrtHalf = 0x3fe6a09e667f3bcd; // the bits of sqrt(1/2)
    constexpr std::uint64_t one = 0x3ff0000000000000;
    // Moving the bits down by sqrt(1/2)'s and up by 1's leaves, for every positive normal x, a
    // biased exponent e + 1023 of a mantissa in [sqrt(1/2), sqrt(2)) and no borrow.
    const std::uint64_t u = std::bit_cast<std::uint64_t>(x) - sqrtHalf + one;
    const std::uint64_t biased = u >> 52;
    // The exponent as a double without an integer conversion, which not every vector set has.
    const double e = std::bit_cast<double>(biased | 0x4330000000000000) - 0x1p52 - 1023.0;
    const double m = std::bit_cast<double>((u & 0x000fffffffffffff) + sqrtHalf);

    const double f = m - 1.0;
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double r =
        z * (6.666666666666735130e-01 +
             z * (3.999999999940941908e-01 +
                  z * (2.857142874366239149e-01 +
                       z * (2.222219843214978396e-01 +
                            z * (1.818357216161805012e-01 +
                                 z * (1.531383769920937332e-01 + z * 1.479819860511658591e-01))))));
    const double halfSquare = 0.5 * f * f;
    // ln 2 in two parts, the first with trailing zeros, so that e * ln2High is exact.
    constexpr double ln2High = 6.93147180369123816490e-01, ln2Low = 1.90821492927058770002e-10;
    return e * ln2High - ((halfSquare - (s * (halfSquare + r) + e * ln2Low)) - f);
}

/** out[i] = log(scale * x[i] + 1) over [from, to): the vectorised form when every argument is
    positive and normal, the C library's otherwise. */
inline void logOfScaledPlusOne(const double* __restrict x, double* __restrict out, int from, int to,
                               double scale)
{
    for (int i = from; i < to; ++i)
        out[i] = scale * x[i] + 1.0;
    if (anyInRange(from, to, [out](int i) { return !log_of_positive_detail::takes(out[i]); }))
    {
        for (int i = from; i < to; ++i)
            out[i] = std::log(out[i]);
        return;
    }
    for (int i = from; i < to; ++i)
        out[i] = logOfPositive(out[i]);
}
