// A JACK MIDI input port for the application while it plays through JACK: JUCE's JACK device
// carries audio only, and on a JACK system MIDI sources (sequencers, bridges of hardware ports)
// are JACK ports. The port is a client of its own, "<name>-MIDI:in", on the same server and in
// the same cycles as the audio client. libjack is loaded at run time, so the application also
// runs where JACK is not installed.
//
// Timing: JACK gives each event its frame in the cycle. The port's process callback stamps it
// with its absolute frame and queues it, lock-free, in room reserved beforehand; the processor,
// at the start of each block, takes the events of that block and places each exactly one period
// after its frame. The period is the latency whichever client the server runs first in a
// cycle, so every event has the same one and the spacing of the notes is kept to the sample.
// Nothing runs between cycles: no thread waits for messages.
#pragma once

#include "common/TimedMidiSource.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <cstdint>

class JackMidiInput : public TimedMidiSource
{
public:
    JackMidiInput() = default;
    ~JackMidiInput() override;

    /** Opens the client and its port; false when libjack or a running server is missing. With
        `toChannelOne`, channel messages move to channel 1, as device MIDI does when no
        keyboard routes it. Hand it to the processor (SoundController::setTimedMidiSource)
        afterwards. Message thread. */
    bool open(const juce::String& applicationName, bool toChannelOne);
    /** Disconnects. Take it from the processor first. Message thread. */
    void close();
    bool isOpen() const { return client != nullptr; }
    /** The port's full name, for connecting to it ("Zimla-MIDI:in"); empty while closed. */
    juce::String portName() const;

    /** The next note-on or note-off that came in, for showing it on a keyboard; false when
        none waits. Message thread. */
    bool takeNoteToShow(juce::MidiMessage& message);
    /** A file descriptor that becomes readable when notes wait to be shown (an eventfd, read
        empty by takeNoteToShow); -1 while closed. */
    int noteToShowSignal() const { return signal; }

    /** Audio thread, JACK's process thread of the audio client: see TimedMidiSource. */
    void addEventsForBlock(juce::MidiBuffer& midi, int numSamples) override;

    /** Where an event sent at `eventFrame` plays in the block of `numSamples` samples that
        begins at `blockStart` (JACK frames, which wrap): one period later, or at the block's
        start when it is late; -1 when it belongs to the next block. */
    static int positionInBlock(std::uint32_t eventFrame, std::uint32_t blockStart, int numSamples);

private:
    static int processCallback(std::uint32_t frames, void* self);
    /** JACK's process thread of this client: stamps and queues the cycle's short messages. */
    void process(std::uint32_t frames);

    struct TimedMessage
    {
        std::uint32_t frame; // absolute, JACK's frame counter (wraps)
        std::uint8_t bytes[3];
        std::uint8_t size;
    };
    static constexpr int queueSize = 1024;
    std::array<TimedMessage, queueSize> queue{};
    juce::AbstractFifo fifo{queueSize};

    // Notes for the keyboard on screen, from JACK's thread to the message thread.
    static constexpr int showQueueSize = 256;
    std::array<TimedMessage, showQueueSize> showQueue{};
    juce::AbstractFifo showFifo{showQueueSize};
    int signal = -1;

    void* client = nullptr; // jack_client_t
    void* port = nullptr;   // jack_port_t
    bool channelOne = false;
};
