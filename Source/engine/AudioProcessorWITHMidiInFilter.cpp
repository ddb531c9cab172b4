// MIDI-in filter: channel and inclusive note-range tests.
#include "engine/AudioProcessorWITHMidiInFilter.h"

bool AudioProcessorWITHMidiInFilter::IsOkWithMidiInChannelSelectedAndNoteLimits(const juce::MidiMessage& m)
{
    // getChannel() is 0 for system messages, so they never pass the channel filter; a channel
    // outside 1..16 (only reachable through edited settings) must not let them through either.
    if (filterMidiChannel && (midiChannel < 1 || midiChannel > 16 || m.getChannel() != midiChannel))
        return false;
    if (!filterMidiRange)
        return true;
    if (!m.isNoteOnOrOff()) // status 0x80..0x9F
        return true;
    const int note = m.getNoteNumber();
    return note <= highestNote && note >= lowestNote;
}

void AudioProcessorWITHMidiInFilter::FilterByMidiChannelAndNoteLimits(juce::MidiBuffer& buffer)
{
    if (!filterMidiChannel && !filterMidiRange)
        return;
    midiFilterScratch.clear();
    for (const auto metadata : buffer)
    {
        const auto message = metadata.getMessage();
        if (IsOkWithMidiInChannelSelectedAndNoteLimits(message))
            midiFilterScratch.addEvent(metadata.data, metadata.numBytes, metadata.samplePosition);
    }
    // Copy back rather than swap: the host's buffer keeps its own storage, which already held
    // at least this many events, so neither buffer grows on the audio thread.
    buffer.clear();
    for (const auto metadata : midiFilterScratch)
        buffer.addEvent(metadata.data, metadata.numBytes, metadata.samplePosition);
}
