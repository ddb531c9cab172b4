// The MIDI-in filter: which messages pass the channel and note-range tests, that filtering a
// buffer keeps order and sample positions, that a derived test is honoured, and that the
// prepared processor filters without allocating.
#include "engine/AllocationCounting.h"
#include "engine/AudioProcessorWITHMidiInFilter.h"
#include "engine/ZimlaEngine.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The filter base on its own.
class FilterOnly : public AudioProcessorWITHMidiInFilter
{
};

// A refinement: on top of the channel and range tests, note-ons softer than 10 are dropped.
class SoftNotesDropped : public FilterOnly
{
public:
    bool IsOkWithMidiInChannelSelectedAndNoteLimits(const juce::MidiMessage& m) override
    {
        // JUCE's isNoteOn() is false for a note-on with velocity 0, which counts as a note-off, so
        // velocities 1 to 9 are dropped here and a release written as velocity 0 goes on to the
        // base test.
        if (m.isNoteOn() && m.getVelocity() < 10)
            return false;
        // Everything else is left to the base test, so this refinement can reject more messages
        // but cannot let through one that the base test rejects.
        return FilterOnly::IsOkWithMidiInChannelSelectedAndNoteLimits(m);
    }
};

// The settings below are filled by position, so the order of these fields matters: the channel
// switch and channel first, then the range switch with its lowest and highest note.
struct Settings
{
    bool filterChannel;
    // Counted from 1 as juce::MidiMessage does; the cases also put 0 and 17 here, which no channel
    // message can carry.
    int channel;
    bool filterRange;
    int lowest;
    int highest;
};

// Writes the five public fields as they are, without clamping or swapping, so an inverted range or
// channel 17 reaches the filter's test unchanged. Nothing else in the filter is reset.
void apply(AudioProcessorWITHMidiInFilter& f, const Settings& s)
{
    f.filterMidiChannel = s.filterChannel;
    f.midiChannel = s.channel;
    f.filterMidiRange = s.filterRange;
    f.lowestNote = s.lowest;
    f.highestNote = s.highest;
}

using Events = std::vector<std::pair<int, std::vector<juce::uint8>>>; // (sample position, bytes)

// Copies each event's bytes out, because the metadata only points into the buffer's own storage.
// The result compares with ==, covering order, positions and raw bytes at once.
Events eventsOf(const juce::MidiBuffer& buffer)
{
    Events out;
    for (const auto metadata : buffer)
        out.push_back({metadata.samplePosition,
                       std::vector<juce::uint8>(metadata.data, metadata.data + metadata.numBytes)});
    return out;
}

// addEvent puts an event after those already at the same position, so events sharing a position
// keep the order of the list. The order checks below depend on this.
juce::MidiBuffer bufferOf(const Events& events)
{
    juce::MidiBuffer buffer;
    for (const auto& [position, bytes] : events)
        buffer.addEvent(bytes.data(), (int)bytes.size(), position);
    return buffer;
}

// With the range switch off, the limits 0 and 127 take no part; likewise the channel in a setting
// whose channel switch is off.
const Settings channel3{true, 3, false, 0, 127};
const Settings range36to60{false, 1, true, 36, 60};
const Settings bothOn{true, 3, true, 36, 60};
const Settings bothOff{false, 1, false, 0, 127};
} // namespace

TEST(MidiInFilter, StartsWithBothFiltersOffAndTheFullRange)
{
    FilterOnly f;
    EXPECT_FALSE(f.filterMidiChannel);
    EXPECT_EQ(f.midiChannel, 1);
    EXPECT_FALSE(f.filterMidiRange);
    EXPECT_EQ(f.highestNote, 127);
    EXPECT_EQ(f.lowestNote, 0);
}

TEST(MidiInFilter, MessageTestFollowsChannelAndInclusiveRange)
{
    // The 9 counts only the payload, leaving out the literal's closing zero; JUCE adds the start
    // and end bytes of the sysex message itself.
    const auto sysex = juce::MidiMessage::createSysExMessage("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9);
    struct Case
    {
        const char* what;
        Settings settings;
        juce::MidiMessage message;
        bool passes;
    };
    // JUCE reports channel 0 for system messages, so clock and sysex fail any channel filter. The
    // row with channel 0 also expects clock to be rejected, which a bare comparison of channel
    // numbers would let through. In the inverted range no note is both at least 70 and at most 30,
    // so note 50 fails, while controllers skip the range test.
    const Case cases[] = {
        {"note on the chosen channel", channel3, juce::MidiMessage::noteOn(3, 60, (juce::uint8)100), true},
        {"note on another channel", channel3, juce::MidiMessage::noteOn(4, 60, (juce::uint8)100), false},
        {"pitch bend on the chosen channel", channel3, juce::MidiMessage::pitchWheel(3, 9000), true},
        {"controller on another channel", channel3, juce::MidiMessage::controllerEvent(5, 1, 64), false},
        {"clock is a system message", channel3, juce::MidiMessage::midiClock(), false},
        {"sysex is a system message", channel3, sysex, false},
        {"on-screen keyboard plays channel 1",
         {true, 2, false, 0, 127},
         juce::MidiMessage::noteOn(1, 60, (juce::uint8)100),
         false},
        {"channel 16 accepted", {true, 16, false, 0, 127}, juce::MidiMessage::noteOff(16, 60), true},
        {"channel 0 from edited settings", {true, 0, false, 0, 127}, juce::MidiMessage::midiClock(), false},
        {"channel 17 from edited settings",
         {true, 17, false, 0, 127},
         juce::MidiMessage::noteOn(1, 60, (juce::uint8)100),
         false},

        {"lowest limit is inclusive", range36to60, juce::MidiMessage::noteOn(1, 36, (juce::uint8)100), true},
        {"highest limit is inclusive", range36to60, juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), true},
        {"below the range", range36to60, juce::MidiMessage::noteOn(1, 35, (juce::uint8)100), false},
        {"above the range", range36to60, juce::MidiMessage::noteOn(1, 61, (juce::uint8)100), false},
        {"note-off above the range", range36to60, juce::MidiMessage::noteOff(1, 61), false},
        {"controller is not range-checked", range36to60, juce::MidiMessage::controllerEvent(1, 64, 127),
         true},
        {"key pressure is not range-checked", range36to60, juce::MidiMessage::aftertouchChange(1, 90, 50),
         true},
        {"system message passes the range filter", range36to60, juce::MidiMessage::midiClock(), true},
        {"inverted range rejects every note",
         {false, 1, true, 70, 30},
         juce::MidiMessage::noteOn(1, 50, (juce::uint8)100),
         false},
        {"inverted range still lets controllers through",
         {false, 1, true, 70, 30},
         juce::MidiMessage::controllerEvent(1, 7, 100),
         true},

        {"both on: right channel, in range", bothOn, juce::MidiMessage::noteOn(3, 40, (juce::uint8)100),
         true},
        {"both on: right channel, out of range", bothOn, juce::MidiMessage::noteOn(3, 70, (juce::uint8)100),
         false},
        {"both on: wrong channel, in range", bothOn, juce::MidiMessage::noteOn(4, 40, (juce::uint8)100),
         false},
        {"both off: anything", bothOff, juce::MidiMessage::noteOn(9, 127, (juce::uint8)1), true},
        {"both off: system message", bothOff, juce::MidiMessage::midiClock(), true},
    };
    FilterOnly f;
    for (const auto& c : cases)
    {
        // One filter serves all the rows; apply overwrites all five settings, so no row inherits
        // them from the one before.
        apply(f, c.settings);
        EXPECT_EQ(f.IsOkWithMidiInChannelSelectedAndNoteLimits(c.message), c.passes) << c.what;
    }
}

TEST(MidiInFilter, BufferKeepsExactlyThePassingEventsInOrderAtTheirPositions)
{
    // The low half of a channel message's status byte is the channel minus one, so 0x92 is a
    // note-on for channel 3 and 0x93 one for channel 4. Four events share position 5, which makes
    // a change of order there visible.
    const Events input = {
        {0, {0x92, 40, 100}},  // ch 3, in range
        {0, {0xF8}},           // clock
        {5, {0x93, 40, 100}},  // ch 4
        {5, {0x92, 70, 100}},  // ch 3, out of range
        {5, {0xB2, 1, 64}},    // ch 3 controller
        {5, {0x82, 40, 0}},    // ch 3 note-off, same position: stays after the controller
        {17, {0xE2, 0, 64}},   // ch 3 pitch bend
        {300, {0x92, 36, 90}}, // ch 3, lowest limit
    };
    struct Case
    {
        const char* what;
        Settings settings;
        std::vector<size_t> kept; // indices into input
    };
    // The range alone drops only index 3, note 70: the clock is not a note, and index 2 is note 40
    // on another channel. The channel alone drops the clock and channel 4, indices 1 and 2. Both
    // together drop 1, 2 and 3.
    const Case cases[] = {
        {"both off", bothOff, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"channel 3", channel3, {0, 3, 4, 5, 6, 7}},
        {"range 36..60", range36to60, {0, 1, 2, 4, 5, 6, 7}},
        {"both on", bothOn, {0, 4, 5, 6, 7}},
    };
    FilterOnly f;
    for (const auto& c : cases)
    {
        apply(f, c.settings);
        // Filtering changes the buffer in place, so each case starts from a new copy of the input.
        auto buffer = bufferOf(input);
        f.FilterByMidiChannelAndNoteLimits(buffer);
        Events expected;
        for (auto i : c.kept)
            expected.push_back(input[i]);
        EXPECT_EQ(eventsOf(buffer), expected) << c.what;
    }
}

TEST(MidiInFilter, BufferFilteringUsesTheDerivedTest)
{
    SoftNotesDropped f;
    apply(f, range36to60);
    // The note-on at 1 is in range but has velocity 5, so only the derived test can drop it. The
    // one at 3 falls to the range, as 80 is above 60. The note-off at 4 is in range and stays.
    auto buffer =
        bufferOf({{1, {0x90, 40, 5}}, {2, {0x90, 41, 100}}, {3, {0x90, 80, 100}}, {4, {0x80, 40, 0}}});
    // Calling through the base type shows that the base's buffer loop reaches the override by
    // virtual dispatch.
    AudioProcessorWITHMidiInFilter& base = f;
    base.FilterByMidiChannelAndNoteLimits(buffer);
    EXPECT_EQ(eventsOf(buffer), (Events{{2, {0x90, 41, 100}}, {4, {0x80, 40, 0}}}));
}

TEST(MidiInFilter, PreparedProcessorFiltersADenseBlockWithoutAllocating)
{
    // Without an active counter the count would tell nothing about the filter, so the test is
    // skipped.
    if (!allocation_counting::isActive())
        GTEST_SKIP() << "another allocation counter is linked in";
    ZimlaEngine processor;
    // Preparation comes before any counting scope, so whatever it allocates is not held against
    // the filter.
    processor.prepareToPlay(44100.0, 512);
    apply(processor, bothOn);

    // Three events at each of 512 positions, 1536 in all. The notes cycle through channels 1 to 4
    // and pitches 30 to 69: at i = 6 channel 3 plays note 36 and passes, at i = 2 it plays note 32
    // and is dropped. The channel 3 controllers pass and the clocks are dropped.
    Events dense;
    for (int i = 0; i < 512; ++i)
    {
        dense.push_back({i, {(juce::uint8)(0x90 | (i % 4)), (juce::uint8)(30 + i % 40), 100}});
        dense.push_back({i, {0xB2, 1, (juce::uint8)(i % 128)}});
        dense.push_back({i, {0xF8}});
    }
    for (int round = 0; round < 3; ++round)
    {
        // Built before the scope opens, since filling a buffer allocates by itself.
        auto buffer = bufferOf(dense);
        const allocation_counting::Scope scope;
        processor.FilterByMidiChannelAndNoteLimits(buffer);
        EXPECT_EQ(scope.count(), 0u) << "round " << round;
        // Makes sure that events were really removed, as a filter that did nothing would also
        // allocate nothing.
        EXPECT_LT(buffer.getNumEvents(), (int)dense.size());
    }
}

namespace
{
struct HeldNoteStep
{
    Settings settings;                 // in force for this block
    std::vector<juce::MidiMessage> in; // played at the start of the block
};

/** Plays each step as one block of the processor and gives the first voice's state after it. */
std::vector<int> firstVoiceAfterEachStep(const std::vector<HeldNoteStep>& steps)
{
    // A new engine for each list of steps, so no held note or pedal carries over from one case to
    // the next.
    ZimlaEngine p;
    p.prepareToPlay(44100.0, 64);
    p.setFormula(p.sound().waveform(), -1, "0.5");
    juce::AudioBuffer<float> audio(2, 64);
    std::vector<int> states;
    // The settings change before the block is processed, so they govern this block's events, while
    // notes started in earlier steps are still sounding.
    for (const auto& step : steps)
    {
        apply(p, step.settings);
        // All of a step's messages go in at sample 0 and keep their listed order, so a note-on,
        // pedal and note-off can all take effect within one block.
        juce::MidiBuffer midi;
        for (const auto& m : step.in)
            midi.addEvent(m, 0);
        audio.clear();
        p.processBlock(audio, midi);
        // Only voice 0 is read, after the whole block, so states passed through within the block
        // do not show. Each case has at most one note sounding, which is expected in that voice.
        states.push_back(p.voicePool().voiceStates[0].state);
    }
    return states;
}
} // namespace

// A key held while the filter window is changed must still end its note: its note-off, or the
// pedal release that holds it, passes whatever the new settings say. What the filter blocked
// from the start stays blocked.
TEST(MidiInFilter, ANoteThatStartedAlwaysEndsWhateverTheFilterBecame)
{
    const auto on = [](int channel, int note)
    { return juce::MidiMessage::noteOn(channel, note, (juce::uint8)100); };
    const auto off = [](int channel, int note) { return juce::MidiMessage::noteOff(channel, note); };
    // Controller 64 is the sustain pedal; the cases use 127 for down and 0 for up.
    const auto pedal = [](int channel, int value)
    { return juce::MidiMessage::controllerEvent(channel, 64, value); };
    const Settings range36to60On{false, 1, true, 36, 60};
    const Settings channel1On{true, 1, false, 0, 127};
    const Settings channel1Range36to60{true, 1, true, 36, 60};
    // Names for the numbers found in a voice's state, so that the expected lists below can be read
    // as words.
    enum
    {
        idle = 0,
        held = 1,
        sustained = 2,
        released = 3
    };
    struct Case
    {
        const char* what;
        std::vector<HeldNoteStep> steps;
        std::vector<int> firstVoice;
    };
    // In the case struck again, the first note-off passes because its note was let in, and the new
    // note-on at 69 is blocked by 36 to 60, so the voice stays released. In the last case the
    // pedal never got in, so note 50 goes straight to released within its block instead of being
    // sustained.
    const Case cases[] = {
        {"range turned on while the key is down",
         {{bothOff, {on(1, 69)}}, {range36to60On, {}}, {range36to60On, {off(1, 69)}}},
         {held, held, released}},
        {"range turned on, then off again, before the key comes up",
         {{bothOff, {on(1, 69)}}, {range36to60On, {}}, {bothOff, {off(1, 69)}}},
         {held, held, released}},
        {"channel filter turned on for another channel while the key is down",
         {{bothOff, {on(2, 69)}}, {channel1On, {off(2, 69)}}},
         {held, released}},
        {"pedal let down, then the channel filtered out, then the pedal released",
         {{bothOff, {on(2, 50), pedal(2, 127), off(2, 50)}}, {channel1On, {pedal(2, 0)}}},
         {sustained, released}},
        {"all notes off on a channel that had notes let in",
         {{bothOff, {on(3, 50)}}, {channel1On, {juce::MidiMessage::allNotesOff(3)}}},
         {held, released}},
        {"the key struck again while blocked, then released",
         {{bothOff, {on(1, 69)}}, {range36to60On, {off(1, 69), on(1, 69)}}, {range36to60On, {off(1, 69)}}},
         {held, released, released}},
        {"a note blocked from the start stays blocked when the filter opens",
         {{channel1Range36to60, {on(1, 69)}}, {bothOff, {off(1, 69)}}},
         {idle, idle}},
        {"a pedal blocked from the start does not hold notes let in later",
         {{channel1On, {pedal(2, 127)}}, {bothOff, {on(2, 50), off(2, 50)}}},
         {idle, released}},
    };
    // The vectors must match in length too, so each case needs exactly one expected state per
    // step.
    for (const auto& c : cases)
        EXPECT_EQ(firstVoiceAfterEachStep(c.steps), c.firstVoice) << c.what;
}
