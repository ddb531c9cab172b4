// The editor's controls worked as a user works them: the filter and voice-mode switches, the
// setting toggles, the sliders, the formula and pattern fields, the message line, the keys, the
// saturation flash and the symbol window. Each test checks the sound and the controls after.
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

using namespace editor_test;

namespace
{
const FormulaSlot waveform{FormulaSlot::waveform};
const juce::Colour greyed(0xff888888u);

struct BehaviourTest : testing::Test
{
    EditedSound s;
    ZimlaAudioProcessorEditor& e() { return *s.editor; }
    void SetUp() override
    {
        s.showOnDesktop();
        // "SAVE" comes on after an edit only while the sound is saved as a user preset.
        s.editor->savedAs = PresetCell{"Empty", 9, 0, false};
    }
    juce::Colour textColour(juce::Label& l) { return l.findColour(juce::Label::textColourId); }
    // What the user types into a field, committed.
    void type(juce::Label& field, const juce::String& text)
    {
        field.setText(text, juce::sendNotificationSync);
    }
};
} // namespace

TEST_F(BehaviourTest, AFilterSwitchIsOneStepAndItsRadioPartnerNone)
{
    // "Empty" has the filter off: its formulas are greyed.
    ASSERT_EQ(s.sound.settings().filterType, filterOff);
    ASSERT_EQ(textColour(e().frequencyLabel), greyed);

    click(*e().filterToggles[1]); // LP24
    EXPECT_EQ(s.sound.settings().filterType, filterLowPass24);
    EXPECT_TRUE(e().filterToggles[1]->getToggleState());
    EXPECT_FALSE(e().filterToggles[4]->getToggleState());
    EXPECT_EQ(s.undoSteps(), 1); // "OFF" switched off by the group makes none
    EXPECT_TRUE(e().undoButton.isEnabled());
    EXPECT_FALSE(e().redoButton.isEnabled());
    EXPECT_TRUE(e().saveButton.isEnabled());
    EXPECT_TRUE(s.sound.isModified());
    EXPECT_EQ(textColour(e().frequencyLabel), juce::Colours::white);
    EXPECT_EQ(textColour(e().resonanceLabel), juce::Colours::white);

    click(*e().filterToggles[4]); // OFF greys them at once
    EXPECT_EQ(s.sound.settings().filterType, filterOff);
    EXPECT_EQ(textColour(e().resonanceLabel), greyed);
    click(*e().filterToggles[2]); // BP
    EXPECT_EQ(s.sound.settings().filterType, filterBandPass);
    EXPECT_EQ(textColour(e().resonanceLabel), juce::Colours::white);
    EXPECT_EQ(s.undoSteps(), 3);
}

TEST_F(BehaviourTest, ClickingTheSwitchThatIsOnRecordsAStepThatChangesNothing)
{
    const auto before = s.sound.snapshot(true, true);
    click(*e().filterToggles[4]);
    EXPECT_EQ(s.undoSteps(), 1);
    EXPECT_TRUE(e().undoButton.isEnabled());
    EXPECT_EQ(s.sound.snapshot(true, true), before);

    click(e().undoButton);
    EXPECT_EQ(s.undoSteps(), 0);
    EXPECT_FALSE(e().undoButton.isEnabled());
    EXPECT_TRUE(e().redoButton.isEnabled());
    EXPECT_EQ(s.sound.snapshot(true, true), before);
}

TEST_F(BehaviourTest, VoiceModeSwitchesShowTheirControls)
{
    const struct
    {
        juce::ToggleButton* toggle;
        VoiceMode mode;
        bool lineControls, polySens;
    } cases[] = {
        {&e().monophonicToggle, monophonicMode, true, false},
        {&e().polyphonicToggle, polyphonicMode, false, false},
        {&e().monopolyToggle, monopolyMode, true, true},
    };
    // With a glide, so that "release portamento" shows with the line controls.
    s.sound.setHostParameter(portamentoParameter, 0.3f);
    int steps = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.toggle->getName());
        click(*c.toggle);
        EXPECT_EQ(s.sound.settings().voiceMode, c.mode);
        EXPECT_EQ(s.undoSteps(), ++steps);
        for (juce::Component* line :
             {(juce::Component*)&e().portamentoSlider, (juce::Component*)&e().releasePortamentoToggle,
              (juce::Component*)&e().susPedMonoToggle, (juce::Component*)&e().retriggerToggle})
            EXPECT_EQ(line->isVisible(), c.lineControls) << line->getName();
        EXPECT_EQ(e().polySensSlider.isVisible(), c.polySens);
    }
}

TEST_F(BehaviourTest, SettingTogglesWriteTheSoundWithoutAStep)
{
    const struct
    {
        juce::ToggleButton* toggle;
        std::function<bool(const SoundSettings&)> setting;
        bool enablesSave;
    } cases[] = {
        {&e().susPedMonoToggle, [](const SoundSettings& x) { return x.sustainPedalMono; }, true},
        {&e().retriggerToggle, [](const SoundSettings& x) { return x.retrigger; }, true},
        {&e().releasePortamentoToggle, [](const SoundSettings& x) { return x.releasePortamento; }, true},
        {&e().multiThreadToggle, [](const SoundSettings& x) { return x.multithreading; }, false},
    };
    // In a line mode with a glide every one of them shows; "Multi Thread" is a developer control.
    s.sound.setVoiceMode(monophonicMode);
    s.sound.setHostParameter(portamentoParameter, 0.3f);
    s.refresh();
    ASSERT_TRUE(e().keyPressed(
        juce::KeyPress(ZimlaAudioProcessorEditor::developerShortcutKey,
                       juce::ModifierKeys::shiftModifier | juce::ModifierKeys::commandModifier, 0),
        &e()));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.toggle->getName());
        e().saveButton.setEnabled(false);
        const bool was = c.setting(s.sound.settings());
        click(*c.toggle);
        EXPECT_EQ(c.setting(s.sound.settings()), !was);
        EXPECT_EQ(c.toggle->getToggleState(), !was);
        EXPECT_EQ(e().saveButton.isEnabled(), c.enablesSave);
        click(*c.toggle);
        EXPECT_EQ(c.setting(s.sound.settings()), was);
    }
    EXPECT_EQ(s.undoSteps(), 0);
    EXPECT_FALSE(s.sound.isModified());
}

TEST_F(BehaviourTest, SlidersWriteTheirParameters)
{
    // "VOL" shows the square root of the gain and leaves "SAVE" alone.
    e().volumeSlider.setValue(0.5, juce::sendNotificationSync);
    EXPECT_EQ(s.sound.settings().volume, 0.25);
    EXPECT_FALSE(e().saveButton.isEnabled());

    // The chord time in internal samples: 0.5 x 0.07 s at 88200 Hz.
    ASSERT_EQ(s.sound.facts().internalRate, 88200.0);
    s.sound.setChordSensitivity(0.2);
    s.refresh();
    e().polySensSlider.setValue(0.5, juce::sendNotificationSync);
    EXPECT_EQ(s.sound.settings().chordSensitivity, 0.5);
    EXPECT_EQ(s.sound.facts().chordSamples, 3087);
    EXPECT_TRUE(e().saveButton.isEnabled());

    e().saveButton.setEnabled(false);
    e().portamentoSlider.setValue(0.25, juce::sendNotificationSync);
    EXPECT_NEAR(s.sound.settings().portamento, 0.25, 1e-7);
    EXPECT_TRUE(e().saveButton.isEnabled());

    // A value typed into an X slider's text box: no step, but something to save.
    e().saveButton.setEnabled(false);
    auto* x4 = e().xSliders[3];
    juce::Label* box = nullptr;
    for (auto* child : x4->getChildren())
        if (auto* l = dynamic_cast<juce::Label*>(child))
            box = l;
    ASSERT_NE(box, nullptr);
    box->setText("0.8", juce::sendNotificationSync);
    EXPECT_EQ(x4->getValue(), 0.8);
    EXPECT_FLOAT_EQ((float)s.sound.settings().sliders[3], 0.8f);
    EXPECT_TRUE(e().saveButton.isEnabled());
    EXPECT_EQ(s.undoSteps(), 0);
    EXPECT_FALSE(s.sound.isModified());
}

TEST_F(BehaviourTest, ARefusedFormulaShowsItsMessageAndItsLastGoodTextAndIsAStep)
{
    ASSERT_TRUE(s.sound.setFormula(waveform, "sin(VCO1) * 0.5"));
    s.sound.setHelpLine("a help line");
    s.refresh();
    juce::int64 now = 0;
    e().stopMessageThread.clock = [&now] { return now; };

    type(e().waveFormLabel, "VCO1"); // a phase is no waveform
    EXPECT_EQ(e().waveFormLabel.getText(), "sin(VCO1) * 0.5");
    EXPECT_EQ(s.sound.formulaText(waveform), "sin(VCO1) * 0.5");
    const auto message = e().messageLabel.getText();
    EXPECT_TRUE(message.startsWith("!! ") && message.endsWith(" !!") && message.length() > 6) << message;
    EXPECT_EQ(s.undoSteps(), 1);
    EXPECT_TRUE(s.sound.isModified());

    // A refresh within the hold keeps the message; the hold's end brings the help line back.
    s.refresh();
    EXPECT_EQ(e().messageLabel.getText(), message);
    ASSERT_TRUE(e().stopMessageThread.isRunning());
    now += ZimlaAudioProcessorEditor::StopMessageThread::holdMilliseconds;
    e().stopMessageThread.timerCallback();
    EXPECT_EQ(e().messageLabel.getText(), "a help line");
}

TEST_F(BehaviourTest, FormulaFieldsCompileTheirOwnSlot)
{
    s.load("Space Invaders Lead"); // VCO1...VCO3
    ASSERT_TRUE(s.sound.setFormula(waveform, "(WAVE1(VCO3) + WAVE1(VCO2) + WAVE1(VCO1)) * ENV2 * Y3"));
    s.refresh();
    ASSERT_TRUE(e().yLabels[2]->isVisible());

    const struct
    {
        juce::Label* field;
        FormulaSlot slot;
        juce::String text;
    } cases[] = {
        {e().vcoLabels[2], {FormulaSlot::vco, 3}, "f * 2"},
        {e().yLabels[2], {FormulaSlot::y, 3}, "X4 * 0.5"},
        {&e().frequencyLabel, {FormulaSlot::frequency}, "(X1 + ENV5) * 10000"},
        {&e().resonanceLabel, {FormulaSlot::resonance}, "0.3"},
    };
    int steps = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        type(*c.field, c.text);
        EXPECT_EQ(s.sound.formulaText(c.slot), c.text);
        EXPECT_EQ(c.field->getText(), c.text);
        EXPECT_EQ(s.undoSteps(), ++steps);
    }
    // The Y3 formula now reads X4, whose slider shows.
    EXPECT_TRUE(e().xSliders[3]->isVisible());

    // A field whose slot is gone compiles nothing; the step is recorded all the same.
    const auto before = s.sound.snapshot(true, true);
    type(*e().vcoLabels[6], "f * 3");
    EXPECT_FALSE(s.sound.slotExists({FormulaSlot::vco, 7}));
    EXPECT_EQ(s.sound.snapshot(true, true), before);
    EXPECT_EQ(s.undoSteps(), ++steps);
}

TEST_F(BehaviourTest, APatternThatBreaksAFormulaIsPutBack)
{
    // A pattern exists once a formula calls it.
    ASSERT_TRUE(s.sound.setFormula(waveform, "sin(VCO1) * g(1, 0.5, 0)"));
    ASSERT_TRUE(s.sound.setPattern(Pattern::g, "x * y + z"));
    s.refresh();
    ASSERT_TRUE(e().gLabel.isVisible());

    type(e().gLabel, "VCO1"); // makes the waveform a phase
    EXPECT_EQ(e().gLabel.getText(), "x * y + z");
    EXPECT_EQ(s.sound.pattern(Pattern::g), "x * y + z");
    EXPECT_TRUE(e().messageLabel.getText().startsWith("!! "));
    EXPECT_EQ(s.undoSteps(), 1);

    type(e().gLabel, "x + y * z");
    EXPECT_EQ(s.sound.pattern(Pattern::g), "x + y * z");
    EXPECT_EQ(s.undoSteps(), 2);
}

TEST_F(BehaviourTest, TheDeveloperShortcutFlipsTheDeveloperControls)
{
    using MK = juce::ModifierKeys;
    const int key = ZimlaAudioProcessorEditor::developerShortcutKey;
    const struct
    {
        int modifiers;
        int keyCode;
        bool used;
    } presses[] = {
        {MK::shiftModifier | MK::commandModifier, key, true},
        {MK::shiftModifier | MK::commandModifier | MK::altModifier, key, true}, // others allowed
        {MK::shiftModifier | MK::commandModifier, key + 'a' - 'A', true},       // either case
        {MK::commandModifier, key, false},
        {MK::shiftModifier, key, false},
        {MK::shiftModifier | MK::commandModifier, key + 1, false},
    };
    bool shown = false;
    for (const auto& p : presses)
    {
        SCOPED_TRACE(p.modifiers);
        EXPECT_EQ(e().keyPressed(juce::KeyPress(p.keyCode, p.modifiers, 0), &e()), p.used);
        shown ^= p.used;
        EXPECT_EQ(e().multiThreadToggle.isVisible(), shown);
        EXPECT_EQ(e().saveFactoryPresetButton.isVisible(), shown);
    }
    // The help line stays editable, on a single click, in white.
    EXPECT_TRUE(e().messageLabel.isEditableOnSingleClick());
    EXPECT_FALSE(e().messageLabel.isEditableOnDoubleClick());
    EXPECT_EQ(textColour(e().messageLabel), juce::Colours::white);

    // An edit of the help line is the preset's help text, and a step.
    type(e().messageLabel, "play it softly");
    EXPECT_EQ(s.sound.identity().helpLine, "play it softly");
    EXPECT_EQ(s.undoSteps(), 1);

    // Escape outside a save-as is not the editor's.
    EXPECT_FALSE(e().keyPressed(juce::KeyPress(juce::KeyPress::escapeKey), &e()));
}

TEST_F(BehaviourTest, AFormulaFieldTakesTheFocusAndKeepsItsEditingKeys)
{
    const juce::KeyPress keys[] = {
        juce::KeyPress(juce::KeyPress::spaceKey), juce::KeyPress(juce::KeyPress::backspaceKey),
        juce::KeyPress(juce::KeyPress::leftKey), juce::KeyPress(juce::KeyPress::upKey)};
    // Nothing typed into: the keys are the host's.
    for (const auto& k : keys)
        EXPECT_FALSE(e().keyPressed(k, &e())) << k.getTextDescription();
    EXPECT_FALSE(e().keyStateChanged(true, &e()));

    click(e().waveFormLabel);
    auto* field = e().waveFormLabel.getCurrentTextEditor();
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->hasKeyboardFocus(false));
    for (const auto& k : keys)
        EXPECT_TRUE(e().keyPressed(k, &e())) << k.getTextDescription();
    EXPECT_TRUE(e().keyStateChanged(false, &e())); // the release too
    // Command shortcuts still reach the host.
    EXPECT_FALSE(e().keyPressed(juce::KeyPress('s', juce::ModifierKeys::commandModifier, 0), &e()));

    // The field's own editor takes the space as text.
    field->setText("sin(VCO1)", false);
    field->moveCaretToEnd();
    EXPECT_TRUE(field->keyPressed(juce::KeyPress(juce::KeyPress::spaceKey, 0, ' ')));
    EXPECT_EQ(field->getText(), "sin(VCO1) ");
}

TEST_F(BehaviourTest, TheSaturationFlashLastsASecondAndNeverOverlaps)
{
    const auto background = [this] { return e().waveFormLabel.findColour(juce::Label::backgroundColourId); };
    ASSERT_EQ(background().getAlpha(), 0);

    e().showSaturation();
    EXPECT_EQ(background(), juce::Colour(0xe0ff0000u));
    ASSERT_TRUE(e().stopSaturationThread.isRunning());
    // Reports during the flash change nothing.
    e().showSaturation();
    EXPECT_TRUE(e().stopSaturationThread.isRunning());

    e().stopSaturationThread.timerCallback(); // one second later
    EXPECT_EQ(background().getAlpha(), 0);
    EXPECT_FALSE(e().stopSaturationThread.isRunning());
    e().showSaturation(); // the next report flashes again
    EXPECT_EQ(background(), juce::Colour(0xe0ff0000u));
}

TEST_F(BehaviourTest, TheSymbolWindowLivesWhileItsSwitchIsOn)
{
    click(e().symbolListToggle);
    ASSERT_NE(e().symbolWindow, nullptr);
    EXPECT_EQ(e().symbolWindow->getName(), "Symbol List");
    EXPECT_TRUE(e().symbolWindow->isOnDesktop());
    EXPECT_EQ(e().symbolWindow->viewport->getViewedComponent()->getBounds(),
              juce::Rectangle<int>(0, 0, 626, 969));

    // Its close button switches the switch off, which deletes it.
    e().symbolWindow->closeButtonPressed();
    EXPECT_FALSE(e().symbolListToggle.getToggleState());
    EXPECT_EQ(e().symbolWindow, nullptr);

    // On again: a new window, which Escape closes; Escape with a modifier does not.
    click(e().symbolListToggle);
    ASSERT_NE(e().symbolWindow, nullptr);
    EXPECT_FALSE(e().symbolWindow->keyPressed(
        juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_NE(e().symbolWindow, nullptr);
    EXPECT_TRUE(e().symbolWindow->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_EQ(e().symbolWindow, nullptr);
    EXPECT_FALSE(e().symbolListToggle.getToggleState());

    // Left open, it goes with the editor.
    click(e().symbolListToggle);
    ASSERT_NE(e().symbolWindow, nullptr);
}
