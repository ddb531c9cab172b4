// The audio player that drives the processor from the device's callback, and takes device MIDI
// itself when the main window has no on-screen keyboard to route it through.
#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>

class MyAudioProcessorPlayer : public juce::AudioProcessorPlayer
{
public:
    using juce::AudioProcessorPlayer::AudioProcessorPlayer;

    /** Queues a copy of the message for the next block, channel messages moved to channel 1
        (the channel the on-screen keyboard plays on) and stamped with the time of arrival.
        MIDI input thread. */
    void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message) override;

    /** Whether a device is calling the player. A device that goes away by itself (a JACK
        server that ends, a card unplugged) stops its callback without the device manager
        noticing, so this is what tells that the sound stopped. Any thread. */
    bool isDevicePlaying() const { return devicePlaying.load(std::memory_order_relaxed); }

    void audioDeviceAboutToStart(juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;
    void audioDeviceError(const juce::String& message) override;

private:
    std::atomic<bool> devicePlaying{false};
};
