// A voice's worker thread: renders its voice between the start and done events the audio
// thread signals (ZimlaEngineVoiceThreads.cpp).
#pragma once

#include "engine/ZimlaEngine.h"

class ZimlaEngine::VoiceThread : public juce::Thread
{
public:
    VoiceThread(ZimlaEngine* processor, int voice);
    void run() override;

private:
    ZimlaEngine* processor;
    int voice;
};
