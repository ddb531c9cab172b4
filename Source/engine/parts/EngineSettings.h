// The sound's settings besides its formulas and curves: what the controller and host
// automation set from the message thread and the audio thread reads at its next block. Part of
// the engine (ZimlaEngine::settings()).
#pragma once

#include "common/RelaxedAtomic.h"
#include "common/SoundTypes.h"

struct EngineSettings
{
    // Written on the message thread without a lock; the audio thread reads them at its next
    // block, so they are relaxed atomics.
    RelaxedAtomic<int> filterType = filterLowPass12; // a FilterType
    RelaxedAtomic<double> portamento = 0.0;          // 0..1
    RelaxedAtomic<int> sustainPedalMono = 0;         // 0/1
    RelaxedAtomic<int> retrigger = 0;                // 0/1
    RelaxedAtomic<int> releasePortamento = 0;        // 0/1
    RelaxedAtomic<double> polySens = 0.5;            // chord sensitivity of the Doradirar mode
    RelaxedAtomic<int> chordSamples = 0;             // polySens as internal samples
    RelaxedAtomic<double> volume = 1.0;
    RelaxedAtomic<double> sliderValues[slotCount] = {};
    RelaxedAtomic<int> outputQuality = (int)OutputQuality::clean; // an OutputQuality

    /** Voices rendered on their own threads. Written on the message thread with the engine
        lock held. */
    bool multiThread = false;
};
