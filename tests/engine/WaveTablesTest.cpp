// Band-limited wave tables: the FFT they are built with, the harmonics each level keeps, the
// level a moving phase picks, phase wrap-around, the drawing path while a curve is edited,
// and that rebuilding rewrites the tables in place.
#include "engine/AllocationCounting.h"
#include "engine/FFTstream.h"
#include "engine/ZimlaEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
// The spectra below pass 11 as the log2 of this size and the tests read index 1024 as phase 0.5,
// so both depend on 2048 points per table.
constexpr int tableSize = LYDAudioProcessor::waveTableSize;

// Treats the table as a real signal and transforms it in place. The forward transform is unscaled,
// so bin 0 holds the sum of the points, which is 2048 times their mean.
std::vector<complex> spectrumOf(const double* table)
{
    std::vector<complex> c(tableSize);
    for (int i = 0; i < tableSize; ++i)
        c[(size_t)i] = {table[i], 0.0};
    FFTstream().FFT(11, c.data(), false);
    return c;
}

double magnitude(const complex& c)
{
    return std::hypot(c.re, c.im);
}

// A square-like wave: high for the first half, low for the second, with vertical steps.
std::unique_ptr<CFuncDrawer> squareWave(int k)
{
    auto curve = CFuncDrawer::makeWave(k);
    CFuncDrawer::Points::iterator where = curve->points.begin();
    // The points span x = 0 to 224, so 112 is phase 0.5. Two points share that x, and this is what
    // makes the step vertical. The smaller y is the higher value.
    for (juce::Point<int> p : {juce::Point<int>(0, 20), {112, 20}, {112, 180}, {224, 180}})
        curve->insertAndUpdate(where, p);
    return curve;
}

struct Prepared
{
    // Tables exist only after prepareToPlay. The phase speeds in the tests are counted at 88 200
    // samples per second, twice the rate given here.
    Prepared() { processor.prepareToPlay(44100.0, 512); }
    ZimlaEngine processor;
};
} // namespace

// Since the forward transform is unscaled, the round trip holds only if the inverse divides by n.
// The sizes run 1, 2, 8, 2048, then back down to 16, so a twiddle cache left from a larger size
// would show up as well.
TEST(FFTstream, ForwardThenInverseReturnsTheInput)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    FFTstream fft; // one object across sizes, so its twiddle cache is rebuilt in between
    for (int log2Size : {0, 1, 3, 11, 4})
    {
        const int n = 1 << log2Size;
        std::vector<complex> data((size_t)n);
        for (auto& c : data)
            c = {value(random), value(random)};
        const auto original = data;
        fft.FFT(log2Size, data.data(), false);
        fft.FFT(log2Size, data.data(), true);
        for (int i = 0; i < n; ++i)
        {
            EXPECT_NEAR(data[(size_t)i].re, original[(size_t)i].re, 1e-12) << n << " " << i;
            EXPECT_NEAR(data[(size_t)i].im, original[(size_t)i].im, 1e-12) << n << " " << i;
        }
    }
}

TEST(FFTstream, ForwardIsTheUnscaledDiscreteTransform)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    const int n = 32;
    std::vector<complex> data(n);
    for (auto& c : data)
        c = {value(random), value(random)};
    const auto input = data;
    FFTstream().FFT(5, data.data(), false);

    // Either direction of the exponent is allowed; the forward result must match one of them.
    for (int sign : {-1, 1})
    {
        // The largest error over all bins must be small for a single sign. Judging bins separately
        // would let a transform pass that mixes the two directions.
        double worst = 0.0;
        for (int m = 0; m < n; ++m)
        {
            std::complex<double> sum;
            for (int i = 0; i < n; ++i)
                sum += std::complex<double>(input[(size_t)i].re, input[(size_t)i].im) *
                       std::polar(1.0, sign * 2.0 * M_PI * m * i / n);
            worst =
                std::max(worst, std::abs(sum - std::complex<double>(data[(size_t)m].re, data[(size_t)m].im)));
        }
        // One matching direction ends the test as passed; FAIL is reached only after both signs
        // have missed.
        if (worst < 1e-10)
            return;
    }
    FAIL() << "forward transform matches neither direction of the DFT";
}

TEST(WaveTables, LevelsFor44100AreTheExpectedSteps)
{
    Prepared p;
    const std::vector<int> harmonics = {455, 202, 89, 39, 17, 7, 3, 1};
    // In Hz, the speeds above which the next table takes over. A level's harmonic count times the
    // following step stays near 30 530 Hz: 455 * 67.1 and 202 * 151.14 both give about that. So
    // the top harmonic of a level reaches roughly 30.5 kHz before a table with fewer harmonics is
    // chosen.
    const std::vector<double> steps = {29.82, 67.1, 151.14, 343.04, 782.84, 1795.93, 4361.54, 10176.92};
    ASSERT_EQ(p.processor.waveLevels.size(), harmonics.size());
    for (size_t j = 0; j < harmonics.size(); ++j)
    {
        EXPECT_EQ(p.processor.waveLevels[j].harmonics, harmonics[j]) << j;
        EXPECT_NEAR(p.processor.waveLevels[j].step, steps[j], 0.01) << j;
    }
    // There is one table more than there are levels: table 0 holds the full curve, and table j
    // belongs to waveLevels[j - 1].
    for (int k = 0; k < ZimlaEngine::numSlots; ++k)
        EXPECT_EQ(p.processor.curves().waveTables[k].size(), harmonics.size() + 1)
            << "tables exist without a curve";
}

// Compares spectra bin by bin: inside a level's range a bin must equal that of table 0, outside it
// must vanish. This catches both a wrong cut-off and a change of gain or phase in the harmonics
// kept.
TEST(WaveTables, EachLevelKeepsExactlyItsHarmonicsOfTableZero)
{
    for (int k : {1, 5}) // WAVE1 keeps its constant component, WAVE5 removes it
    {
        SCOPED_TRACE(k);
        Prepared p;
        auto& processor = p.processor;
        processor.curves().waveCurves[k - 1] = squareWave(k);
        // Offset the square so it has a clear constant component to keep or drop.
        auto* curve = processor.curves().waveCurves[k - 1].get();
        CFuncDrawer::Points::iterator where = curve->points.begin();
        // Lifts part of the first half only, so the two halves no longer cancel.
        curve->insertAndUpdate(where, {40, 0});
        processor.updateWaveForm(curve);

        // The comparison with func is exact, because table 0 is the curve sampled at i / 2048 with
        // no filtering; the levels are then measured against it.
        const auto& tables = processor.curves().waveTables[k - 1];
        for (int i = 0; i < tableSize; ++i)
            ASSERT_EQ(tables[0][(size_t)i], curve->func(i / (double)tableSize)) << i;

        // With the mean removed, table 0 keeps only a small constant (func's ends are not
        // mean-corrected); it must still be large enough for its absence to be seen.
        const auto full = spectrumOf(tables[0].data());
        // Without this check the test of bin 0 could pass on a curve that had no constant part to
        // begin with. The bin is a sum, so 1.0 here means a mean of about 0.0005.
        ASSERT_GT(magnitude(full[0]), curve->removeMean ? 1e-3 : 1.0);
        for (size_t j = 1; j < tables.size(); ++j)
        {
            const int n = processor.waveLevels[j - 1].harmonics;
            const auto level = spectrumOf(tables[j].data());
            auto expectBin = [&](int m, const complex& expected)
            {
                EXPECT_NEAR(level[(size_t)m].re, expected.re, 1e-9) << "level " << j << " bin " << m;
                EXPECT_NEAR(level[(size_t)m].im, expected.im, 1e-9) << "level " << j << " bin " << m;
            };
            expectBin(0, curve->removeMean ? complex{0.0, 0.0} : full[0]);
            for (int m = 1; m < tableSize; ++m)
            {
                // A real signal stores harmonic m in bin m and, mirrored, in bin 2048 - m, so both
                // ends are kept. With n = 1 these are bins 1 and 2047.
                const bool kept = m <= n || m >= tableSize - n;
                expectBin(m, kept ? full[(size_t)m] : complex{0.0, 0.0});
            }
        }

        // The last level (one harmonic) is a pure sine at the wave's fundamental.
        const auto& sine = tables.back();
        const double dc = curve->removeMean ? 0.0 : full[0].re / tableSize;
        // The two mirrored bins carry half the amplitude each, hence the factor 2; dividing by the
        // size undoes the unscaled transform.
        const double amplitude = 2.0 * magnitude(full[1]) / tableSize;
        const double phase = std::atan2(full[1].im, full[1].re);
        for (int i = 0; i < tableSize; i += 97)
        {
            const double a = 2.0 * M_PI * i / tableSize;
            // Both signs of the angle are accepted because the direction of the transform's
            // exponent is left open, and it decides the sign of the measured phase.
            EXPECT_TRUE(std::abs(sine[(size_t)i] - (dc + amplitude * std::cos(a + phase))) < 1e-9 ||
                        std::abs(sine[(size_t)i] - (dc + amplitude * std::cos(-a + phase))) < 1e-9)
                << i;
        }
    }
}

TEST(WaveTables, FlatCurveGivesItsValueEverywhere)
{
    Prepared p;
    auto& processor = p.processor;
    processor.curves().waveCurves[2] = std::make_unique<CFuncDrawer>(juce::Point<int>(225, 201), -1.0, 0.0,
                                                                     1.0, 0.37, 0.0, 0.0, nullptr, false);
    processor.updateWaveForm(processor.curves().waveCurves[2].get());
    for (const auto& table : processor.curves().waveTables[2])
        for (double v : table)
            ASSERT_NEAR(v, 0.37, 1e-12);
    // Phase and level carry over from call to call, so the jumps select different tables. The
    // result must not depend on that, nor on wrapping: 5.25 reads at 0.25 and -2.7 at 0.3.
    double phase = 0.0;
    int level = 0;
    for (double x : {0.0, 0.3, 0.9, 5.25, -2.7})
        EXPECT_NEAR(processor.wavForm(x, 2, phase, level), 0.37, 1e-12) << x;
}

TEST(WaveTables, PhaseSpeedChoosesTheLevel)
{
    Prepared p;
    auto& processor = p.processor;
    processor.curves().waveCurves[0] = squareWave(1);
    processor.updateWaveForm(processor.curves().waveCurves[0].get());
    const auto& tables = processor.curves().waveTables[0];

    // 0.001 per sample at 88 200 Hz is 88.2 Hz: above the step of 67.1 Hz, below 151.14 Hz.
    double phase = 0.0;
    int level = 0;
    double value = 0.0;
    // The first call jumps 0.301 of a turn, far above the top step, so the level also has to come
    // back down once the steps are small. The last position is 0.5, table index 1024.
    for (int i = 1; i <= 200; ++i)
        value = processor.wavForm(0.3 + 0.001 * i, 0, phase, level);
    EXPECT_EQ(level, 2);
    EXPECT_NEAR(phase, 0.5, 1e-12);
    EXPECT_NEAR(value, tables[2][1024], 1e-12);

    struct Case
    {
        const char* what;
        double from, to;
        int startLevel, expectedLevel;
    };
    // The expected level is the number of steps the speed exceeds. 8820 Hz passes seven, up to
    // 4361.54, but not 10176.92; the long way round would be 0.9 of a turn and give 8. Half a turn
    // is 44 100 Hz and passes all eight. Level 40 lies beyond the last table, 8, and must be
    // brought into range before use.
    const Case cases[] = {
        {"standing still drops to table 0", 0.4, 0.4, 5, 0},
        {"wrapping forward is the short way round", 0.95, 0.05, 0, 7}, // 0.1 turn = 8820 Hz
        {"wrapping backward too", 0.05, 0.95, 0, 7},
        {"half a turn per sample is the top level", 0.0, 0.5, 0, 8},
        {"just at a step stays below it", 0.0, 29.0 / 88200.0, 3, 0},
        {"a level left over from another rate is clamped", 0.0, 0.001, 40, 2},
    };
    for (const auto& c : cases)
    {
        // Phase goes in as the previous position and comes out as the current one; the difference
        // between the two is the speed.
        phase = c.from;
        level = c.startLevel;
        processor.wavForm(c.to, 0, phase, level);
        EXPECT_EQ(level, c.expectedLevel) << c.what;
        EXPECT_DOUBLE_EQ(phase, c.to) << c.what;
    }
}

TEST(WaveTables, PhaseWrapsAroundTheTable)
{
    Prepared p;
    auto& processor = p.processor;
    processor.curves().waveCurves[0] = squareWave(1);
    processor.updateWaveForm(processor.curves().waveCurves[0].get());
    const auto& tables = processor.curves().waveTables[0];

    // Works on its own copies of phase and level, so reads do not influence one another.
    auto read = [&](double x, double previous, int startLevel, int* levelOut = nullptr)
    {
        double phase = previous;
        int level = startLevel;
        const double v = processor.wavForm(x, 0, phase, level);
        if (levelOut != nullptr)
            *levelOut = level;
        return v;
    };
    // These values are exact in binary, so the wrapped phases are identical and the results can be
    // compared without a tolerance.
    EXPECT_EQ(read(-0.25, 0.7, 1), read(0.75, 0.7, 1));
    EXPECT_EQ(read(-3.25, 0.7, 1), read(0.75, 0.7, 1));
    int level = -1;
    const double atThree = read(3.0, 0.9, 0, &level);
    ASSERT_GE(level, 0);
    EXPECT_EQ(atThree, tables[(size_t)level][0]);
    EXPECT_EQ(level, 7); // a 0.1 turn: 8820 Hz
    EXPECT_EQ(read(0.0, 0.0, 0), tables[0][0]);
    // Between the last point and the first: interpolates back towards the start of the period.
    const double x = (tableSize - 0.5) / tableSize;
    // x lies at table position 2047.5, halfway between the last point and the first, so the result
    // is their average. Passing x as the previous phase too keeps the speed at 0 and selects table
    // 0.
    EXPECT_NEAR(read(x, x, 0), 0.5 * (tables[0][tableSize - 1] + tables[0][0]), 1e-12);
    // Inputs that would round onto the period's end, or are not numbers, still read the table.
    EXPECT_EQ(read(-1e-17, 0.0, 0), tables[0][0]);
    // No particular value is required for these inputs, just a finite one.
    EXPECT_TRUE(std::isfinite(read(std::nan(""), 0.0, 0)));
    EXPECT_TRUE(std::isfinite(read(1e300, 0.0, 0)));
}

TEST(WaveTables, EditedCurveIsReadDirectlyUntilItsTablesAreRebuilt)
{
    Prepared p;
    auto& processor = p.processor;
    processor.curves().waveCurves[0] = CFuncDrawer::makeWave(1);
    auto* curve = processor.curves().waveCurves[0].get();
    processor.updateWaveForm(curve);

    // The editor draws: the tables still hold the flat wave, the curve already the new shape.
    curve->isBeingEdited = true;
    CFuncDrawer::Points::iterator where = curve->points.begin();
    curve->insertAndUpdate(where, {112, 0});
    // Values the call would change if it took the table path, so finding them intact shows that
    // the direct path leaves the voice's state alone. The position still wraps there: 1.5 reads
    // the curve at 0.5.
    double phase = 0.2;
    int level = 3;
    EXPECT_DOUBLE_EQ(processor.wavForm(1.5, 0, phase, level), curve->func(0.5));
    EXPECT_EQ(phase, 0.2);
    EXPECT_EQ(level, 3);

    // Released: rebuilt beside and exchanged, the flag cleared, the tables used again.
    processor.updateWaveForm(curve);
    EXPECT_FALSE(curve->isBeingEdited.load());
    ASSERT_EQ(processor.curves().waveTablePointers[0].size(), processor.curves().waveTables[0].size());
    // Exchanging the tables moves their storage, so the pointers must be refreshed with them or
    // they would refer to the previous data.
    for (size_t j = 0; j < processor.curves().waveTables[0].size(); ++j)
        EXPECT_EQ(processor.curves().waveTablePointers[0][j], processor.curves().waveTables[0][j].data())
            << j;
    phase = 0.5;
    level = 0;
    EXPECT_EQ(processor.wavForm(0.5, 0, phase, level), processor.curves().waveTables[0][0][1024]);
    EXPECT_DOUBLE_EQ(processor.curves().waveTables[0][0][1024], curve->func(0.5));
}

TEST(WaveTables, OnlyTheProcessorsOwnWaveCurvesAreRebuilt)
{
    Prepared p;
    auto& processor = p.processor;
    processor.curves().gCurves[0] = squareWave(1); // a curve, but not a wave of this processor
    processor.curves().gCurves[0]->isBeingEdited = true;
    processor.updateWaveForm(processor.curves().gCurves[0].get());
    processor.updateWaveForm(nullptr);
    // Prepared tables start out as zeros, so a nonzero point would mean that one of the two calls
    // above had built something. The edit flag has to survive as well, since clearing it belongs
    // to a rebuild.
    for (const auto& tables : processor.curves().waveTables)
        for (const auto& table : tables)
            for (double v : table)
                ASSERT_EQ(v, 0.0);
    EXPECT_TRUE(processor.curves().gCurves[0]->isBeingEdited.load());
}

// With no tables allocated, a rebuild does nothing and a read returns 0, even though a curve is
// already in the slot.
TEST(WaveTables, NothingIsBuiltOrReadBeforeTheFirstPrepare)
{
    ZimlaEngine processor;
    processor.curves().waveCurves[0] = squareWave(1);
    processor.updateWaveForm(processor.curves().waveCurves[0].get());
    EXPECT_TRUE(processor.curves().waveTables[0].empty());
    double phase = 0.0;
    int level = 0;
    EXPECT_EQ(processor.wavForm(0.25, 0, phase, level), 0.0);
}

TEST(WaveTables, ReadingAllocatesNothing)
{
    // An inactive counter would report 0 and let the test pass without having measured anything.
    if (!allocation_counting::isActive())
        GTEST_SKIP() << "another allocation counter is linked in";
    Prepared p;
    auto& processor = p.processor;
    processor.curves().waveCurves[0] = squareWave(1);
    processor.updateWaveForm(processor.curves().waveCurves[0].get());
    processor.curves().waveCurves[1] = squareWave(2);
    // Slot 1 stays in the edited state, so the loop covers both ways of reading: tables for slot
    // 0, the curve itself for slot 1.
    processor.curves().waveCurves[1]->isBeingEdited = true;

    double phase[2] = {}, sum = 0.0;
    int level[2] = {};
    // Counting starts after the curves and tables are made, as those do allocate. Slot 0 then runs
    // through about 14 turns, which includes the wraps.
    const allocation_counting::Scope scope;
    for (int i = 0; i < 20000; ++i)
        for (int k = 0; k < 2; ++k)
            sum += processor.wavForm(i * 0.0007 * (k + 1), k, phase[k], level[k]);
    EXPECT_EQ(scope.count(), 0u);
    EXPECT_TRUE(std::isfinite(sum));
}
