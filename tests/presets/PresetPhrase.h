// The phrase every factory preset plays in the library and golden-render tests: a low and a
// high note, a chord and a legato line, then the release.
#pragma once

#include "engine/RenderTestUtil.h"

#include <vector>

inline const std::vector<HostNote> presetPhrase = {
    {36, 0.0, 0.8},  {84, 1.0, 1.8},  {60, 2.0, 3.0},  {64, 2.0, 3.0}, {67, 2.0, 3.0},
    {60, 3.2, 3.55}, {62, 3.5, 3.85}, {64, 3.8, 4.15}, {65, 4.1, 4.6},
};
