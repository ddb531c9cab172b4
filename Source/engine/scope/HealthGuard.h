// The formula health guard. A voice whose output holds a non-number (NaN or an infinity, from
// log of a negative value, a division by zero...) would play a burst or poison the mix for
// good; the guard silences that voice instead, with a short fade from its last finite sample,
// and leaves a report naming the slot for the editor's message line and the CLI.
//
// The renderer of a voice (audio or voice thread) checks the sum of each segment's output: one
// comparison per segment while all is well. Reports cross to the message thread through one
// flag per voice, so that voices rendered at once on their threads never share a report.
#pragma once

#include "common/PerVoice.h"
#include "engine/scope/ScopeTypes.h"

#include <atomic>

class HealthGuard
{
public:
    /** 5 ms: long enough not to click, short enough that nothing of the fault is heard. */
    static constexpr double fadeSeconds = 0.005;

    void prepare(double internalRate) { fadeLength = std::max(1, (int)(internalRate * fadeSeconds)); }

    // ---- Renderer of voice v ---------------------------------------------------------------
    /** The voice is fading out after a trip. */
    bool fading(int v) const { return fadeLeft[v] > 0; }
    /** A trip: the output from `first` on fades from `level`; the report is kept unless one
        of this voice's reports is still waiting. */
    void trip(int v, const GuardTrip& report, double level);
    /** Writes the fade over [from, to) of `out`; true when it ended inside the range (the
        voice is silent from then on). */
    bool fade(int v, double* out, int from, int to);

    // ---- Message thread ---------------------------------------------------------------------
    /** The oldest waiting report, by voice; false when none waits. */
    bool take(GuardTrip& report);
    /** Trips since construction, for tools and tests. Anyone reads. */
    juce::uint64 tripCount() const { return trips.load(std::memory_order_relaxed); }

private:
    int fadeLength = 441;
    PerVoice<int> fadeLeft;
    PerVoice<double> fadeLevel;
    PerVoice<GuardTrip> reports;
    PerVoice<std::atomic<bool>> reportWaiting;
    std::atomic<juce::uint64> trips{0};
};
