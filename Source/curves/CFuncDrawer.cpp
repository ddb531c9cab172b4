// Curve model: construction, point insertion, table upkeep, evaluation and chunk loading.
// Placeholder until the curve model lands: a flat curve at the start value.
#include "curves/CFuncDrawer.h"

CFuncDrawer::CFuncDrawer(const juce::Point<int>& grid, double bottom, double lo, double hi, double startValue,
                         double, double, std::vector<juce::Point<int>>*, bool withoutMean)
    : gridSize(grid), xMin(lo), xMax(hi), bottomValue(bottom), removeMean(withoutMean)
{
    values.assign((size_t)std::max(1, gridSize.x), startValue);
}

void CFuncDrawer::insertAndUpdate(std::vector<juce::Point<int>>::iterator&, juce::Point<int>) {}

void CFuncDrawer::updateValues(std::vector<juce::Point<int>>::iterator,
                               std::vector<juce::Point<int>>::iterator)
{
}

double CFuncDrawer::func(double) const
{
    return values.empty() ? 0.0 : values[0];
}

void CFuncDrawer::readDataChunk(const char*&, const void*, int) {}

std::unique_ptr<CFuncDrawer> CFuncDrawer::makeWave(int k)
{
    return std::make_unique<CFuncDrawer>(juce::Point<int>(225, 201), -1.0, 0.0, 1.0, 0.0, 0.0, 0.0, nullptr, k >= 5);
}
std::unique_ptr<CFuncDrawer> CFuncDrawer::makeG(int)
{
    return std::make_unique<CFuncDrawer>(juce::Point<int>(225, 201), -1.0, -1.0, 1.0, 0.0, 0.0, 0.0, nullptr, false);
}
std::unique_ptr<CFuncDrawer> CFuncDrawer::makeEnv(int k)
{
    return std::make_unique<CFuncDrawer>(juce::Point<int>(173, 95), k <= 4 ? 0.0 : -1.0, 0.0, 7.496097345175956, 1.0,
                                         0.0, 0.0, nullptr, false);
}
std::unique_ptr<CFuncDrawer> CFuncDrawer::makeRel(int)
{
    return std::make_unique<CFuncDrawer>(juce::Point<int>(38, 95), 0.0, 0.0, 3.469202113544379, 1.0, -1.0, 0.0, nullptr,
                                         false);
}
