// A drawn curve: control points on an integer grid, sampled into a table with one value per
// grid column, evaluated by linear interpolation over a fixed domain.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

class CFuncDrawer
{
public:
    CFuncDrawer(const juce::Point<int>& gridSize, double bottomValue, double xMin, double xMax,
                double startValue, double rise, double spare, std::vector<juce::Point<int>>* extraPoints,
                bool removeMean);

    static std::unique_ptr<CFuncDrawer> makeWave(int k);
    static std::unique_ptr<CFuncDrawer> makeG(int k);
    static std::unique_ptr<CFuncDrawer> makeEnv(int k);
    static std::unique_ptr<CFuncDrawer> makeRel(int k);

    /** Inserts a control point and updates the table; `where` then designates it. */
    void insertAndUpdate(std::vector<juce::Point<int>>::iterator& where, juce::Point<int> p);

    /** Recomputes the table from point a to point b (a before b) and, with removeMean, the mean. */
    void updateValues(std::vector<juce::Point<int>>::iterator a, std::vector<juce::Point<int>>::iterator b);

    /** The curve's value at x. Audio thread: constant time, no allocation. */
    double func(double x) const;

    /** Replaces the control points with those stored at `cursor` and rebuilds the table; never
        reads outside [data, data + size). */
    void readDataChunk(const char*& cursor, const void* data, int size);

    juce::Point<int> gridSize;
    bool isBeingEdited = false;
    double xMin = 0.0;
    double xMax = 1.0;
    double bottomValue = 0.0;
    double topValue = 1.0;
    std::vector<double> values;
    double mean = 0.0;
    bool removeMean = false;
    std::vector<juce::Point<int>> points;
};
