// What the engine counts of its output for the editor, the tools and the tests: saturation,
// non-finite and clipped samples, and how long the last program exchange held the engine lock.
// The audio thread writes them; anyone reads. Part of the engine (ZimlaEngine::counters()).
#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

struct OutputCounters
{
    /** Set when a block saturated; the controller takes it by an exchange. Never blocks. */
    std::atomic<bool> saturationSignal{false};
    /** Mixed samples beyond +-0.85 before clipping, and those that were NaN or infinite. */
    std::atomic<juce::uint64> saturatedSamples{0}, nonFiniteSamples{0};
    /** Mixed samples beyond +-1, which the output stage had to clip. */
    std::atomic<juce::uint64> clippedSamples{0};
    /** How long the last exchange held the engine lock, in microseconds (message thread). */
    std::atomic<double> lastExchangeMicroseconds{0.0};
};
