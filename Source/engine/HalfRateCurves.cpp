// Envelope curves read at every other sample of the raised rate.
#include "engine/HalfRateCurves.h"

#include "common/LogOfPositive.h"
#include "common/VectorClones.h"
#include "curves/CFuncDrawer.h"

#include <algorithm>
#include <cmath>

namespace
{
/** Samples handled at once, on the stack. */
constexpr int piece = 256;
constexpr int readMost = piece / 2 + 1;

ZIMLA_VECTOR_CLONES void logOfScaledTimes(const double* time, double* out, int count, double scale)
{
    logOfScaledPlusOne(time, out, 0, count, scale);
}

/** The log axis at one sample, as logOfScaledPlusOne gives it there. */
double logOfScaledTime(double time, double scale)
{
    const double v = scale * time + 1.0;
    return log_of_positive_detail::takes(v) ? logOfPositive(v) : std::log(v);
}
} // namespace

/** The columns of `read` points of the log axis, and every sample of the piece from the points
    read: each read one where it falls, each one between as the mean of its two neighbours. */
ZIMLA_VECTOR_CLONES void spreadReadings(const CFuncDrawer& curve, const double* __restrict x,
                                        const double* __restrict y, int* __restrict columns,
                                        double* __restrict out, int read, int n)
{
    const int last = (int)curve.values.size() - 1;
    const double low = curve.xMin, high = curve.xMax;
    for (int k = 0; k < read; ++k)
        columns[k] = CFuncDrawer::pieceOf(x[k], last, low, high);
    for (int k = 0; 2 * k < n; ++k)
        out[2 * k] = y[k];
    for (int k = 0; k < (n - 1) / 2; ++k)
        out[2 * k + 1] = 0.5 * (y[k] + y[k + 1]);
    if (n % 2 == 0)
        out[n - 1] = y[read - 1];
}

void curveOfLogTimeAtHalfRate(const CFuncDrawer& curve, const double* time, double scale, double* out,
                              int from, int to)
{
    for (int a = from; a < to; a += piece)
    {
        const int b = std::min(to, a + piece), n = b - a;
        // Read at a, a + 2, ... and at b - 1, so that every sample between has one either side.
        double t[readMost], x[readMost], y[readMost];
        int columns[readMost];
        int read = 0;
        for (int i = a; i < b; i += 2)
            t[read++] = time[i];
        if (n % 2 == 0)
            t[read++] = time[b - 1];
        logOfScaledTimes(t, x, read, scale);
        curve.funcRange(x, y, 0, read);
        spreadReadings(curve, x, y, columns, out + a, read, n);
        // A sample with a column of the table between its neighbours is read itself.
        for (int k = 0; k < (n - 1) / 2; ++k)
            if (columns[k] != columns[k + 1])
                out[a + 2 * k + 1] = curve.func(logOfScaledTime(time[a + 2 * k + 1], scale));
    }
}
