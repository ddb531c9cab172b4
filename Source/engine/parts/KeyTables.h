// The keys' frequencies and which keys sound, in the instance's tuning (twelve-tone equal
// until one is set), and the tuning they were made from. Written on the message thread, the
// tables under the engine lock; read by the audio thread's note handling. Part of the engine
// (ZimlaEngine::noteFrequencyOf, tuning()).
#pragma once

#include "common/ScalaTuning.h"

#include <array>

struct KeyTables
{
    KeyTables()
    {
        // Equal temperament from MIDI note 0, built a major third (four notes) at a time.
        double x = 8.175798915636872;
        for (int g = 0; g < 32; ++g)
        {
            noteFrequency[4 * g] = (float)x;
            noteFrequency[4 * g + 1] = (float)(x * 1.059463094359);
            noteFrequency[4 * g + 2] = (float)(x * 1.1224620483087473);
            noteFrequency[4 * g + 3] = (float)(x * 1.1892071150017267);
            x *= 1.2599210498934685;
        }
        keySounds.fill(true);
    }

    float noteFrequency[128];
    /** Keys the tuning maps to no degree: their note-ons are dropped. */
    std::array<bool, 128> keySounds;
    InstanceTuning instanceTuning;
};
