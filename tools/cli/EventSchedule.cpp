// Building a render's MIDI from a note list or a Standard MIDI File.
#include "EventSchedule.h"

#include "CliSupport.h"

#include <algorithm>

namespace zimla_cli
{
namespace
{
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

std::string trimmed(const std::string& s)
{
    const size_t first = s.find_first_not_of(" \t");
    return first == std::string::npos ? std::string()
                                      : s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

struct Note
{
    int key, velocity;
    double start, end;
};

bool parseNote(const std::string& item, Note& note)
{
    const auto fields = split(item, ':');
    if (fields.size() < 2 || fields.size() > 3)
        return false;
    // START-END: the dash between them is the first one with a number on either side, so that
    // times written with an exponent ("1.04e-05") read as they do everywhere else.
    const std::string& times = fields[1];
    double start = 0.0, end = 0.0;
    bool timesRead = false;
    for (size_t dash = times.find('-'); dash != std::string::npos && !timesRead;
         dash = times.find('-', dash + 1))
        timesRead =
            parseFiniteNumber(times.substr(0, dash), start) && parseFiniteNumber(times.substr(dash + 1), end);
    long long key = 0, velocity = 100;
    if (!timesRead || !parseInteger(fields[0], 0, 127, key) ||
        (fields.size() == 3 && !parseInteger(fields[2], 1, 127, velocity)))
        return false;
    // A note must sound: one that ended as it began would leave its note-off before its note-on.
    if (start < 0.0 || end <= start)
        return false;
    note = {(int)key, (int)velocity, start, end};
    return true;
}
} // namespace

bool parseNoteList(const std::string& list, EventSchedule& events, std::string& error)
{
    std::vector<Note> notes;
    for (const auto& raw : split(list, ','))
    {
        const std::string item = trimmed(raw);
        Note note{};
        if (!parseNote(item, note))
        {
            error = "malformed note " + quote(item) + " in --notes (expected NOTE:START-END[:VELOCITY], " +
                    "key 0..127, times in seconds with END after START, velocity 1..127)";
            return false;
        }
        notes.push_back(note);
    }

    // Note-offs go first so that, at equal times, the stable sort releases before it strikes.
    events.clear();
    for (const auto& n : notes)
        events.push_back({n.end, juce::MidiMessage::noteOff(1, n.key)});
    for (const auto& n : notes)
        events.push_back({n.start, juce::MidiMessage::noteOn(1, n.key, (juce::uint8)n.velocity)});
    std::stable_sort(events.begin(), events.end(),
                     [](const TimedMessage& a, const TimedMessage& b) { return a.seconds < b.seconds; });
    return true;
}

bool readMidiFile(const std::string& path, EventSchedule& events, std::string& error)
{
    const juce::File file = fileFromArgument(path);
    const std::string name = quote(path);
    if (!file.existsAsFile())
    {
        error = "no MIDI file " + name;
        return false;
    }
    juce::FileInputStream stream(file);
    juce::MidiFile midi;
    if (!stream.openedOk())
    {
        error = "cannot read " + name;
        return false;
    }
    if (!midi.readFrom(stream))
    {
        error = name + " is not a Standard MIDI File";
        return false;
    }
    midi.convertTimestampTicksToSeconds();

    // Tracks are merged by time; at equal times a track's events keep their order and come
    // after those of the tracks before it.
    events.clear();
    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (const auto* e : *midi.getTrack(t))
            if (e->message.getChannel() != 0) // meta events and system messages have none
                events.push_back({e->message.getTimeStamp(), e->message});
    std::stable_sort(events.begin(), events.end(),
                     [](const TimedMessage& a, const TimedMessage& b) { return a.seconds < b.seconds; });
    if (events.empty())
    {
        error = name + " holds no channel messages to play";
        return false;
    }
    return true;
}

double lastEventTime(const EventSchedule& events)
{
    double last = 0.0;
    for (const auto& e : events)
        last = std::max(last, e.seconds);
    return last;
}
} // namespace zimla_cli
