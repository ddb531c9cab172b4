// The test's sequencer and recorder in one JACK client: everything it does happens in its process
// cycle, at frames it computes from the cycle's first frame.
#include "TimedJackClient.h"

#include <jack/jack.h>
#include <jack/midiport.h>

namespace jack_test
{
namespace
{
jack_client_t* asClient(void* c)
{
    return static_cast<jack_client_t*>(c);
}
jack_port_t* asPort(void* p)
{
    return static_cast<jack_port_t*>(p);
}
/** Where `frame` lies from `from`, across the wrap of JACK's 32-bit frame counter. */
std::int32_t framesFrom(std::uint32_t from, std::uint32_t frame)
{
    // The unsigned difference read as signed stays right across the wrap, for frames less than
    // 2^31 apart: from 0xFFFFFFF0 to 0x10 gives 32, the other way round -32.
    return static_cast<std::int32_t>(frame - from);
}
} // namespace

TimedJackClient::TimedJackClient(const juce::String& name)
{
    jack_status_t status{};
    // JackNoStartServer makes the open fail where no server runs, instead of starting one.
    auto* c = jack_client_open(name.toRawUTF8(), JackNoStartServer, &status);
    if (c == nullptr)
    {
        why = "jack_client_open failed, status " + juce::String((int)status);
        return;
    }
    auto* out = jack_port_register(c, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    auto* in = jack_port_register(c, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    // On failure `client` is still null, so isOpen() is false and the destructor doesn't close the
    // client a second time.
    if (out == nullptr || in == nullptr || jack_set_process_callback(c, processCallback, this) != 0)
    {
        why = "the ports or the process callback were refused";
        jack_client_close(c);
        return;
    }
    rate = jack_get_sample_rate(c);
    periodFrames = jack_get_buffer_size(c);
    // Set before jack_activate(), since process() may run from then on and uses all three.
    client = c;
    midiOut = out;
    audioIn = in;
    if (jack_activate(c) != 0)
    {
        why = "jack_activate failed";
        jack_client_close(c);
        client = nullptr;
    }
}

TimedJackClient::~TimedJackClient()
{
    if (client != nullptr)
    {
        jack_deactivate(asClient(client));
        jack_client_close(asClient(client));
    }
}

bool TimedJackClient::connect(const juce::String& source, const juce::String& destination)
{
    return client != nullptr &&
           jack_connect(asClient(client), source.toRawUTF8(), destination.toRawUTF8()) == 0;
}

void TimedJackClient::play(int notes, int note, std::uint32_t spacing, std::uint32_t length,
                           std::uint32_t firstOffset)
{
    noteCount = notes;
    noteNumber = note;
    noteSpacing = spacing;
    noteLength = length;
    offset = firstOffset;
    // One spacing before the first note and one after the last: 3 notes at 1000 frames take 4000
    // samples, with the notes at 1000, 2000 and 3000. Sized here so that the process cycle never
    // allocates.
    recorded.assign((size_t)(notes + 1) * spacing, 0.0f);
    // Stored last, so that a cycle that sees `armed` also sees the values above.
    armed.store(true);
}

std::vector<std::uint32_t> TimedJackClient::noteFrames() const
{
    std::vector<std::uint32_t> frames;
    for (int k = 0; k < noteCount; ++k)
        frames.push_back(firstNote + (std::uint32_t)k * noteSpacing);
    return frames;
}

int TimedJackClient::processCallback(std::uint32_t frames, void* self)
{
    static_cast<TimedJackClient*>(self)->process(frames);
    return 0;
}

void TimedJackClient::process(std::uint32_t frames)
{
    const std::uint32_t cycleStart = jack_last_frame_time(asClient(client));
    void* midi = jack_port_get_buffer(asPort(midiOut), frames);
    // Cleared ahead of the early return, as JACK wants it in each cycle; idle cycles would
    // otherwise send stale events.
    jack_midi_clear_buffer(midi);
    const auto* input = static_cast<const float*>(jack_port_get_buffer(asPort(audioIn), frames));
    // After `done` the cycle no longer touches the results, so the test can read them without a
    // lock.
    if (!armed.load() || done.load())
        return;
    if (!started)
    {
        started = true;
        // Counted from the next cycle's first frame: cycleStart 10000, 256 frames and offset 10
        // give 10266.
        firstNote = cycleStart + frames + offset;
        recordFrom = firstNote - noteSpacing;
    }

    // Each note's on and off, in the order of their frames, as JACK wants them written.
    const auto inThisCycle = [&](std::uint32_t frame)
    {
        const auto d = framesFrom(cycleStart, frame);
        return d >= 0 && d < (std::int32_t)frames;
    };
    for (int k = 0; k < noteCount; ++k)
    {
        // The order holds while noteLength is at most noteSpacing; when equal, a note's off
        // precedes the next note's on at the same frame.
        const std::uint32_t on = firstNote + (std::uint32_t)k * noteSpacing, off = on + noteLength;
        if (inThisCycle(on))
        {
            const jack_midi_data_t noteOn[3] = {0x90, (jack_midi_data_t)noteNumber, 100};
            // JACK takes the event's time as an offset into this cycle.
            jack_midi_event_write(midi, on - cycleStart, noteOn, 3);
        }
        if (inThisCycle(off))
        {
            const jack_midi_data_t noteOff[3] = {0x80, (jack_midi_data_t)noteNumber, 0};
            jack_midi_event_write(midi, off - cycleStart, noteOff, 3);
        }
    }

    // The recording may begin or end inside a cycle, so each sample is placed by its own frame and
    // those outside are dropped.
    for (std::uint32_t i = 0; i < frames; ++i)
        if (const auto at = framesFrom(recordFrom, cycleStart + i);
            at >= 0 && at < (std::int32_t)recorded.size())
            recorded[(size_t)at] = input[i];
    // Set after the copy, once the cycle's end reaches the recording's end: 4000 samples from 9266
    // end at 13266, so the cycle from 13072 to 13328 finishes them.
    if (framesFrom(recordFrom + (std::uint32_t)recorded.size(), cycleStart + frames) >= 0)
        done.store(true);
}
} // namespace jack_test
