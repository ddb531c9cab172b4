// A controller's values over a block as steps: each (position, value) event holds until the next
// one. A block with one event is one value, filled only when it changed, and said to be uniform
// so that formulas reading it compute one value for the block. Audio thread; no allocation.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

/** Fills `values` (`size` samples, of which the block uses `blockSize`) from `events`, which
    hold at least one event, in time order. */
inline void fillControllerSteps(const std::vector<std::pair<int, double>>& events, double* values,
                                size_t size, int blockSize, bool& uniform)
{
    if (events.size() >= 2)
    {
        for (size_t k = 0; k < events.size(); ++k)
        {
            const int from = std::clamp(events[k].first, 0, blockSize);
            const int to = k + 1 < events.size() ? std::clamp(events[k + 1].first, 0, blockSize) : blockSize;
            if (to > from)
                std::fill(values + from, values + to, events[k].second);
        }
        uniform = false;
    }
    else if (!(uniform && values[0] == events[0].second))
    {
        std::fill(values, values + size, events[0].second);
        uniform = true;
    }
}
