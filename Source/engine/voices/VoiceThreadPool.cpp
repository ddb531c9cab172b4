// The voice threads' hand-off. Each thread starts at its own place in the shared list and goes
// round it, so with the same keys held a thread renders the same voices block after block,
// whose buffers its core still has in its caches.
#include "engine/voices/VoiceThreadPool.h"

#include <algorithm>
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

class VoiceThreadPool::Worker : public juce::Thread
{
public:
    Worker(VoiceThreadPool& p, int w) : juce::Thread("Voice Thread" + juce::String(w)), pool(p), index(w) {}
    void run() override { pool.workerLoop(index); }

private:
    VoiceThreadPool& pool;
    int index;
};

void VoiceThreadPool::workerLoop(int worker)
{
    juce::ScopedNoDenormals noDenormals;
    doneEvents[worker].signal(); // ready
    for (;;)
    {
        if (blocksBackToBack.load(std::memory_order_relaxed))
            startEvents[worker].wait(backToBackGap);
        else
            startEvents[worker].wait();
        if (stopping)
            return;
        int state = blockCounter.load(std::memory_order_relaxed);
        bool joined = false;
        while (!joined && (state & blockOpen) != 0)
            joined = blockCounter.compare_exchange_weak(state, state + oneWorker, std::memory_order_acquire,
                                                        std::memory_order_relaxed);
        if (!joined)
            continue; // too late for its block: the audio thread rendered the rest
        renderShared(worker + 1);
        const int before = blockCounter.fetch_sub(oneWorker, std::memory_order_acq_rel);
        // The last worker out of a closed block tells the audio thread waiting for it.
        if ((before & blockOpen) == 0 && (before & workerMask) == oneWorker)
            doneEvents[0].signal();
    }
}

void VoiceThreadPool::renderShared(int thread)
{
    const int count = sharedVoiceCount;
    const int first = thread * count / sharedThreadCount;
    for (int k = 0; k < count; ++k)
    {
        const int i = (first + k) % count;
        const unsigned bit = 1u << i;
        if ((claimedVoices.load(std::memory_order_relaxed) & bit) != 0)
            continue;
        if ((claimedVoices.fetch_or(bit, std::memory_order_relaxed) & bit) == 0)
            render(sharedVoices[i]);
    }
}

void VoiceThreadPool::beginBlock()
{
    blocksBackToBack.store(steadyMicroseconds() - lastBlockEndUs < backToBackGap.count(),
                           std::memory_order_relaxed);
    finishedVoices.store(0, std::memory_order_relaxed);
    sharedVoiceCount = 0;
}

void VoiceThreadPool::openBlock()
{
    const int helpers = std::min(sharedVoiceCount - 1, helperCount);
    sharedThreadCount = std::max(helpers, 0) + 1;
    claimedVoices.store(0, std::memory_order_relaxed);
    // Opening the block publishes the list to the workers that join it.
    blockCounter.store(blockOpen, std::memory_order_release);
    for (int h = 0; h < helpers; ++h)
        startEvents[h].signal();
}

bool VoiceThreadPool::renderAndClose()
{
    renderShared(0);
    const int state = blockCounter.fetch_and(~blockOpen, std::memory_order_acq_rel);
    return (state & workerMask) != 0;
}

void VoiceThreadPool::finishBlock(bool workersBusy)
{
    if (workersBusy)
        doneEvents[0].wait(workerFinishSpins);
    lastBlockEndUs = steadyMicroseconds();
}

void VoiceThreadPool::start(std::function<void(int)> renderVoice)
{
    render = std::move(renderVoice);
    // The audio thread renders too, so one worker per other core keeps every core busy.
    helperCount = std::clamp(usableCores() - 1, 1, voiceCount - 1);
    for (int w = 0; w < voiceCount; ++w)
    {
        workers[w] = std::make_unique<Worker>(*this, w);
        workers[w]->startThread(juce::Thread::Priority::highest);
        doneEvents[w].wait(); // consumes the ready signal
    }
}

VoiceThreadPool::VoiceThreadPool() = default;

VoiceThreadPool::~VoiceThreadPool()
{
    stop();
}

void VoiceThreadPool::stop()
{
    if (!isRunning())
        return;
    stopping = true;
    for (auto& e : startEvents)
        e.signal();
    for (auto& w : workers)
        while (w->isThreadRunning())
            juce::Thread::sleep(2);
    stopping = false;
    for (auto& w : workers)
        w.reset();
    // Anything signalled but never waited for must not leak into the next start-up.
    for (int w = 0; w < voiceCount; ++w)
    {
        startEvents[w].reset();
        doneEvents[w].reset();
    }
}
