// The voice threads: one worker per voice, started when the engine is prepared and stopped when
// it releases its resources. In a threaded block the voices that have something to render are
// shared out: the audio thread and as many workers as there are other cores take them one at a
// time until none is left, so no core waits while another renders several voices, and a block
// with nothing to render wakes nobody.
//
// The pool knows nothing of what rendering a voice means: its owner hands it a function that
// renders one voice and marks it finished (markFinished), which the audio thread then mixes in
// voice order while the last workers finish. Audio thread for a block's steps, message thread
// for start and stop; nothing here allocates or locks once started.
#pragma once

#include "common/PerVoice.h"
#include "common/SyncEvent.h"

#include <atomic>
#include <functional>
#include <memory>

#include <juce_audio_basics/juce_audio_basics.h>

class VoiceThreadPool
{
public:
    VoiceThreadPool();
    ~VoiceThreadPool();

    /** Starts one worker per voice, which call `render` with the voices they take. Message
        thread, while no block renders. */
    void start(std::function<void(int voice)> render);
    /** Stops and joins the workers; nothing when none runs. */
    void stop();
    bool isRunning() const { return workers[0] != nullptr; }

    // ---- One threaded block, on the audio thread, in this order ----------------------------

    /** Clears the block's lists and notes whether it follows the last one closely. */
    void beginBlock();
    /** Puts voice v on the list the threads share. */
    void share(int v) { sharedVoices[sharedVoiceCount++] = v; }
    /** Opens the block and wakes as many workers as the shared voices can use. */
    void openBlock();
    /** Renders shared voices on the calling thread until every one is taken, then closes the
        block. True when workers are still rendering their last voice: finishBlock waits. */
    bool renderAndClose();
    /** Waits for the workers still in the block, when renderAndClose said so. */
    void finishBlock(bool workersBusy);

    /** Any thread rendering a voice of the block: the voices given by `bits` are done. */
    void markFinished(unsigned bits) { finishedVoices.fetch_or(bits, std::memory_order_release); }
    /** The voices finished so far in this block, one bit each. */
    unsigned finished() const { return finishedVoices.load(std::memory_order_acquire); }

private:
    class Worker;

    void renderShared(int thread);
    void workerLoop(int worker);

    std::function<void(int)> render;
    std::unique_ptr<Worker> workers[voiceCount];
    SyncEvent startEvents[voiceCount], doneEvents[voiceCount];
    std::atomic<bool> stopping{false};
    /** Workers woken for a threaded block besides the audio thread: one per other core. */
    int helperCount = 1;
    // The voices of a threaded block that have something to render and the threads sharing
    // them, written by the audio thread before it wakes the workers; a thread takes a voice by
    // setting its bit in claimedVoices.
    int sharedVoices[voiceCount] = {};
    int sharedVoiceCount = 0;
    int sharedThreadCount = 1;
    // The two words every thread of a block writes, on a line of their own: the list above,
    // which the workers only read, and the fields below stay in their readers' caches.
    alignas(cacheLineSize) std::atomic<unsigned> claimedVoices{0};
    std::atomic<int> blockCounter{0}; // the block's workers and whether it is open
    alignas(cacheLineSize) std::atomic<unsigned> finishedVoices{0};
    /** Whether the last threaded block began soon after the one before it ended, as when
        rendering offline or near full load. The workers then wait for the next block spinning
        for a while instead of sleeping: waking a sleeping thread takes tens of microseconds,
        hundreds on a virtual machine, which is most of a voice's share of a short block.
        Written by the audio thread, read by the workers. */
    std::atomic<bool> blocksBackToBack{false};
    /** When the audio thread last finished a threaded block's voices (steady clock, in
        microseconds). Audio thread. */
    juce::int64 lastBlockEndUs = 0;

    JUCE_DECLARE_NON_COPYABLE(VoiceThreadPool)
};
