// Host state: the sound as a preset block.
#include "engine/ZimlaAudioProcessor.h"

void ZimlaAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    destData.reset();
}

void ZimlaAudioProcessor::setStateInformation(const void*, int) {}
