/*
 * Turns the MIDI messages of a block into buffers of sample values, one per channel and signal,
 * which a voice looks up by its key. take sorts messages into the lanes' event lists, fillBlock
 * spreads the lists over the buffers, and endBlock cuts each list down to its last value, where
 * the next block starts. prepare has to come first: it makes the buffers and reserves the room
 * that lets append work without allocating. The switch as copied by beginBlock decides which lanes
 * the whole block uses.
 */
#include "engine/expression/MpeExpression.h"

#include "common/ControllerSteps.h"

#include <algorithm>

namespace
{
constexpr int masterChannel = 0; // channel 1, counted from 0
}

void MpeExpression::LaneData::append(int position, double value)
{
    // As the engine's own controller lists: a later value at the same sample replaces the
    // earlier one; beyond the room reserved (one per sample) the latest value wins.
    if (!events.empty() && events.back().first == position)
        events.back().second = value;
    else if (events.size() < events.capacity())
        events.emplace_back(position, value);
    else if (!events.empty())
        events.back() = {position, value};
}

void MpeExpression::LaneData::fill(int blockSize)
{
    if (values.empty() || events.empty())
        return;
    fillControllerSteps(events, values.data(), values.size(), blockSize, uniform);
}

void MpeExpression::LaneData::keepLast()
{
    if (events.empty())
        return;
    const double last = events.back().second;
    events.clear();
    // The value moves to position 0, so a message at sample 0 of the next block replaces it
    // instead of adding a second event there.
    events.emplace_back(0, last);
}

void MpeExpression::prepare(int samples)
{
    blockSize = std::max(1, samples);
    for (auto& signal : lanes)
        for (auto& l : signal)
        {
            // Read before the list is cleared, so a change of block size does not lose where the
            // controller stands.
            const double last = l.events.empty() ? 0.0 : l.events.back().second;
            l.values.assign((size_t)blockSize, last);
            l.events.clear();
            l.events.reserve((size_t)blockSize);
            l.events.emplace_back(0, last);
            l.uniform = false;
        }
}

void MpeExpression::release()
{
    // Only the buffers go; the event lists stay, and the next prepare takes each lane's last value
    // from them.
    for (auto& signal : lanes)
        for (auto& l : signal)
            SampleBuffer().swap(l.values);
}

void MpeExpression::setBend(int channel, double normalised, int position)
{
    channelBend[(size_t)channel] = normalised;
    // The master's bend keeps the units ptb always had (a whole tone at full bend); a member's
    // spans its range, in the same units: semitones / 2.
    const double memberScale = std::clamp((int)bendRange, 1, 96) * 0.5;
    // With a range of 48, a member at half bend under a full master bend gives 1 + 0.5 * 24 = 13.
    auto valueOf = [&](int c) {
        return channelBend[masterChannel] + (c == masterChannel ? 0.0 : channelBend[(size_t)c] * memberScale);
    };
    if (channel == masterChannel)
        for (int c = 0; c < 16; ++c)
            lanes[bend][(size_t)c].append(position, valueOf(c));
    else
        lanes[bend][(size_t)channel].append(position, valueOf(channel));
}

void MpeExpression::take(const unsigned char* data, int size, int position)
{
    if (size < 2 || data[0] >= 0xF0)
        return;
    const int status = data[0] & 0xF0, channel = data[0] & 0x0F;
    const int d1 = data[1] & 0x7F, d2 = size > 2 ? data[2] & 0x7F : 0;
    const bool perNote = active;

    if (status == 0xB0 && size >= 3 && d1 == 74)
    {
        const double value = d2 / 127.0;
        if (!perNote)
            lanes[slide][anyChannel].append(position, value);
        else if (channel == masterChannel)
            for (int c = 0; c < 16; ++c)
                lanes[slide][(size_t)c].append(position, value);
        else
            lanes[slide][(size_t)channel].append(position, value);
        return;
    }
    if (!perNote)
        return;
    // A note-on with velocity 0 is a note-off and leaves the key's channel alone, so a released
    // note still reads its own lane.
    if (status == 0x90 && size >= 3 && d2 > 0)
        keyChannel[(size_t)d1] = (unsigned char)channel;
    else if (status == 0xE0 && size >= 3)
    {
        const int v = d2 * 128 + d1;
        // Each side has its own divisor because the centre is 8192: 0 gives -1 and 16383 gives
        // 8191 / 8191 = 1.
        setBend(channel, v <= 8191 ? (v - 8192) / 8192.0 : (v - 8192) / 8191.0, position);
    }
    else if (status == 0xD0)
    {
        const double value = d1 / 127.0;
        if (channel == masterChannel)
            for (int c = 0; c < 16; ++c)
                lanes[pressure][(size_t)c].append(position, value);
        else
            lanes[pressure][(size_t)channel].append(position, value);
    }
}

void MpeExpression::fillBlock()
{
    if (!active)
    {
        lanes[slide][anyChannel].fill(blockSize);
        return;
    }
    for (int s = 0; s < signalCount; ++s)
        for (int c = 0; c < 16; ++c)
            lanes[(size_t)s][(size_t)c].fill(blockSize);
}

void MpeExpression::endBlock()
{
    for (auto& signal : lanes)
        for (auto& l : signal)
            l.keepLast();
}

MpeExpression::Lane MpeExpression::lane(Signal signal, int key) const
{
    // A key without a note-on so far maps to channel 0, the master's lane.
    const LaneData& l = active ? lanes[(size_t)signal][keyChannel[(size_t)std::clamp(key, 0, 127)]]
                               : lanes[(size_t)signal][anyChannel];
    return {l.values.empty() ? nullptr : l.values.data(), l.uniform};
}
