// The engine's bases: a plain one, and one that filters its incoming MIDI by channel and note
// range before using it. They carry no plug-in API (the JUCE processor is the face in plugin/,
// which owns the engine), so that the engine builds without JUCE's GUI modules.
#pragma once

#include "common/RelaxedAtomic.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <bitset>

class AudioProcessorWITHOUTMidiInFilter
{
public:
    virtual ~AudioProcessorWITHOUTMidiInFilter() = default;
};

class AudioProcessorWITHMidiInFilter : public AudioProcessorWITHOUTMidiInFilter
{
public:
    /** The per-message test. Audio thread; reads the fields below without a lock. */
    virtual bool IsOkWithMidiInChannelSelectedAndNoteLimits(const juce::MidiMessage& m);

    /** Keeps, in order and at their sample positions, the events that pass the test, and the
        ends of the notes it let in before: the note-off (or all-notes-off) of a note and the
        pedal release after a pedal press that passed, even when the settings changed since.
        Audio thread: reuses midiFilterScratch, so it allocates nothing once that buffer has
        grown to the largest block seen (prepareToPlay reserves it). */
    virtual void FilterByMidiChannelAndNoteLimits(juce::MidiBuffer& buffer);

    // Written by the filter window and at start-up on the message thread; read by the audio
    // thread at the next block, without a lock: a change mid-block is harmless.
    RelaxedAtomic<bool> filterMidiChannel = false;
    RelaxedAtomic<int> midiChannel = 1;
    RelaxedAtomic<bool> filterMidiRange = false;
    RelaxedAtomic<int> highestNote = 127;
    RelaxedAtomic<int> lowestNote = 0;
    /** MPE is on: the channel field names the master channel, and when that is channel 1 the
        lower zone's member channels 2..16 pass with it. */
    RelaxedAtomic<bool> mpeZone = false;

protected:
    /** Reserves room for `bytes` of MIDI data in the filter's scratch buffer. Not audio thread. */
    void reserveMidiFilterScratch(int bytes) { midiFilterScratch.ensureSize((size_t)bytes); }

private:
    /** The test, plus the ends of what was let in; records what it lets in. Audio thread. */
    bool passes(const juce::uint8* data, int size);

    juce::MidiBuffer midiFilterScratch;
    // Audio thread only: the notes let in and not yet ended, and the pedals let down, per channel.
    std::array<std::bitset<128>, 16> notesLetIn{};
    std::bitset<16> pedalLetDown{};
};
