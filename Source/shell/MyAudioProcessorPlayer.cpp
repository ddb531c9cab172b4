// Device MIDI into the player's queue when no keyboard component routes it.
#include "shell/MyAudioProcessorPlayer.h"

void MyAudioProcessorPlayer::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message)
{
    juce::MidiMessage copy(message);
    const auto* data = copy.getRawData();
    if (copy.getRawDataSize() > 0 && data[0] < 0xf0)
        copy.setChannel(1); // keeps the upper four bits of the status byte
    // The queue places a message by its stamp against the last block. A sender's stamp may be
    // missing or on another clock: one ahead of ours makes the queue drop the messages waiting
    // before it, one far off overflows the position. So the message is stamped on arrival, as
    // the keyboard route stamps what it passes on.
    copy.setTimeStamp(juce::Time::getMillisecondCounterHiRes() * 0.001);
    getMidiMessageCollector().addMessageToQueue(copy);
}

// These come from the device's own thread (JACK's, when its server ends), never from the
// audio callback itself.
void MyAudioProcessorPlayer::audioDeviceAboutToStart(juce::AudioIODevice* device)
{
    juce::AudioProcessorPlayer::audioDeviceAboutToStart(device);
    devicePlaying = true;
}

void MyAudioProcessorPlayer::audioDeviceStopped()
{
    devicePlaying = false;
    juce::AudioProcessorPlayer::audioDeviceStopped();
}

void MyAudioProcessorPlayer::audioDeviceError(const juce::String& message)
{
    devicePlaying = false;
    juce::AudioProcessorPlayer::audioDeviceError(message);
}
