// The audio player that drives the processor from the device's callback, and takes device MIDI
// itself when the main window has no on-screen keyboard to route it through.
#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

class MyAudioProcessorPlayer : public juce::AudioProcessorPlayer
{
public:
    using juce::AudioProcessorPlayer::AudioProcessorPlayer;

    /** Queues a copy of the message for the next block, channel messages moved to channel 1
        (the channel the on-screen keyboard plays on) and stamped with the time of arrival.
        MIDI input thread. */
    void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message) override;
};
