// The curves the playing sound uses, per kind and number, and the band-limited tables of each
// wave. Written on the message thread with the engine lock held (formula edits, preset loads);
// a wave's tables also while its curve is marked as being edited. Part of the engine
// (ZimlaEngine::curves()).
#pragma once

#include "common/SoundTypes.h"
#include "curves/CFuncDrawer.h"

#include <memory>
#include <vector>

struct SoundCurves
{
    std::unique_ptr<CFuncDrawer> waveCurves[slotCount], gCurves[slotCount], envCurves[slotCount],
        relCurves[slotCount];

    /** Wave tables: for each wave, waveLevels.size() + 1 tables of waveTableSize doubles. */
    std::vector<std::vector<double>> waveTables[slotCount];
    /** Pointers into waveTables, in the shape the table builder takes. */
    std::vector<double*> waveTablePointers[slotCount];
};
