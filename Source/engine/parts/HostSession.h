// What the engine keeps for the host around it: the current program, when a state was last
// restored, the sounds the host gave and the editor's zoom. Part of the engine
// (ZimlaEngine::hostSession()); any thread reads and writes these atomics.
#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <limits>

struct HostSession
{
    /** See ZimlaEngine::getCurrentProgram. */
    std::atomic<int> currentProgram{0};
    /** When a host last restored a state (steady clock, milliseconds), for setCurrentProgram. */
    std::atomic<juce::int64> lastStateRestoreMilliseconds{std::numeric_limits<juce::int64>::min() / 2};
    /** Counts the sounds a host gave (a state or a program): an open editor shows them. */
    std::atomic<int> hostSoundChanges{0};
    /** The editor's zoom in percent (a step or a size a host dragged it to), kept in the host
        state; 0 until the user chooses one. */
    std::atomic<float> editorZoom{0.0f};
};
