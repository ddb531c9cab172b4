// A voice's worker thread: renders its voice between the start and done events the audio
// thread signals (ZimlaAudioProcessorVoiceThreads.cpp).
#pragma once

#include "engine/ZimlaAudioProcessor.h"

class ZimlaAudioProcessor::VoiceThread : public juce::Thread
{
public:
    VoiceThread(ZimlaAudioProcessor* processor, int voice);
    void run() override;

private:
    ZimlaAudioProcessor* processor;
    int voice;
};
