// What the engine keeps for the host around it: the current program, when a state was last
// restored, the sounds the host gave, the editor's zoom, the face that tells the host and what
// it was last told. Part of the engine (ZimlaEngine::hostSession()); the atomics are read and
// written by any thread, the rest as each field says.
#pragma once

#include "common/SoundTypes.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <chrono>
#include <limits>
#include <optional>

class EngineHost;

struct HostSession
{
    /** See ZimlaEngine::getCurrentProgram. */
    std::atomic<int> currentProgram{0};
    /** The steady clock in milliseconds. */
    static juce::int64 steadyMilliseconds()
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    /** When a host last restored a state (steady clock), for setCurrentProgram. */
    std::atomic<juce::int64> lastStateRestoreMilliseconds{std::numeric_limits<juce::int64>::min() / 2};
    /** Counts the sounds a host gave (a state or a program): an open editor shows them. */
    std::atomic<int> hostSoundChanges{0};
    /** The editor's zoom in percent (a step or a size a host dragged it to), kept in the host
        state; 0 until the user chooses one. */
    std::atomic<float> editorZoom{0.0f};

    // Set before playing, not atomic: the face that tells the host (null for none) and the
    // latency last reported to it, in host samples.
    EngineHost* host = nullptr;
    int latency = 0;
    /** The preset reader's notifications for the host, held back while it reads under the
        engine lock and sent after it (message thread). */
    std::array<std::optional<float>, hostParameterCount> heldNotifications;
};
