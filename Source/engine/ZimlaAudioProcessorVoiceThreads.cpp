// Voice threads: one worker per voice, started by prepareToPlay and stopped by
// releaseResources, rendering its voice between a start and a done event of each block.
#include "engine/ZimlaAudioProcessor.h"

ZimlaAudioProcessor::VoiceThread::VoiceThread(ZimlaAudioProcessor* p, int v)
    : juce::Thread("Voice Thread" + juce::String(v)), processor(p), voice(v)
{
}

void ZimlaAudioProcessor::VoiceThread::run()
{
    juce::ScopedNoDenormals noDenormals;
    processor->doneEvents[voice].signal(); // ready
    for (;;)
    {
        processor->startEvents[voice].wait();
        if (processor->stopThreads)
            return;
        processor->renderVoiceOnItsThread(voice);
        processor->doneEvents[voice].signal();
    }
}

void ZimlaAudioProcessor::renderVoiceOnItsThread(int v)
{
    // In Doradirar mode voices 0 and 1 pass the line to each other inside a block: the first
    // thread renders both, in order, so the result is that of serial rendering.
    if (polyMode == monopolyMode && v < 2)
    {
        if (v == 0)
        {
            processReplacing(0);
            processReplacing(1);
        }
        return;
    }
    processReplacing(v);
}

void ZimlaAudioProcessor::startVoiceThreads()
{
    for (int v = 0; v < voiceCount; ++v)
    {
        voiceThreads[v] = std::make_unique<VoiceThread>(this, v);
        voiceThreads[v]->startThread(juce::Thread::Priority::highest);
        doneEvents[v].wait(); // consumes the ready signal
    }
}

void ZimlaAudioProcessor::stopVoiceThreads()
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
        startEvents[v].signalled = false;
        doneEvents[v].signalled = false;
    }
}
