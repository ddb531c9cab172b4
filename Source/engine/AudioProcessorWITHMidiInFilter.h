// The processor bases: a plain JUCE processor, and one that filters its incoming MIDI by
// channel and note range before using it.
#pragma once

#include "engine/RelaxedAtomic.h"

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
    // thread at the next block, without a lock: a change mid-block is harmless.
    RelaxedAtomic<bool> filterMidiChannel = false;
    RelaxedAtomic<int> midiChannel = 1;
    RelaxedAtomic<bool> filterMidiRange = false;
    RelaxedAtomic<int> highestNote = 127;
    RelaxedAtomic<int> lowestNote = 0;

protected:
    /** Reserves room for `bytes` of MIDI data in the filter's scratch buffer. Not audio thread. */
    void reserveMidiFilterScratch(int bytes) { midiFilterScratch.ensureSize((size_t)bytes); }

private:
    juce::MidiBuffer midiFilterScratch;
};
