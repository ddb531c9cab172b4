// Voice threads: one worker per voice, started by prepareToPlay and stopped by
// releaseResources. In a threaded block the voices that have something to render are shared
// out: the audio thread and as many workers as there are other cores take them one at a time
// until none is left, so no core waits while another renders several voices, and a block
// with nothing to render wakes nobody. Each thread starts at its own place in the list and
// goes round it, so with the same keys held a thread renders the same voices block after
// block, whose buffers its core still has in its caches.
#include "engine/VoiceThread.h"
#include "engine/ZimlaEngine.h"

#include <chrono>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace
{
// The counter of a threaded block packs two things, so that joining and leaving are single
// atomic steps: the workers inside the block, and whether the block still admits workers. A
// worker that wakes after the audio thread has closed the block stays out, so the audio thread
// never waits for a worker that did not start in time.
constexpr int oneWorker = 0x100;
constexpr int workerMask = 0xff00;
constexpr int blockOpen = 0x10000;
// The workers still inside a closed block are rendering their last voice, which takes tens
// of microseconds: spinning about that long saves the audio thread a sleep and a wake-up.
constexpr int workerFinishSpins = 4000;
// Blocks that follow each other closer than this keep the workers spinning between them; it is
// also how long a worker spins before it sleeps. Longer gaps (a host playing in real time with
// time to spare) let them sleep, so that an idle engine costs no processor time.
constexpr std::chrono::microseconds backToBackGap{250};

/** The cores this process may run on: fewer than the machine has when it is pinned (taskset, a
    container's share). More workers than cores would take turns on them, and a worker waiting
    for its turn holds back the block. */
int usableCores()
{
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(CPU_COUNT(&set), 1);
#endif
    return (int)std::thread::hardware_concurrency();
}

juce::int64 steadyMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

ZimlaEngine::VoiceThread::VoiceThread(ZimlaEngine* p, int v)
    : juce::Thread("Voice Thread" + juce::String(v)), processor(p), voice(v)
{
}

void ZimlaEngine::VoiceThread::run()
{
    juce::ScopedNoDenormals noDenormals;
    processor->doneEvents[voice].signal(); // ready
    for (;;)
    {
        if (processor->blocksBackToBack.load(std::memory_order_relaxed))
            processor->startEvents[voice].wait(backToBackGap);
        else
            processor->startEvents[voice].wait();
        if (processor->stopThreads)
            return;
        auto& counter = processor->nextSharedVoice;
        int state = counter.load(std::memory_order_relaxed);
        bool joined = false;
        while (!joined && (state & blockOpen) != 0)
            joined = counter.compare_exchange_weak(state, state + oneWorker, std::memory_order_acquire,
                                                   std::memory_order_relaxed);
        if (!joined)
            continue; // too late for its block: the audio thread rendered the rest
        processor->renderSharedVoices(voice + 1);
        const int before = counter.fetch_sub(oneWorker, std::memory_order_acq_rel);
        // The last worker out of a closed block tells the audio thread waiting for it.
        if ((before & blockOpen) == 0 && (before & workerMask) == oneWorker)
            processor->doneEvents[0].signal();
    }
}

void ZimlaEngine::renderVoiceOnItsThread(int v)
{
    // In Doradirar mode voices 0 and 1 pass the line to each other inside a block: the first
    // thread renders both, in order, so the result is that of serial rendering.
    if (voices.mode() == monopolyMode && v < 2)
    {
        if (v == 0)
        {
            processReplacing(0);
            processReplacing(1);
            finishedVoices.fetch_or(3u, std::memory_order_release);
        }
        return;
    }
    processReplacing(v);
    finishedVoices.fetch_or(1u << v, std::memory_order_release);
}

int ZimlaEngine::mixFinishedVoices(int mixed)
{
    const unsigned finished = finishedVoices.load(std::memory_order_acquire);
    double* __restrict mix = mixBuffer.data();
    for (; mixed < voiceCount && (finished & (1u << mixed)) != 0; ++mixed)
    {
        const double* __restrict out = voiceOutput[mixed].data();
        for (int i = 0; i < sampleCount; ++i)
            mix[i] += out[i];
    }
    return mixed;
}

void ZimlaEngine::renderSharedVoices(int thread)
{
    const int count = sharedVoiceCount;
    const int start = thread * count / sharedThreadCount;
    for (int k = 0; k < count; ++k)
    {
        const int i = (start + k) % count;
        const unsigned bit = 1u << i;
        if ((claimedVoices.load(std::memory_order_relaxed) & bit) != 0)
            continue;
        if ((claimedVoices.fetch_or(bit, std::memory_order_relaxed) & bit) == 0)
            renderVoiceOnItsThread(sharedVoices[i]);
    }
}

bool ZimlaEngine::isQuietVoice(int v) const
{
    return voices.voiceStates[v].state == voiceIdle && voices.pendingEvents[v].empty();
}

int ZimlaEngine::renderVoicesThreaded()
{
    blocksBackToBack.store(steadyMicroseconds() - lastThreadedBlockEndUs < backToBackGap.count(),
                           std::memory_order_relaxed);
    // A quiet voice costs a zeroing pass: done here, it is not worth a hand-off.
    finishedVoices.store(0, std::memory_order_relaxed);
    sharedVoiceCount = 0;
    for (int v = 0; v < voiceCount; ++v)
    {
        const bool lineVoices = voices.mode() == monopolyMode && v < 2;
        if (lineVoices && v == 1)
            continue; // rendered with voice 0
        const bool quiet = isQuietVoice(v) && (!lineVoices || isQuietVoice(1));
        if (quiet)
            renderVoiceOnItsThread(v);
        else
            sharedVoices[sharedVoiceCount++] = v;
    }
    const int helpers = std::min(sharedVoiceCount - 1, helperThreadCount);
    sharedThreadCount = std::max(helpers, 0) + 1;
    claimedVoices.store(0, std::memory_order_relaxed);
    // Opening the block publishes the list to the workers that join it.
    nextSharedVoice.store(blockOpen, std::memory_order_release);
    for (int h = 0; h < helpers; ++h)
        startEvents[h].signal();
    std::fill(mixBuffer.data(), mixBuffer.data() + sampleCount, 0.0);
    renderSharedVoices(0);
    // Every voice is taken: close the block, then wait for the workers still rendering theirs,
    // meanwhile mixing the voices finished so far, in the mix's order.
    const int state = nextSharedVoice.fetch_and(~blockOpen, std::memory_order_acq_rel);
    int mixed = 0;
    if ((state & workerMask) != 0)
    {
        mixed = mixFinishedVoices(0);
        doneEvents[0].wait(workerFinishSpins);
    }
    lastThreadedBlockEndUs = steadyMicroseconds();
    return mixed;
}

void ZimlaEngine::startVoiceThreads()
{
    // The audio thread renders too, so one worker per other core keeps every core busy.
    helperThreadCount = std::clamp(usableCores() - 1, 1, voiceCount - 1);
    for (int v = 0; v < voiceCount; ++v)
    {
        voiceThreads[v] = std::make_unique<VoiceThread>(this, v);
        voiceThreads[v]->startThread(juce::Thread::Priority::highest);
        doneEvents[v].wait(); // consumes the ready signal
    }
}

void ZimlaEngine::stopVoiceThreads()
{
    if (!voiceThreads[0])
        return;
    stopThreads = true;
    for (auto& e : startEvents)
        e.signal();
    for (auto& t : voiceThreads)
        while (t->isThreadRunning())
            juce::Thread::sleep(2);
    stopThreads = false;
    for (auto& t : voiceThreads)
        t.reset();
    // Anything signalled but never waited for must not leak into the next start-up.
    for (int v = 0; v < voiceCount; ++v)
    {
        startEvents[v].reset();
        doneEvents[v].reset();
    }
}
