// The drawn curve model: the four kinds as created, point insertion and the table that
// follows the points, evaluation at and inside the domain ends, and loading from a chunk.
#include "curves/CFuncDrawer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace
{
using Points = CFuncDrawer::Points;

// What the table must hold: at each column, the straight line through the two control points
// around it; where several points share a column, the last of them in vector order.
std::vector<double> expectedTable(const CFuncDrawer& c)
{
    std::vector<double> table = c.values;
    const auto& p = c.points;
    for (size_t k = 0; k + 1 < p.size(); ++k)
    {
        const double v1 = c.rowValue(p[k].y), v2 = c.rowValue(p[k + 1].y);
        for (int x = p[k].x; x <= p[k + 1].x; ++x)
            table[(size_t)x] =
                p[k].x == p[k + 1].x ? v2 : v1 + (x - p[k].x) * (v2 - v1) / (p[k + 1].x - p[k].x);
    }
    return table;
}

void expectTableFollowsPoints(const CFuncDrawer& c)
{
    const auto expected = expectedTable(c);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(c.values[i], expected[i], 1e-12) << "column " << i;
}

double trapezoidalMean(const std::vector<double>& v)
{
    double sum = 0.0;
    for (size_t i = 0; i + 1 < v.size(); ++i)
        sum += 0.5 * (v[i] + v[i + 1]);
    return sum / (double)(v.size() - 1);
}

// A curve chunk as stored: the length field, then (x, y) pairs, little-endian.
std::vector<char> chunk(int32_t length, const std::vector<int32_t>& numbers)
{
    std::vector<char> bytes;
    auto put = [&bytes](int32_t v)
    {
        for (int b = 0; b < 4; ++b)
            bytes.push_back((char)((uint32_t)v >> (8 * b)));
    };
    put(length);
    for (auto n : numbers)
        put(n);
    return bytes;
}
} // namespace

TEST(CFuncDrawer, TheFourKindsAreCreatedWithTheirArguments)
{
    const double envEnd = std::log(1801.0), relEnd = 3.469202113544379;
    struct Case
    {
        const char* what;
        std::function<std::unique_ptr<CFuncDrawer>(int)> make;
        int k;
        juce::Point<int> grid;
        double bottom, xMin, xMax;
        bool removeMean;
        Points points;
        std::function<double(double)> shape; // expected func over the domain
    };
    auto zero = [](double) { return 0.0; };
    auto one = [](double) { return 1.0; };
    auto release = [relEnd](double x) { return std::max(0.0, 1.0 - x / (3.0 * relEnd / 37.0)); };
    const Case cases[] = {
        {"WAVE1", CFuncDrawer::makeWave, 1, {225, 201}, -1, 0, 1, false, {{0, 100}, {224, 100}}, zero},
        {"WAVE4", CFuncDrawer::makeWave, 4, {225, 201}, -1, 0, 1, false, {{0, 100}, {224, 100}}, zero},
        {"WAVE5", CFuncDrawer::makeWave, 5, {225, 201}, -1, 0, 1, true, {{0, 100}, {224, 100}}, zero},
        {"WAVE9", CFuncDrawer::makeWave, 9, {225, 201}, -1, 0, 1, true, {{0, 100}, {224, 100}}, zero},
        {"G1", CFuncDrawer::makeG, 1, {225, 201}, -1, -1, 1, false, {{0, 100}, {224, 100}}, zero},
        {"ENV4", CFuncDrawer::makeEnv, 4, {173, 95}, 0, 0, envEnd, false, {{0, 0}, {172, 0}}, one},
        {"ENV5", CFuncDrawer::makeEnv, 5, {173, 95}, -1, 0, envEnd, false, {{0, 0}, {172, 0}}, one},
        {"REL1",
         CFuncDrawer::makeRel,
         1,
         {38, 95},
         0,
         0,
         relEnd,
         false,
         {{0, 0}, {3, 94}, {37, 94}},
         release},
        {"REL9",
         CFuncDrawer::makeRel,
         9,
         {38, 95},
         0,
         0,
         relEnd,
         false,
         {{0, 0}, {3, 94}, {37, 94}},
         release},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto curve = c.make(c.k);
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(curve->gridSize, c.grid);
        EXPECT_EQ(curve->bottomValue, c.bottom);
        EXPECT_EQ(curve->topValue, 1.0);
        EXPECT_EQ(curve->xMin, c.xMin);
        EXPECT_NEAR(curve->xMax, c.xMax, 1e-15);
        EXPECT_EQ(curve->removeMean, c.removeMean);
        EXPECT_FALSE(curve->isBeingEdited.load());
        EXPECT_EQ(curve->points, c.points);
        EXPECT_EQ(curve->values.size(), (size_t)c.grid.x);
        for (int i = 0; i <= 400; ++i)
        {
            const double x = c.xMin + (c.xMax - c.xMin) * i / 400.0;
            EXPECT_NEAR(curve->func(x), c.shape(x), 1e-12) << "x = " << x;
        }
    }
    for (int k : {0, 10, -1})
    {
        EXPECT_EQ(CFuncDrawer::makeWave(k), nullptr);
        EXPECT_EQ(CFuncDrawer::makeG(k), nullptr);
        EXPECT_EQ(CFuncDrawer::makeEnv(k), nullptr);
        EXPECT_EQ(CFuncDrawer::makeRel(k), nullptr);
    }
}

TEST(CFuncDrawer, ConstructorDrawsTheLineOverNColumnsAndPlacesEndPointsByRow)
{
    // Rows of -0.5 and 0.5 on an 11-row grid from -1 to 1: 8 and 3 (rounded half up).
    const CFuncDrawer c({10, 11}, -1.0, 0.0, 1.0, -0.5, 1.0, 123.0, nullptr, false);
    EXPECT_EQ(c.points, (Points{{0, 8}, {9, 3}}));
    for (int i = 0; i < 10; ++i)
        EXPECT_DOUBLE_EQ(c.values[(size_t)i], -0.5 + i / 10.0) << i;
    EXPECT_EQ(c.mean, 0.0);
    EXPECT_DOUBLE_EQ(c.rowValue(0), 1.0);
    EXPECT_DOUBLE_EQ(c.rowValue(10), -1.0);
    EXPECT_DOUBLE_EQ(c.rowValue(5), 0.0);
}

TEST(CFuncDrawer, InsertionPlacesPointsAndKeepsTheEnds)
{
    // A WAVE grid (225 x 201) with inner points at columns 50 and 100.
    struct Case
    {
        const char* what;
        juce::Point<int> p;
        size_t expectedIndex;
    };
    const Case cases[] = {
        {"between two points", {75, 20}, 2},
        {"same column as an inner point: after it", {50, 180}, 2},
        {"same column as the first point: after it", {0, 10}, 1},
        {"same column as the last point: before it", {224, 30}, 3},
        {"left of every inner point", {10, 150}, 1},
        {"right of every inner point", {200, 0}, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto curve = CFuncDrawer::makeWave(1);
        Points::iterator where = curve->points.begin();
        curve->insertAndUpdate(where, {50, 40});
        curve->insertAndUpdate(where, {100, 160});
        const auto first = curve->points.front(), last = curve->points.back();

        curve->insertAndUpdate(where, c.p);
        ASSERT_EQ(curve->points.size(), 5u);
        EXPECT_EQ((size_t)(where - curve->points.begin()), c.expectedIndex);
        EXPECT_EQ(*where, c.p);
        EXPECT_EQ(curve->points.front(), first);
        EXPECT_EQ(curve->points.back(), last);
        expectTableFollowsPoints(*curve);
    }
}

TEST(CFuncDrawer, PointsSharingAColumnMakeAStepSetByTheLaterOne)
{
    auto curve = CFuncDrawer::makeG(1);
    Points::iterator where = curve->points.begin();
    curve->insertAndUpdate(where, {100, 0});   // value 1
    curve->insertAndUpdate(where, {100, 200}); // value -1, after it
    EXPECT_DOUBLE_EQ(curve->values[100], -1.0);
    EXPECT_DOUBLE_EQ(curve->values[99], 99.0 / 100.0);        // rising towards the first point
    EXPECT_DOUBLE_EQ(curve->values[101], -1.0 + 1.0 / 124.0); // leaving from the second
    expectTableFollowsPoints(*curve);
}

TEST(CFuncDrawer, FuncInterpolatesAndSubtractsTheMeanOnlyInsideTheDomain)
{
    for (bool removeMean : {false, true})
    {
        SCOPED_TRACE(removeMean ? "removeMean" : "raw");
        auto curve = CFuncDrawer::makeWave(removeMean ? 5 : 1);
        Points::iterator where = curve->points.begin();
        curve->insertAndUpdate(where, {20, 0});    // 1
        curve->insertAndUpdate(where, {120, 180}); // -0.8
        curve->insertAndUpdate(where, {224, 40});  // lands before the last point, which keeps column 224 at 0
        const double mean = removeMean ? trapezoidalMean(curve->values) : 0.0;
        EXPECT_NEAR(curve->mean, mean, 1e-12);
        if (removeMean)
            ASSERT_GT(std::abs(mean), 0.01); // large enough for the checks below to see it

        const auto& v = curve->values;
        // The ends, and anything outside or not a number, give the raw end values.
        EXPECT_EQ(curve->func(0.0), v.front());
        EXPECT_EQ(curve->func(-3.0), v.front());
        EXPECT_EQ(curve->func(std::numeric_limits<double>::quiet_NaN()), v.front());
        EXPECT_EQ(curve->func(-std::numeric_limits<double>::infinity()), v.front());
        EXPECT_EQ(curve->func(1.0), v.back());
        EXPECT_EQ(curve->func(7.0), v.back());
        EXPECT_EQ(curve->func(std::numeric_limits<double>::infinity()), v.back());
        // Inside: interpolation, less the mean.
        EXPECT_NEAR(curve->func(1e-9), v[0] - mean, 1e-6);
        EXPECT_NEAR(curve->func(std::nextafter(1.0, 0.0)), v[223] + (v[224] - v[223]) - mean, 1e-9);
        const double x = 70.25 / 224.0;
        EXPECT_NEAR(curve->func(x), v[70] + 0.25 * (v[71] - v[70]) - mean, 1e-12);
    }
}

TEST(CFuncDrawer, FuncRangeGivesFuncsValuesBitForBit)
{
    for (bool removeMean : {false, true})
    {
        SCOPED_TRACE(removeMean ? "removeMean" : "raw");
        auto curve = CFuncDrawer::makeWave(removeMean ? 5 : 1);
        Points::iterator where = curve->points.begin();
        curve->insertAndUpdate(where, {20, 0});
        curve->insertAndUpdate(where, {120, 180});
        // Inside the domain, at its ends, outside it and not numbers, at points and between.
        std::vector<double> x = {0.0,
                                 1.0,
                                 -3.0,
                                 7.0,
                                 std::nextafter(1.0, 0.0),
                                 1e-300,
                                 -0.0,
                                 70.25 / 224,
                                 INFINITY,
                                 -INFINITY,
                                 std::numeric_limits<double>::quiet_NaN()};
        for (int i = 0; i <= 500; ++i)
            x.push_back(i / 499.0 - 0.001);
        std::vector<double> out(x.size() + 2, -1.0);
        curve->funcRange(x.data(), out.data() + 1, 0, (int)x.size());
        for (size_t i = 0; i < x.size(); ++i)
            EXPECT_EQ(std::bit_cast<uint64_t>(out[i + 1]), std::bit_cast<uint64_t>(curve->func(x[i])))
                << x[i];
        EXPECT_EQ(out.front(), -1.0); // nothing outside the range written
        EXPECT_EQ(out.back(), -1.0);
    }
}

TEST(CFuncDrawer, MeanIsTheTrapezoidOverTheEndPointsSpan)
{
    // Two columns: the mean of a one-column span is the average of its two values. The
    // constructor leaves the mean at 0; updating the only segment computes it.
    CFuncDrawer narrow({2, 11}, -1.0, 0.0, 1.0, 0.0, 1.0, 0.0, nullptr, true);
    EXPECT_EQ(narrow.points, (Points{{0, 5}, {1, 0}}));
    EXPECT_EQ(narrow.mean, 0.0);
    narrow.updateValues(narrow.points.begin(), narrow.points.begin() + 1);
    EXPECT_EQ(narrow.values, (std::vector<double>{0.0, 1.0}));
    EXPECT_DOUBLE_EQ(narrow.mean, 0.5);
}

TEST(CFuncDrawer, LoadsTheStoredPointsAndRebuildsTheTable)
{
    // The envelope chunk of the factory sound "Sin Wave": (0, 94), (24, 0), (172, 0).
    const auto bytes = chunk(24, {0, 94, 24, 0, 172, 0});
    auto curve = CFuncDrawer::makeEnv(1);
    const char* cursor = bytes.data();
    curve->readDataChunk(cursor, bytes.data(), (int)bytes.size());
    EXPECT_EQ(cursor, bytes.data() + bytes.size());
    EXPECT_EQ(curve->points, (Points{{0, 94}, {24, 0}, {172, 0}}));
    EXPECT_DOUBLE_EQ(curve->values[0], 0.0);
    EXPECT_DOUBLE_EQ(curve->values[12], 0.5);
    EXPECT_DOUBLE_EQ(curve->values[24], 1.0);
    EXPECT_DOUBLE_EQ(curve->values[172], 1.0);
    expectTableFollowsPoints(*curve);
}

TEST(CFuncDrawer, LoadingKeepsStoredOrderAndMeanFollowsTheTable)
{
    // Out of x order: the segment from 150 back to 60 sets only its two end columns, and the
    // next segment, from 60 to 224, then rewrites everything between.
    const auto bytes = chunk(32, {0, 100, 150, 0, 60, 200, 224, 100});
    auto curve = CFuncDrawer::makeWave(6);
    const char* cursor = bytes.data();
    curve->readDataChunk(cursor, bytes.data(), (int)bytes.size());
    EXPECT_EQ(curve->points, (Points{{0, 100}, {150, 0}, {60, 200}, {224, 100}}));
    EXPECT_DOUBLE_EQ(curve->values[30], 30.0 / 150.0);
    EXPECT_DOUBLE_EQ(curve->values[60], -1.0);
    EXPECT_DOUBLE_EQ(curve->values[150], -1.0 + 90.0 / 164.0);
    EXPECT_DOUBLE_EQ(curve->values[224], 0.0);
    EXPECT_NEAR(curve->mean, trapezoidalMean(curve->values), 1e-12);
}

TEST(CFuncDrawer, LoadingDamagedChunksStaysInsideTheBlock)
{
    const int32_t big = std::numeric_limits<int32_t>::max(), small = std::numeric_limits<int32_t>::min();
    auto withPrefix = [](std::vector<char> bytes)
    {
        bytes.insert(bytes.begin(), {'j', 'u', 'n', 'k', '!', '!'});
        bytes.insert(bytes.end(), {'G', 'G', 'G', '1'});
        return bytes;
    };
    struct Case
    {
        const char* what;
        std::vector<char> block;
        long start;    // where the cursor begins, from the block's start
        Points points; // loaded points; none means the table stays as it was
        long end;      // where the cursor ends
    };
    const Case cases[] = {
        {"zero length", chunk(0, {}), 0, {}, 4},
        {"negative length", chunk(-8, {5, 5}), 0, {}, 4},
        {"length field cut short", {0x10, 0x00}, 0, {}, 2},
        {"pair cut short", chunk(8, {5}), 0, {}, 4},
        {"length past the block: whole pairs only",
         chunk(800, {0, 100, 100, 0, 224, 100, 7}),
         0,
         {{0, 100}, {100, 0}, {224, 100}},
         28},
        {"huge length", chunk(big, {0, 0, 224, 200}), 0, {{0, 0}, {224, 200}}, 20},
        {"length below one pair still reads one", chunk(4, {0, 100, 224, 0}), 0, {{0, 100}}, 12},
        {"length of one and a half pairs reads two",
         chunk(12, {0, 100, 224, 0, 9, 9}),
         0,
         {{0, 100}, {224, 0}},
         20},
        {"chunk inside a larger block",
         withPrefix(chunk(16, {0, 20, 224, 180})),
         6,
         {{0, 20}, {224, 180}},
         26},
        {"coordinates far off the grid",
         chunk(24, {small, big, big, small, -5, 3}),
         0,
         {{small, big}, {big, small}, {-5, 3}},
         28},
        {"end points whose span leaves the int range (the mean stays in the table)",
         chunk(16, {big, 0, small + 999, 0}),
         0,
         {{big, 0}, {small + 999, 0}},
         20},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto curve = CFuncDrawer::makeWave(5);
        Points::iterator where = curve->points.begin();
        curve->insertAndUpdate(where, {112, 0});
        const auto before = curve->values;
        // A block of exactly its own size, so a sanitizer sees any read past it.
        const std::unique_ptr<char[]> block(new char[c.block.size()]);
        std::copy(c.block.begin(), c.block.end(), block.get());

        const char* cursor = block.get() + c.start;
        curve->readDataChunk(cursor, block.get(), (int)c.block.size());
        EXPECT_EQ(curve->points, c.points);
        EXPECT_EQ(cursor - block.get(), c.end);
        ASSERT_EQ(curve->values.size(), 225u);
        if (c.points.empty())
            EXPECT_EQ(curve->values, before);
        for (double v : curve->values)
            EXPECT_TRUE(std::isfinite(v));
        EXPECT_TRUE(std::isfinite(curve->func(0.5)));
    }
}

TEST(CFuncDrawer, ConstantOverHoldsExactlyWhereFuncGivesOneValue)
{
    // Attack, decay, then a plateau from column 50 to the end.
    auto env = CFuncDrawer::makeEnv(1);
    env->points.assign({{0, 94}, {20, 0}, {50, 40}, {172, 40}});
    for (auto a = env->points.begin(); a + 1 != env->points.end(); ++a)
        env->updateValues(a, a + 1);
    const double column = env->xMax / 172.0;

    struct Case
    {
        double x0, x1;
        bool constant;
    };
    const Case cases[] = {
        {55 * column, 120 * column, true},   // on the plateau
        {120.5 * column, env->xMax, true},   // up to the end of the domain
        {env->xMax, 40.0, true},             // beyond it: the last value
        {45 * column, 60 * column, false},   // the decay's end
        {0.0, 1e-9, false},                  // the domain's start reads the first value, not the table
        {10 * column, 10.5 * column, false}, // the attack
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.x0 / column);
        double value = -1.0;
        ASSERT_EQ(env->constantOver(c.x0, c.x1, value), c.constant);
        if (!c.constant)
            continue;
        for (int i = 0; i <= 100; ++i)
            ASSERT_EQ(env->func(c.x0 + (c.x1 - c.x0) * i / 100.0), value);
    }

    // A curve drawn around its mean subtracts it inside the domain only: never one value.
    auto wave = CFuncDrawer::makeWave(5);
    double value = 0.0;
    EXPECT_FALSE(wave->constantOver(0.5, 0.6, value));
}
