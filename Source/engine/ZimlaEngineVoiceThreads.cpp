// Threaded blocks: which voices the voice threads (engine/voices/VoiceThreadPool) share, what
// rendering one of them means, and the mix of the voices finished while the last workers render.
#include "engine/ZimlaEngine.h"

/** Renders voice v (with voice 1 when the Doradirar line takes both) and marks it
    finished for the audio thread's mix. */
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
            voiceThreads.markFinished(3u);
        }
        return;
    }
    processReplacing(v);
    voiceThreads.markFinished(1u << v);
}

/** Adds the finished voices from `mixed` on into mixBuffer, in voice order, until one is
    not finished; returns the new count. */
int ZimlaEngine::mixFinishedVoices(int mixed)
{
    const unsigned finished = voiceThreads.finished();
    double* __restrict mix = mixBuffer.data();
    for (; mixed < voiceCount && (finished & (1u << mixed)) != 0; ++mixed)
    {
        const double* __restrict out = voiceOutput[mixed].data();
        for (int i = 0; i < sampleCount; ++i)
            mix[i] += out[i];
    }
    return mixed;
}

bool ZimlaEngine::isQuietVoice(int v) const
{
    return voices.voiceStates[v].state == voiceIdle && voices.pendingEvents[v].empty();
}

/** Returns how many voices, from voice 0 on, it already added into mixBuffer. */
int ZimlaEngine::renderVoicesThreaded()
{
    voiceThreads.beginBlock();
    // A quiet voice costs a zeroing pass: done here, it is not worth a hand-off.
    for (int v = 0; v < voiceCount; ++v)
    {
        const bool lineVoices = voices.mode() == monopolyMode && v < 2;
        if (lineVoices && v == 1)
            continue; // rendered with voice 0
        const bool quiet = isQuietVoice(v) && (!lineVoices || isQuietVoice(1));
        if (quiet)
            renderVoiceOnItsThread(v);
        else
            voiceThreads.share(v);
    }
    voiceThreads.openBlock();
    std::fill(mixBuffer.data(), mixBuffer.data() + sampleCount, 0.0);
    // Every voice is taken once renderAndClose returns; the workers still rendering theirs are
    // waited for after mixing the voices finished so far, in the mix's order.
    const bool workersBusy = voiceThreads.renderAndClose();
    const int mixed = workersBusy ? mixFinishedVoices(0) : 0;
    voiceThreads.finishBlock(workersBusy);
    return mixed;
}

void ZimlaEngine::startVoiceThreads()
{
    voiceThreads.start([this](int v) { renderVoiceOnItsThread(v); });
}
