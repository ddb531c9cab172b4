// The processor bases: a plain JUCE processor, and one that filters its incoming MIDI by
// channel and note range before using it.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class AudioProcessorWITHOUTMidiInFilter : public juce::AudioProcessor
{
public:
    using juce::AudioProcessor::AudioProcessor;
};

class AudioProcessorWITHMidiInFilter : public AudioProcessorWITHOUTMidiInFilter
{
public:
    using AudioProcessorWITHOUTMidiInFilter::AudioProcessorWITHOUTMidiInFilter;

    /** The per-message test. Audio thread; reads the fields below without a lock. */
    virtual bool IsOkWithMidiInChannelSelectedAndNoteLimits(const juce::MidiMessage& m);

    /** Keeps, in order and at their sample positions, exactly the events that pass the test.
        Audio thread: reuses midiFilterScratch, so it allocates nothing once that buffer has
        grown to the largest block seen (prepareToPlay reserves it). */
    virtual void FilterByMidiChannelAndNoteLimits(juce::MidiBuffer& buffer);

    // Written by the filter window and at start-up on the message thread; read by the audio
    // thread at the next block. Plain values: a change mid-block is harmless.
    bool filterMidiChannel = false;
    int midiChannel = 1;
    bool filterMidiRange = false;
    int highestNote = 127;
    int lowestNote = 0;

protected:
    /** Reserves room for `bytes` of MIDI data in the filter's scratch buffer. Not audio thread. */
    void reserveMidiFilterScratch(int bytes) { midiFilterScratch.ensureSize((size_t)bytes); }

private:
    juce::MidiBuffer midiFilterScratch;
};
