// Where the engine stands in its stream of blocks: the samples of the current and the last
// block, where the last one ended, the steps the ramps and the noise take, and what a block
// carries to the next. Written by prepareToPlay and the audio thread inside processBlock. Part
// of the engine (ZimlaEngine::timing()).
#pragma once

#include "common/TimedMidiSource.h"

struct BlockTiming
{
    int sampleCount = 0;
    int previousSampleCount = 0;
    /** Where the last block wrote its last sample, which the next block continues from. Set
        under the engine lock (the counts above are set before the block takes it), so that
        the message thread may read it there. */
    int lastWrittenSample = -1;

    // Set by prepareToPlay, not while rendering.
    double rampStep = 0.001;
    /** Samples each noise value lasts: 1, or 2 at the raised rate (formula/Vocabulary). */
    int noiseHold = 1;
    /** Largest host block announced to prepareToPlay; longer blocks are played in pieces. */
    int maxHostBlock = 0;

    bool transportWasPlaying = false;
    /** Asked for its events at the start of every block; set under the engine lock. */
    TimedMidiSource* timedMidiSource = nullptr;
    bool oddSampleCarry = false;
    double carriedSample = 0.0;

    /** The output quality the current block renders in, taken at its start; the voice
        renderers read cleanBlock, written before they start. */
    int appliedQuality = -1;
    bool cleanBlock = false;
};
