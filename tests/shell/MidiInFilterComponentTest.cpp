// The MIDI-in filter window: note names, its set-up from the stored filter, and what each
// control writes back.
#include "shell/MidiInFilterComponent.h"
#include "plugin/EngineAccess.h"

#include <gtest/gtest.h>

namespace
{
// The controller is built from the engine, so the engine has to be declared before it; it is then
// also destroyed after it. A window returned by open() is a local of the test body and goes before
// either.
struct FilterWindow : testing::Test
{
    std::unique_ptr<MidiInFilterComponent> open(const MidiInFilterSettings& stored)
    {
        // The filter is stored before the window is built, because the tests expect the controls
        // to show it as soon as the constructor returns.
        sound.setMidiInFilter(stored);
        return std::make_unique<MidiInFilterComponent>(*engine);
    }
    std::unique_ptr<juce::AudioProcessor> engine = createZimlaProcessor();
    SoundController sound{engineOf(*engine)};
};
} // namespace

TEST(NoteNames, SharpsForCAndFFlatsForTheOtherBlackKeys)
{
    // The octave is the note divided by 12, less 2: 60 / 12 is 5, which gives C3, and 127 is 10 *
    // 12 + 7, which gives G8. Numbers just outside 0..127 give an empty name.
    const struct
    {
        int note;
        const char* name;
    } cases[] = {{60, "C3"},  {0, "C-2"}, {127, "G8"}, {61, "C#3"}, {63, "Eb3"}, {66, "F#3"}, {68, "Ab3"},
                 {70, "Bb3"}, {71, "B3"}, {11, "B-2"}, {12, "C-1"}, {24, "C0"},  {-1, ""},    {128, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(MidiInFilterComponent::noteName(c.note), c.name) << c.note;
}

TEST_F(FilterWindow, OpensOnTheStoredSettings)
{
    // The names follow the same octave rule: 21 is 12 + 9, so A-1, and 108 is 9 * 12, so C7.
    const struct
    {
        MidiInFilterSettings stored;
        int selectedId;
        const char *low, *high;
    } cases[] = {
        {{true, 3, true, 36, 60}, 3, "C1", "C3"},
        {{false, 16, false, 0, 127}, 16, "C-2", "G8"},
        {{true, 0, false, 21, 108}, 0, "A-1", "C7"}, // a channel from outside 1..16 selects nothing
    };
    for (const auto& c : cases)
    {
        const auto window = open(c.stored);
        EXPECT_EQ(window->channelToggle.getToggleState(), c.stored.filterChannel);
        EXPECT_EQ(window->channelCombo.isEnabled(), c.stored.filterChannel);
        EXPECT_EQ(window->channelCombo.getSelectedId(), c.selectedId);
        EXPECT_EQ(window->rangeToggle.getToggleState(), c.stored.filterRange);
        // The casts give the braced list a single element type; the slider and the labels have
        // different pointer types, from which the loop could not deduce one.
        for (juce::Component* part :
             {(juce::Component*)&window->rangeSlider, (juce::Component*)&window->fromLabel,
              (juce::Component*)&window->toLabel, (juce::Component*)&window->lowNoteLabel,
              (juce::Component*)&window->highNoteLabel})
            EXPECT_EQ(part->isEnabled(), c.stored.filterRange);
        EXPECT_EQ(window->rangeSlider.getMinValue(), c.stored.lowestNote);
        EXPECT_EQ(window->rangeSlider.getMaxValue(), c.stored.highestNote);
        EXPECT_EQ(window->lowNoteLabel.getText(), c.low);
        EXPECT_EQ(window->highNoteLabel.getText(), c.high);
        EXPECT_EQ(window->getWidth(), 400);
        EXPECT_EQ(window->getHeight(), 250);
        // Opening the window writes nothing back.
        const auto after = sound.midiInFilter();
        // This matters most for the stored channel 0: the combo box shows no selection for it, yet
        // the stored value must not be replaced by what the box can show.
        EXPECT_EQ(after.channel, c.stored.channel);
        EXPECT_EQ(after.lowestNote, c.stored.lowestNote);
    }
}

TEST_F(FilterWindow, EachControlWritesItsFieldAtOnce)
{
    const auto window = open({});

    // A synchronous notification runs the listeners before the call returns, so the stored filter
    // can be read on the next line without running an event loop.
    window->rangeToggle.setToggleState(true, juce::sendNotificationSync);
    EXPECT_TRUE(sound.midiInFilter().filterRange);
    EXPECT_TRUE(window->rangeSlider.isEnabled());
    EXPECT_TRUE(window->lowNoteLabel.isEnabled());

    // Each thumb writes its own end of the range and renames its own label: 48 is 4 * 12, so C2,
    // and 72 is 6 * 12, so C4.
    window->rangeSlider.setMinValue(48.0, juce::sendNotificationSync);
    window->rangeSlider.setMaxValue(72.0, juce::sendNotificationSync);
    EXPECT_EQ(sound.midiInFilter().lowestNote, 48);
    EXPECT_EQ(sound.midiInFilter().highestNote, 72);
    EXPECT_EQ(window->lowNoteLabel.getText(), "C2");
    EXPECT_EQ(window->highNoteLabel.getText(), "C4");

    window->channelToggle.setToggleState(true, juce::sendNotificationSync);
    EXPECT_TRUE(sound.midiInFilter().filterChannel);
    EXPECT_TRUE(window->channelCombo.isEnabled());
    // The combo box's ids are the channel numbers themselves, 1 to 16, which leaves JUCE's id 0
    // free to mean that nothing is selected.
    window->channelCombo.setSelectedId(10, juce::sendNotificationSync);
    EXPECT_EQ(sound.midiInFilter().channel, 10);

    window->channelToggle.setToggleState(false, juce::sendNotificationSync);
    window->rangeToggle.setToggleState(false, juce::sendNotificationSync);
    const auto off = sound.midiInFilter();
    EXPECT_FALSE(off.filterChannel);
    EXPECT_FALSE(off.filterRange);
    EXPECT_EQ(off.channel, 10); // the values stay for the next time the filters go on
    EXPECT_EQ(off.lowestNote, 48);
    EXPECT_FALSE(window->channelCombo.isEnabled());
    EXPECT_FALSE(window->rangeSlider.isEnabled());
}
