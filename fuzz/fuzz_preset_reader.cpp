// Any bytes as a preset block: the reader stays inside the block and leaves a playable sound.
#include "engine/ZimlaAudioProcessor.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ZimlaAudioProcessor* processor = []
    {
        auto* p = new ZimlaAudioProcessor();
        p->prepareToPlay(44100.0, 64);
        return p;
    }();
    processor->setStateInformation(data, (int)std::min<size_t>(size, 1 << 20));
    juce::AudioBuffer<float> buffer(2, 64);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), 0);
    processor->processBlock(buffer, midi);
    return 0;
}
