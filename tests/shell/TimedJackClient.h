// A JACK client of the test's own that plays like a sequencer and listens like a recorder in the
// same process cycle: it writes short notes at exact frames into its MIDI output and records its
// audio input with the frame of every sample, so that the time from a note's frame to the sound
// it makes can be read in samples, free of any clock but JACK's.
#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace jack_test
{
class TimedJackClient
{
public:
    /** Opens client `name` with the ports "out" (MIDI) and "in" (audio) on the test's server and
        activates it; `why` says why not where that fails. */
    explicit TimedJackClient(const juce::String& name);
    ~TimedJackClient();

    bool isOpen() const { return client != nullptr; }
    juce::String why;

    /** Connects two ports by their full names. */
    bool connect(const juce::String& source, const juce::String& destination);

    /** From the cycle after the next on: `notes` note-ons of `note` at `spacing` frames apart,
        the first `firstOffset` frames into its cycle, each released `length` frames later; the
        input is recorded from `spacing` frames before the first note to `spacing` frames after
        the last. Message thread; wait for finished() before reading the results. */
    void play(int notes, int note, std::uint32_t spacing, std::uint32_t length, std::uint32_t firstOffset);
    bool finished() const { return done.load(); }

    /** The absolute frames the note-ons were written at, and the recording, whose sample i was
        at frame recordStart() + i. Valid once finished(). */
    std::vector<std::uint32_t> noteFrames() const;
    std::uint32_t recordStart() const { return recordFrom; }
    const std::vector<float>& recording() const { return recorded; }
    std::uint32_t sampleRate() const { return rate; }
    std::uint32_t period() const { return periodFrames; }

private:
    static int processCallback(std::uint32_t frames, void* self);
    void process(std::uint32_t frames);

    void* client = nullptr;  // jack_client_t
    void* midiOut = nullptr; // jack_port_t
    void* audioIn = nullptr; // jack_port_t
    std::uint32_t rate = 0, periodFrames = 0;

    // Written by play() before `armed`, read by the process cycle after it.
    int noteCount = 0, noteNumber = 60;
    std::uint32_t noteSpacing = 0, noteLength = 0, offset = 0;
    std::atomic<bool> armed{false}, done{false};
    // The process cycle's own, read by the test once `done`.
    bool started = false;
    std::uint32_t firstNote = 0, recordFrom = 0;
    std::vector<float> recorded;
};
} // namespace jack_test
