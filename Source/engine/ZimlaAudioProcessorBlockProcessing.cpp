// The audio callback.
#include "engine/ZimlaAudioProcessor.h"

void ZimlaAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const juce::ScopedLock engineLock(*this);
    FilterByMidiChannelAndNoteLimits(midi);
    // Voices are not rendered yet: the block is silent.
    buffer.clear();
}

void ZimlaAudioProcessor::processReplacingExecute(int, int, int) {}
void ZimlaAudioProcessor::processReplacingExecuteMono(int, int) {}
