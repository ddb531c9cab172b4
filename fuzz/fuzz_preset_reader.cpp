// Any bytes as a preset block: the reader stays inside the block and leaves a playable sound.
#include "engine/SoundController.h"

#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static EnginePtr engine = SoundController::createEngine();
    static SoundController sound = []
    {
        SoundController door(*engine);
        door.prepareToPlay(44100.0, 64);
        return door;
    }();
    // The host's form of the state: the sound and the output quality.
    sound.setHostState(juce::MemoryBlock(data, std::min<size_t>(size, 1 << 20)));
    juce::AudioBuffer<float> buffer(2, 64);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), 0);
    sound.processBlock(buffer, midi);
    return 0;
}
