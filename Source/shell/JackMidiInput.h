// A JACK MIDI input port for the application while it plays through JACK: JUCE's JACK device
// carries audio only, and on a JACK system MIDI sources (sequencers, bridges of hardware ports)
// are JACK ports. The port is a client of its own, "<name>-MIDI:in"; whatever the user connects
// to it is delivered like device MIDI. libjack is loaded at run time, so the application also
// runs where JACK is not installed.
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <cstdint>

class JackMidiInput : private juce::Thread
{
public:
    JackMidiInput();
    ~JackMidiInput() override;

    /** Opens the client and its port and starts delivering to `receiver`; false when libjack or
        a running server is missing. Message thread. */
    bool open(const juce::String& applicationName, juce::MidiInputCallback& receiver);
    /** Disconnects; no message reaches the receiver afterwards. Message thread. */
    void close();
    bool isOpen() const { return client != nullptr; }
    /** The port's full name, for connecting to it ("Zimla-MIDI:in"); empty while closed. */
    juce::String portName() const;

private:
    static int processCallback(std::uint32_t frames, void* self);
    /** JACK's process thread: copies the block's short messages into the queue, nothing else. */
    void process(std::uint32_t frames);
    /** Hands queued messages to the receiver, a millisecond at most after they came. */
    void run() override;

    struct ShortMessage
    {
        std::uint8_t bytes[3];
        std::uint8_t size;
    };
    static constexpr int queueSize = 1024;
    std::array<ShortMessage, queueSize> queue{};
    juce::AbstractFifo fifo{queueSize};

    void* client = nullptr; // jack_client_t
    void* port = nullptr;   // jack_port_t
    juce::MidiInputCallback* receiver = nullptr;
};
