// Device MIDI into the player's queue when no keyboard component routes it.
#include "shell/MyAudioProcessorPlayer.h"

void MyAudioProcessorPlayer::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message)
{
    juce::MidiMessage copy(message);
    const auto* data = copy.getRawData();
    if (copy.getRawDataSize() > 0 && data[0] < 0xf0)
        copy.setChannel(1); // keeps the upper four bits of the status byte
    getMidiMessageCollector().addMessageToQueue(copy);
}
