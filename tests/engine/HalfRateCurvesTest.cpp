// The raised rate's envelope reader against the curve read at every sample.
#include "engine/HalfRateCurves.h"

#include "common/LogOfPositive.h"
#include "curves/CFuncDrawer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr double scale = 60.0;            // the envelopes' seconds onto their log axis
constexpr double period = 1.0 / 176400.0; // a sample of the raised rate at a 44.1 kHz host

double readAt(const CFuncDrawer& curve, double time)
{
    return curve.func(logOfPositive(scale * time + 1.0));
}
} // namespace

TEST(HalfRateCurves, EveryOtherSampleIsReadAndThoseBetweenFollowTheCurve)
{
    // A steep attack (the whole range in one column), a corner every few columns and a flat
    // stretch; segments from a note's start (where the log axis bends most), across columns,
    // of odd and even lengths, longer than the reader's piece.
    auto curve = CFuncDrawer::makeEnv(1);
    auto where = curve->points.begin();
    curve->insertAndUpdate(where, {1, 0});
    curve->insertAndUpdate(where, {3, 60});
    curve->insertAndUpdate(where, {4, 94});
    curve->insertAndUpdate(where, {9, 94});
    curve->insertAndUpdate(where, {40, 10});
    const int last = (int)curve->values.size() - 1;
    double steepest = 0.0; // of the table, per unit of the log axis
    for (int k = 0; k < last; ++k)
        steepest = std::max(steepest, std::abs(curve->values[(size_t)k + 1] - curve->values[(size_t)k]));
    steepest *= last / (curve->xMax - curve->xMin);
    struct Segment
    {
        double start;
        int length;
    };
    for (const Segment s : {Segment{0.0, 1}, Segment{0.0, 2}, Segment{0.0, 2048}, Segment{0.0, 777},
                            Segment{0.004, 513}, Segment{0.3, 1000}, Segment{20.0, 300}, Segment{40.0, 64}})
    {
        SCOPED_TRACE(testing::Message() << s.start << " s, " << s.length << " samples");
        const int from = 3, to = from + s.length;
        std::vector<double> time((size_t)to + 2), out((size_t)to + 2, -7.0);
        for (int i = from; i < to; ++i)
            time[(size_t)i] = s.start + (i - from) * period;
        curveOfLogTimeAtHalfRate(*curve, time.data(), scale, out.data(), from, to);
        EXPECT_EQ(out[from - 1], -7.0); // nothing outside the range written
        EXPECT_EQ(out[(size_t)to], -7.0);
        double worst = 0.0;
        for (int i = from; i < to; ++i)
        {
            const double expected = readAt(*curve, time[(size_t)i]);
            if ((i - from) % 2 == 0 || i == to - 1)
                EXPECT_EQ(std::bit_cast<uint64_t>(out[(size_t)i]), std::bit_cast<uint64_t>(expected)) << i;
            worst = std::max(worst, std::abs(out[(size_t)i] - expected));
        }
        // Between two samples read, the log axis strays from a straight line by the bend of the
        // logarithm there, which the steepest piece of the table turns into value.
        const double bend = 0.5 * (period * scale) * (period * scale) / std::pow(scale * s.start + 1.0, 2.0);
        EXPECT_LT(worst, 1.01 * bend * steepest) << "bend " << bend;
    }
}
