// Any bytes as a stream of MIDI events, blocks and host block sizes into processBlock.
#include "engine/SoundController.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static EnginePtr engine = SoundController::createEngine();
    static SoundController sound = []
    {
        SoundController door(*engine);
        door.prepareToPlay(44100.0, 128);
        door.setFormula({FormulaSlot::waveform}, "sin(VCO1) * ENV1 * vel + mdw * aft * ptb");
        return door;
    }();
    if (size < 2)
        return 0;
    sound.setVoiceMode(VoiceMode(data[0] % 3));
    juce::AudioBuffer<float> buffer(2, 256); // longer than announced: played in pieces
    juce::MidiBuffer midi;
    for (size_t i = 1; i + 3 < size; i += 4)
    {
        const juce::uint8 bytes[3] = {(juce::uint8)(0x80 | data[i]), (juce::uint8)(data[i + 1] & 0x7F),
                                      (juce::uint8)(data[i + 2] & 0x7F)};
        midi.addEvent(bytes, 3, data[i + 3]);
    }
    sound.processBlock(buffer, midi);
    return 0;
}
