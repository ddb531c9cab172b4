// MIDI-in filter: channel and inclusive note-range tests, and the ends of the notes it let in.
#include "engine/AudioProcessorWITHMidiInFilter.h"

bool AudioProcessorWITHMidiInFilter::IsOkWithMidiInChannelSelectedAndNoteLimits(const juce::MidiMessage& m)
{
    // getChannel() is 0 for system messages, so they never pass the channel filter; a channel
    // outside 1..16 (only reachable through edited settings) must not let them through either.
    const bool memberOfZone = mpeZone && midiChannel == 1 && m.getChannel() >= 2;
    if (filterMidiChannel && !memberOfZone &&
        (midiChannel < 1 || midiChannel > 16 || m.getChannel() != midiChannel))
        return false;
    if (!filterMidiRange)
        return true;
    if (!m.isNoteOnOrOff()) // status 0x80..0x9F
        return true;
    const int note = m.getNoteNumber();
    return note <= highestNote && note >= lowestNote;
}

bool AudioProcessorWITHMidiInFilter::passes(const juce::uint8* data, int size)
{
    const juce::MidiMessage message(data, size, 0.0);
    const bool ok = IsOkWithMidiInChannelSelectedAndNoteLimits(message);
    if (size < 3 || data[0] >= 0xF0)
        return ok;
    const int channel = data[0] & 0x0F;
    const int status = data[0] & 0xF0;
    const int d1 = data[1] & 0x7F, d2 = data[2] & 0x7F;
    auto& notes = notesLetIn[(size_t)channel];

    // A note the filter let start always gets its end, whatever the filter says by then: the
    // settings may change while a key is down, and a note whose release is dropped sounds on
    // until the sound is changed.
    if (status == 0x90 && d2 > 0)
    {
        if (ok)
            notes.set((size_t)d1);
        return ok;
    }
    if (status == 0x80 || status == 0x90)
    {
        const bool started = notes.test((size_t)d1);
        notes.reset((size_t)d1);
        return ok || started;
    }
    if (status == 0xB0 && d1 == 64) // sustain pedal: a pedal let down is let up again
    {
        const bool down = pedalLetDown.test((size_t)channel);
        pedalLetDown.set((size_t)channel, d2 > 63 ? (ok || down) : false);
        return ok || (d2 <= 63 && down);
    }
    if (status == 0xB0 && d1 == 123) // all notes off ends the notes let in on its channel
    {
        const bool any = notes.any();
        if (ok || any)
            notes.reset();
        return ok || any;
    }
    return ok;
}

void AudioProcessorWITHMidiInFilter::FilterByMidiChannelAndNoteLimits(juce::MidiBuffer& buffer)
{
    if (!filterMidiChannel && !filterMidiRange)
    {
        for (const auto metadata : buffer) // everything passes; only the notes are noted
            passes(metadata.data, metadata.numBytes);
        return;
    }
    midiFilterScratch.clear();
    bool dropped = false;
    for (const auto metadata : buffer)
    {
        if (passes(metadata.data, metadata.numBytes))
            midiFilterScratch.addEvent(metadata.data, metadata.numBytes, metadata.samplePosition);
        else
            dropped = true;
    }
    if (!dropped)
        return;
    // Copy back rather than swap: the host's buffer keeps its own storage, which already held
    // at least this many events, so neither buffer grows on the audio thread.
    buffer.clear();
    for (const auto metadata : midiFilterScratch)
        buffer.addEvent(metadata.data, metadata.numBytes, metadata.samplePosition);
}
