// The MIDI a render plays: from a note list or a Standard MIDI File, as channel messages with
// their times in seconds, in the order they are to be played.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>
#include <vector>

namespace zimla_cli
{
struct TimedMessage
{
    double seconds;
    juce::MidiMessage message;
};

/** Events in play order; events at the same time keep their order. */
using EventSchedule = std::vector<TimedMessage>;

/** Reads "NOTE:START-END[:VELOCITY],..." (times in seconds, velocity 100 by default) into
    note-on and note-off messages on channel 1. A note that ends where another starts on the
    same key is released before the new one is struck. False with `error` on any fault. */
bool parseNoteList(const std::string& list, EventSchedule& events, std::string& error);

/** Every channel message of every track of a Standard MIDI File (`path` relative to the
    working directory), its time converted to
    seconds with the file's tempo map. False with `error` when the file cannot be read, is no
    MIDI file, or holds no channel message. */
bool readMidiFile(const std::string& path, EventSchedule& events, std::string& error);

/** Time of the last event, 0 for none. */
double lastEventTime(const EventSchedule& events);
} // namespace zimla_cli
