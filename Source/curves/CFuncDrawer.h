// A drawn curve: control points on an integer grid, sampled into a table with one value per
// grid column, evaluated by linear interpolation over a fixed domain.
#pragma once

#include "common/JucePoint.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

class CFuncDrawer
{
public:
    using Points = std::vector<juce::Point<int>>;

    /** Message thread. The table starts as the straight line startValue + rise * i / N; the
        end points sit at columns 0 and N - 1; extraPoints (may be null) are then inserted in
        order. `spare` is accepted and ignored. A grid gets at least one column and two rows. */
    CFuncDrawer(const juce::Point<int>& gridSize, double bottomValue, double xMin, double xMax,
                double startValue, double rise, double spare, Points* extraPoints, bool removeMean);

    // The four kinds of curve, numbered k = 1..9 as in formulas; null for any other k.
    // Message thread.
    static std::unique_ptr<CFuncDrawer> makeWave(int k);
    static std::unique_ptr<CFuncDrawer> makeG(int k);
    static std::unique_ptr<CFuncDrawer> makeEnv(int k);
    static std::unique_ptr<CFuncDrawer> makeRel(int k);

    /** Inserts a control point after any points of the same column (but never after the last
        point) and updates the table; `where` then designates it. Message thread. */
    void insertAndUpdate(Points::iterator& where, juce::Point<int> p);

    /** Recomputes the table from point a to point b (a before b) and, with removeMean, the mean.
        Message thread. */
    void updateValues(Points::iterator a, Points::iterator b);

    /** The curve's value at x: the end values outside the domain (and for NaN), otherwise the
        interpolated table less the mean when removeMean is set. Audio thread: constant time,
        no allocation, no lock. */
    double func(double x) const
    {
        const int last = (int)values.size() - 1;
        if (x >= xMax)
            return valueAt(last);
        if (!(x > xMin))
            return valueAt(0);
        const double t = last * (x - xMin) / (xMax - xMin);
        const int i = (int)t;
        if (i >= last)
            return valueAt(last);
        if (i < 0)
            return valueAt(0);
        const double a = valueAt(i), b = valueAt(i + 1);
        const double r = a + (b - a) * (t - i);
        return removeMean
                   ? r - std::atomic_ref<double>(const_cast<double&>(mean)).load(std::memory_order_relaxed)
                   : r;
    }

    /** out[i] = func(x[i]) over [from, to), x and out apart: the same values, with each x's
        place on the table computed first for the whole range, in a loop that vectorises (a
        division per sample, otherwise). Audio thread, as func. */
    void funcRange(const double* x, double* out, int from, int to) const;

    /** Which straight piece of the table func reads at x: -1 up to the domain's start (the first
        entry throughout), `last` from the last column on (the last entry), otherwise the column
        the piece starts at. Two x of one piece get values on one straight line of x. */
    int pieceOf(double x) const { return pieceOf(x, (int)values.size() - 1, xMin, xMax); }
    /** The same for a table of last + 1 columns over [low, high], for loops that hold those. */
    static int pieceOf(double x, int last, double low, double high)
    {
        if (x >= high)
            return last;
        if (!(x > low))
            return -1;
        return std::clamp((int)(last * (x - low) / (high - low)), -1, last);
    }

    /** Whether func gives one value, returned in `value`, for every x from x0 up to x1 (x0 <= x1):
        true where the table is flat over those columns and beyond the domain's end. Audio
        thread: lets a renderer skip the per-sample lookup of a curve that has settled. */
    bool constantOver(double x0, double x1, double& value) const;

    /** Replaces the control points with those of a curve chunk whose length field is at
        `cursor`, and rebuilds the table. `cursor` ends after the last pair read. Never reads
        outside [data, data + size), whatever the stored length says: a pair that does not fit
        whole in the block is dropped. Message thread, engine lock held. */
    void readDataChunk(const char*& cursor, const void* data, int size);

    /** The value a grid row stands for: row 0 is topValue, row H - 1 is bottomValue. */
    double rowValue(int row) const;

    /** The grid row nearest to a value, as the constructor places its end points. */
    int rowOf(double value) const;

    juce::Point<int> gridSize;
    /** Set by the curve editor while it holds the mouse on this curve; the wave-table builder
        clears it. The audio thread reads it to choose between func and the band-limited
        tables, so it is atomic: the tables must be complete before it reads false. */
    std::atomic<bool> isBeingEdited{false};
    double xMin = 0.0;
    double xMax = 1.0;
    double bottomValue = 0.0;
    double topValue = 1.0;
    /** One value per grid column. Never resized after construction: the audio thread reads it
        while the editor rewrites entries, each entry (and the mean) as a relaxed atomic, so a
        reader sees an entry either before or after its update. */
    std::vector<double> values;
    double mean = 0.0;
    bool removeMean = false;
    Points points;

private:
    int column(int x) const { return std::clamp(x, 0, gridSize.x - 1); }
    // Table entries cross threads: written here on the message thread, read by func anywhere.
    double valueAt(int i) const
    {
        return std::atomic_ref<double>(const_cast<double&>(values[(size_t)i]))
            .load(std::memory_order_relaxed);
    }
    void setValue(int i, double v)
    {
        std::atomic_ref<double>(values[(size_t)i]).store(v, std::memory_order_relaxed);
    }
    void setMean(double m) { std::atomic_ref<double>(mean).store(m, std::memory_order_relaxed); }
    void interpolate(juce::Point<int> a, juce::Point<int> b);
    void updateMean();
};
