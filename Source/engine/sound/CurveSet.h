// The curves a new sound program uses, prepared beside the engine before it adopts the program:
// per kind and number, the curve to install (null drops the current one) or a flag to keep the
// current one, and the band-limited tables of each new wave curve.
#pragma once

#include "common/SoundTypes.h"
#include "curves/CFuncDrawer.h"

#include <memory>
#include <vector>

struct CurveSet
{
    std::unique_ptr<CFuncDrawer> wave[slotCount], g[slotCount], env[slotCount], rel[slotCount];
    bool keepWave[slotCount] = {}, keepG[slotCount] = {}, keepEnv[slotCount] = {}, keepRel[slotCount] = {};
    std::vector<std::vector<double>> tables[slotCount];
};
