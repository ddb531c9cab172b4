// The MIDI-in filter: which messages pass the channel and note-range tests, that filtering a
// buffer keeps order and sample positions, that a derived test is honoured, and that the
// prepared processor filters without allocating.
#include "engine/AllocationCounting.h"
#include "engine/AudioProcessorWITHMidiInFilter.h"
#include "engine/ZimlaAudioProcessor.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The filter base with JUCE's obligations stubbed out.
class FilterOnly : public AudioProcessorWITHMidiInFilter
{
public:
    const juce::String getName() const override { return "filter"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}
};

// A refinement: on top of the channel and range tests, note-ons softer than 10 are dropped.
class SoftNotesDropped : public FilterOnly
{
public:
    bool IsOkWithMidiInChannelSelectedAndNoteLimits(const juce::MidiMessage& m) override
    {
        if (m.isNoteOn() && m.getVelocity() < 10)
            return false;
        return FilterOnly::IsOkWithMidiInChannelSelectedAndNoteLimits(m);
    }
};

struct Settings
{
    bool filterChannel;
    int channel;
    bool filterRange;
    int lowest;
    int highest;
};

void apply(AudioProcessorWITHMidiInFilter& f, const Settings& s)
{
    f.filterMidiChannel = s.filterChannel;
    f.midiChannel = s.channel;
    f.filterMidiRange = s.filterRange;
    f.lowestNote = s.lowest;
    f.highestNote = s.highest;
}

using Events = std::vector<std::pair<int, std::vector<juce::uint8>>>; // (sample position, bytes)

Events eventsOf(const juce::MidiBuffer& buffer)
{
    Events out;
    for (const auto metadata : buffer)
        out.push_back({metadata.samplePosition,
                       std::vector<juce::uint8>(metadata.data, metadata.data + metadata.numBytes)});
    return out;
}

juce::MidiBuffer bufferOf(const Events& events)
{
    juce::MidiBuffer buffer;
    for (const auto& [position, bytes] : events)
        buffer.addEvent(bytes.data(), (int)bytes.size(), position);
    return buffer;
}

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
    const auto sysex = juce::MidiMessage::createSysExMessage("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9);
    struct Case
    {
        const char* what;
        Settings settings;
        juce::MidiMessage message;
        bool passes;
    };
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
        apply(f, c.settings);
        EXPECT_EQ(f.IsOkWithMidiInChannelSelectedAndNoteLimits(c.message), c.passes) << c.what;
    }
}

TEST(MidiInFilter, BufferKeepsExactlyThePassingEventsInOrderAtTheirPositions)
{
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
    auto buffer =
        bufferOf({{1, {0x90, 40, 5}}, {2, {0x90, 41, 100}}, {3, {0x90, 80, 100}}, {4, {0x80, 40, 0}}});
    AudioProcessorWITHMidiInFilter& base = f;
    base.FilterByMidiChannelAndNoteLimits(buffer);
    EXPECT_EQ(eventsOf(buffer), (Events{{2, {0x90, 41, 100}}, {4, {0x80, 40, 0}}}));
}

TEST(MidiInFilter, PreparedProcessorFiltersADenseBlockWithoutAllocating)
{
    if (!allocation_counting::isActive())
        GTEST_SKIP() << "another allocation counter is linked in";
    ZimlaAudioProcessor processor;
    processor.prepareToPlay(44100.0, 512);
    apply(processor, bothOn);

    Events dense;
    for (int i = 0; i < 512; ++i)
    {
        dense.push_back({i, {(juce::uint8)(0x90 | (i % 4)), (juce::uint8)(30 + i % 40), 100}});
        dense.push_back({i, {0xB2, 1, (juce::uint8)(i % 128)}});
        dense.push_back({i, {0xF8}});
    }
    for (int round = 0; round < 3; ++round)
    {
        auto buffer = bufferOf(dense);
        const allocation_counting::Scope scope;
        processor.FilterByMidiChannelAndNoteLimits(buffer);
        EXPECT_EQ(scope.count(), 0u) << "round " << round;
        EXPECT_LT(buffer.getNumEvents(), (int)dense.size());
    }
}
