// The per-block buffers the engine fills and the compiled formulas read: the leaves of a
// formula point into them. blockSize doubles each, allocated by prepareToPlay, freed by
// releaseResources, written while rendering. Part of the engine (ZimlaEngine::buffers()).
#pragma once

#include "common/PerVoice.h"
#include "common/SoundTypes.h"

#include <utility>
#include <vector>

struct EngineBuffers
{
    using Buffer = SampleBuffer;

    Buffer voiceOutput[voiceCount];
    Buffer mixBuffer;
    /** Zeros: the wave form of a sound whose wave form was refused. Never written. */
    Buffer silence;
    Buffer vcoPhase[voiceCount][slotCount];
    Buffer envOutput[voiceCount][slotCount];
    Buffer sliderBuffers[slotCount]; // only ever filled whole, under the engine lock
    Buffer frequencyBuffer[voiceCount];
    Buffer keyTrackBuffer[voiceCount];
    Buffer velocityBuffer[voiceCount];
    Buffer noteTime[voiceCount];
    Buffer releaseTime[voiceCount];
    Buffer phraseTime, keyTime;
    Buffer absoluteTime;
    Buffer barPhase;
    Buffer pitchBendBuffer, modWheelBuffer, aftertouchBuffer;
    Buffer filterOmega2[voiceCount], filterDamping[voiceCount], filterDamping1[voiceCount];
    /** What a slot that is a single symbol of an engine buffer (f, t1, LFO) reads as Yk, held
        over a range by the renderer (ZimlaEngine::yOutput). */
    Buffer heldY[voiceCount][slotCount];

    // Controller events of the current block, (position, value), and whether the block holds
    // one value of each. Audio thread; reserved when prepared.
    std::vector<std::pair<int, double>> pitchBendEvents, modWheelEvents, aftertouchEvents;
    bool pitchBendUniform = false, modWheelUniform = false, aftertouchUniform = false;
};
