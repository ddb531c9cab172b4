// What tests set up inside the engine before they render (the block's counts and the
// renderers' state, which nothing outside the engine may write), and one voice rendered alone.
#pragma once

#include "engine/ZimlaEngine.h"

struct EngineTestAccess
{
    static BlockTiming& timing(ZimlaEngine& e) { return e; }
    static VoiceRenderState& renderState(ZimlaEngine& e) { return e; }
    static void processReplacing(ZimlaEngine& e, int v) { e.processReplacing(v); }
};
