// Per-note expression from controllers that play each note on a channel of its own (MPE, the
// lower zone): channel 1 is the master channel, channels 2..16 carry one note each. A member
// channel's pitch bend, channel pressure and controller 74 (the slide) belong to the note it
// plays; the master channel's act on every note.
//
// Each channel has a lane per signal: a buffer of the block's values, filled from the events the
// block brought, as the engine fills its channel-wide controller buffers. A voice reads the lane
// of the channel its note came from. Our own small layer rather than juce::MPEInstrument: the
// voice allocation (three modes, the chord line) stays the engine's, and what is needed here is
// only the channel of each key and sample-accurate controller lanes, filled without allocating
// on the audio thread; MPEInstrument brings its own note list, locks and listener calls.
//
// With MPE off nothing here affects the sound, except the slide, which then has one lane that
// every channel's controller 74 writes.
#pragma once

#include "common/PerVoice.h"
#include "common/RelaxedAtomic.h"

#include <array>
#include <utility>
#include <vector>

class MpeExpression
{
public:
    enum Signal : int
    {
        bend,     // in ptb's units: a whole tone per 1
        pressure, // 0..1
        slide,    // 0..1
        signalCount
    };
    static constexpr int defaultBendRange = 48;

    /** The switch and a member channel's full bend in semitones (1..96). Written on the
        message thread, read by the audio thread at the next message or block. */
    RelaxedAtomic<bool> on = false;
    RelaxedAtomic<int> bendRange = defaultBendRange;

    /** Room for blocks of `blockSize` samples; the values received so far are kept. Not while
        rendering. */
    void prepare(int blockSize);
    void release();
    /** Takes the switch as it is now for the whole block. Audio thread, at a block's start. */
    void beginBlock() { active = on; }
    /** Whether this block's bend and pressure are per note. Audio thread. */
    bool perNote() const { return active; }
    /** A MIDI message at internal position `position`. Audio thread, no allocation. */
    void take(const unsigned char* data, int size, int position);
    /** Fills the lanes for the block; then they keep only their last value for the next one.
        Audio thread. */
    void fillBlock();
    void endBlock();

    struct Lane
    {
        const double* values = nullptr;
        bool uniform = false; // one value over the whole block
    };
    /** The lane the voice playing `key` reads: its channel's with MPE on; with MPE off, the
        slide's shared lane (bend and pressure then come from the engine's own buffers). */
    Lane lane(Signal signal, int key) const;
    /** The slide's shared lane, where a compiled formula points before it first plays. Message
        thread, while no block renders (the buffer is made by prepare). */
    const double* sharedSlide() const { return lanes[slide][anyChannel].values.data(); }

private:
    struct LaneData
    {
        SampleBuffer values;
        std::vector<std::pair<int, double>> events;
        bool uniform = false;
        void append(int position, double value);
        void fill(int blockSize);
        void keepLast();
    };
    static constexpr int anyChannel = 16; // the slide's lane with MPE off
    std::array<std::array<LaneData, 17>, signalCount> lanes;
    std::array<unsigned char, 128> keyChannel{}; // 0..15, the channel of each key's last note-on
    // Where the bends stand, -1..1 of their range, so that a master bend adds to each note's.
    std::array<double, 16> channelBend{};
    int blockSize = 0;
    bool active = false; // the switch as the block began

    void setBend(int channel, double normalised, int position);
};
