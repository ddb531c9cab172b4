// Parts of a formula that every voice computes alike. A subtree whose leaves are numbers and
// the engine's shared timelines (t1, LFO), and whose operations are stateless arithmetic and
// functions, gives every voice the same sample at the same position of the block: a tremolo
// "sin(t1 * 8)" is one curve for all eight voices. The block computes such a subtree once, on
// the audio thread before the voices render, into voice 0's buffer of its top node, and every
// voice reads that buffer; its parent's evaluator is a no-op for the block.
//
// The samples are those each voice would have computed: the operations are element-wise, so a
// sample does not depend on the range it is computed in. Only the parents' shortcut for a
// uniform operand may differ, and it gives the same samples as the loop it saves.
#pragma once

class SoundProgram;
class ZimlaEngine;

/** For the block in which it lives: computes the shared subtrees of the programs' formulas
    over [0, samples) and points every voice at them; when it ends, puts the formulas back as
    they were, so that what walks them between blocks (the audio reach, the state carry, the
    twins' exchange) sees the formulas it built. A block in which no voice sounds or starts
    computes nothing. Audio thread, engine lock held. */
class SharedSubtreesForBlock
{
public:
    SharedSubtreesForBlock(ZimlaEngine* engine, const SoundProgram* playing, const SoundProgram* fading,
                           int samples);
    ~SharedSubtreesForBlock();
    SharedSubtreesForBlock(const SharedSubtreesForBlock&) = delete;
    SharedSubtreesForBlock& operator=(const SharedSubtreesForBlock&) = delete;

private:
    const SoundProgram* programs[2] = {nullptr, nullptr};
};
