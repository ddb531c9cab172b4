// Undo and redo in the editor: slider gestures as steps, the history's order and limit, and the
// X-slider substitution, each driven with the mouse as a user drives it.
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace editor_test;

namespace
{
using MK = juce::ModifierKeys;
const FormulaSlot waveform{FormulaSlot::waveform};
const FormulaSlot vco2{FormulaSlot::vco, 2};

struct UndoTest : testing::Test
{
    EditedSound s;
    ZimlaAudioProcessorEditor& e() { return *s.editor; }
    void SetUp() override { s.showOnDesktop(); }

    // Where a vertical slider shows a value (its sliders snap to 0.01, so this is exact).
    static juce::Point<int> at(juce::Slider& slider, double value)
    {
        return {slider.getWidth() / 2, juce::roundToInt(slider.getPositionOfValue(value))};
    }
    // A press at one value, a drag through the others, a release at the last.
    static void gesture(juce::Slider& slider, std::initializer_list<double> values)
    {
        press(slider, at(slider, *values.begin()));
        for (double v : values)
            drag(slider, at(slider, v));
        release(slider, at(slider, *(values.end() - 1)));
    }
    void useSlidersInWaveform(const juce::String& sliders)
    {
        ASSERT_TRUE(s.sound.setFormula(waveform, "sin(VCO1) * " + sliders));
        s.refresh();
    }
};
} // namespace

TEST_F(UndoTest, ASliderGestureIsOneStepOnlyWhenItMovedTheSlider)
{
    useSlidersInWaveform("X2");
    auto& x2 = *e().xSliders[1];
    s.sound.setSlider(1, 0.3f);
    s.refresh();

    gesture(x2, {0.3, 0.45, 0.6, 0.7});
    EXPECT_DOUBLE_EQ(x2.getValue(), 0.7);
    EXPECT_FLOAT_EQ((float)s.sound.settings().sliders[1], 0.7f);
    EXPECT_EQ(s.undoSteps(), 1);
    EXPECT_TRUE(e().undoButton.isEnabled());

    // A click that does not move it, and a drag back to where it began: no step.
    gesture(x2, {0.7});
    gesture(x2, {0.7, 0.2, 0.7});
    EXPECT_EQ(s.undoSteps(), 1);

    click(e().undoButton);
    EXPECT_FLOAT_EQ((float)s.sound.settings().sliders[1], 0.3f);
    EXPECT_DOUBLE_EQ(x2.getValue(), 0.3);
    EXPECT_FALSE(e().undoButton.isEnabled());
    click(e().redoButton);
    EXPECT_DOUBLE_EQ(x2.getValue(), 0.7);
    EXPECT_FALSE(e().redoButton.isEnabled());

    // The same rules for "poly sens" (a horizontal slider).
    click(e().monopolyToggle);
    const int steps = s.undoSteps();
    auto& sens = e().polySensSlider;
    press(sens, {(int)sens.getPositionOfValue(sens.getValue()), 5});
    release(sens, {(int)sens.getPositionOfValue(sens.getValue()), 5});
    press(sens, {5, 5});
    drag(sens, {60, 5});
    release(sens, {60, 5});
    EXPECT_EQ(s.undoSteps(), steps + 1);
}

TEST_F(UndoTest, TheVolumeIsAPlayingControlOutsideTheHistory)
{
    // "VOL" is not stored in a user preset: moving it is no edit of the sound.
    ASSERT_FALSE(s.sound.isModified());
    auto& vol = e().volumeSlider;
    gesture(vol, {0.9, 0.5, 0.3});
    EXPECT_NEAR(s.sound.settings().volume, 0.09, 1e-6);
    EXPECT_EQ(s.undoSteps(), 0);
    EXPECT_FALSE(s.sound.isModified());
    EXPECT_FALSE(e().undoButton.isEnabled());

    // Nor does undoing an edit made before move it back.
    click(*e().filterToggles[1]);
    gesture(vol, {0.3, 0.7});
    click(e().undoButton);
    EXPECT_NEAR(s.sound.settings().volume, 0.49, 1e-6);
    EXPECT_NEAR(vol.getValue(), 0.7, 1e-6);
    click(e().redoButton);
    EXPECT_NEAR(s.sound.settings().volume, 0.49, 1e-6);
}

TEST_F(UndoTest, ANewEditAfterUndosDropsTheUndoneSteps)
{
    for (int type : {0, 1, 2})
        click(*e().filterToggles[type]);
    click(e().undoButton);
    click(e().undoButton);
    EXPECT_EQ(s.sound.settings().filterType, filterLowPass12);
    EXPECT_TRUE(e().undoButton.isEnabled());
    EXPECT_TRUE(e().redoButton.isEnabled());

    click(*e().filterToggles[3]);
    EXPECT_FALSE(e().redoButton.isEnabled());
    EXPECT_FALSE(e().canRedo());
    EXPECT_EQ(s.undoSteps(), 2);
    click(e().undoButton);
    EXPECT_EQ(s.sound.settings().filterType, filterLowPass12);
    click(e().undoButton);
    EXPECT_EQ(s.sound.settings().filterType, filterOff);
    EXPECT_FALSE(e().undoButton.isEnabled());
}

TEST_F(UndoTest, UndoRestoresTheWholeSoundButNotWhichPresetItIsNorItsVolume)
{
    // Formulas, patterns, help line, settings and sliders; the preset's name, category and
    // factory flag, and the volume, stay as they are.
    ASSERT_TRUE(s.sound.setFormula(waveform, "sin(VCO1) * h(X1, 2, 0)"));
    ASSERT_TRUE(s.sound.setPattern(Pattern::h, "x * y"));
    s.sound.setHelpLine("before");
    s.sound.setIdentity("Mine", 3, false);
    s.sound.setHostParameter(volumeParameter, 0.5f);
    s.refresh();
    const auto before = s.sound.snapshot(false, false);

    auto step = e().openUndoStep();
    s.sound.setPattern(Pattern::h, "x + y");
    s.sound.setFormula(waveform, "sin(VCO1) * h(X2, 1, 0)");
    s.sound.setHelpLine("after");
    s.sound.setIdentity("Other", 5, true);
    s.sound.setHostParameter(volumeParameter, 0.9f);
    s.sound.setSlider(1, 0.1f);
    s.sound.setFilterType(filterHighPass);
    e().PerformUndoableActionWithAfterStateHere(std::move(step));
    const auto after = s.sound.snapshot(true, true);

    click(e().undoButton);
    EXPECT_EQ(s.sound.snapshot(false, false), before);
    EXPECT_EQ(e().hLabel.getText(), "x * y");
    EXPECT_EQ(s.sound.identity().name, "Other");
    EXPECT_EQ(s.sound.identity().category, 5);
    EXPECT_TRUE(s.sound.identity().factory);
    EXPECT_FALSE(e().saveButton.isVisible());
    EXPECT_FLOAT_EQ((float)s.sound.settings().volume, 0.9f);
    click(e().redoButton);
    EXPECT_EQ(s.sound.snapshot(true, true), after);
}

TEST_F(UndoTest, TheHistoryKeepsTheLast3000Steps)
{
    // Step n sets X1 to n / 4000: every state differs from the others.
    auto stateAfter = [](int n) { return (float)n / 4000.0f; };
    for (int n = 1; n <= 3001; ++n)
    {
        auto step = e().openUndoStep();
        s.sound.setSlider(0, stateAfter(n));
        e().PerformUndoableActionWithAfterStateHere(std::move(step));
    }
    EXPECT_EQ(s.undoSteps(), 3000);
    for (int n = 0; n < 3000; ++n)
        click(e().undoButton);
    EXPECT_FALSE(e().undoButton.isEnabled());
    // The first step is gone: the oldest kept one starts after it.
    EXPECT_EQ((float)s.sound.settings().sliders[0], stateAfter(1));
}

TEST_F(UndoTest, ARightClickOnAnXSliderWritesItsValueIntoTheFormulas)
{
    s.load("Space Invaders Lead"); // VCO1...VCO3; X1 and X2 in use
    ASSERT_TRUE(s.sound.setFormula(vco2, "f * X3 + X3"));
    s.sound.setSlider(2, 0.25f);
    s.refresh();
    auto& x3 = *e().xSliders[2];
    ASSERT_TRUE(x3.isVisible());
    const auto before = s.sound.snapshot(true, true);

    press(x3, at(x3, 0.9), MK(MK::rightButtonModifier));
    drag(x3, at(x3, 0.1), MK(MK::rightButtonModifier));
    release(x3, at(x3, 0.1), MK(MK::rightButtonModifier));
    EXPECT_EQ(s.sound.formulaText(vco2), "f * 0.25 + 0.25");
    EXPECT_EQ(e().vcoLabels[1]->getText(), "f * 0.25 + 0.25");
    EXPECT_FALSE(x3.isVisible());   // no formula reads X3 now
    EXPECT_EQ(x3.getValue(), 0.25); // the press did not move it
    EXPECT_EQ(s.undoSteps(), 1);
    EXPECT_FALSE(e().replacingXSlider);

    click(e().undoButton);
    EXPECT_EQ(s.sound.snapshot(true, true), before);
    EXPECT_EQ(e().vcoLabels[1]->getText(), "f * X3 + X3");
    EXPECT_TRUE(x3.isVisible());
}

TEST_F(UndoTest, SubstitutionCases)
{
    const struct
    {
        const char* what;
        int modifiers;
        int slider; // 0...8
        float value;
        const char* vco2Before;
        const char* waveformBefore;
        const char* vco2After;
        const char* waveformAfter;
    } cases[] = {
        {"Ctrl-click, every field", MK::ctrlModifier | MK::leftButtonModifier, 0, 1.0f, "f * X1",
         "sin(VCO2) * X1 * X1", "f * 1.00", "sin(VCO2) * 1.00 * 1.00"},
        {"two decimals", MK::rightButtonModifier, 3, 0.333f, "f + X4 * 100", "sin(VCO2)", "f + 0.33 * 100",
         "sin(VCO2)"},
        {"zero", MK::rightButtonModifier, 8, 0.0f, "f", "sin(VCO2) * X9", "f", "sin(VCO2) * 0.00"},
        {"textual: only the exact name", MK::rightButtonModifier, 1, 0.5f, "f * (X2 + X1)", "sin(VCO2) * X1",
         "f * (0.50 + X1)", "sin(VCO2) * X1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(s.sound.setFormula(waveform, c.waveformBefore));
        ASSERT_TRUE(s.sound.setFormula(vco2, c.vco2Before)) << s.sound.takeCompileMessage();
        s.sound.setSlider(c.slider, c.value);
        s.refresh();
        const int steps = s.undoSteps();
        const auto before = s.sound.snapshot(true, true);

        auto& x = *e().xSliders[c.slider];
        press(x, at(x, 0.5), MK(c.modifiers));
        release(x, at(x, 0.5), MK(c.modifiers));
        EXPECT_EQ(s.sound.formulaText(vco2), c.vco2After);
        EXPECT_EQ(s.sound.formulaText(waveform), c.waveformAfter);
        EXPECT_EQ(s.undoSteps(), steps + 1);
        EXPECT_TRUE(e().undoButton.isEnabled());
        // A slider no formula names still records its step, one with equal states.
        if (juce::String(c.vco2Before) == c.vco2After && juce::String(c.waveformBefore) == c.waveformAfter)
            EXPECT_EQ(s.sound.snapshot(true, true), before);
    }
}

namespace
{
/** Plays `seconds` of the engine, `midi` at the start; the peak of the last block. */
float peakAfter(juce::AudioProcessor& engine, double seconds, const std::vector<juce::MidiMessage>& midi = {})
{
    juce::AudioBuffer<float> audio(2, 512);
    juce::MidiBuffer events;
    for (const auto& m : midi)
        events.addEvent(m, 0);
    float peak = 0.0f;
    for (int done = 0; done < (int)(seconds * 44100.0); done += 512, events.clear())
    {
        audio.clear();
        engine.processBlock(audio, events);
        peak = audio.getMagnitude(0, 0, 512);
    }
    return peak;
}
} // namespace

// Undo is part of playing with a sound: a chord held through an undo or a redo goes on
// sounding, with the sound restored, as long as the voice mode stays what it was.
TEST_F(UndoTest, AChordHeldThroughUndoAndRedoSoundsOnWithTheRestoredSound)
{
    struct Case
    {
        const char* what;
        std::function<void(UndoTest&)> edit;
        bool soundsAfterUndo, soundsAfterRedo;
    };
    const Case cases[] = {
        {"a formula step",
         [](UndoTest& t)
         {
             auto step = t.e().openUndoStep();
             ASSERT_TRUE(t.s.sound.setFormula(waveform, "sin(VCO1) * ENV1 * 0.5"));
             t.e().PerformUndoableActionWithAfterStateHere(std::move(step));
         },
         true, true},
        {"a slider gesture",
         [](UndoTest& t)
         {
             auto& x1 = *t.e().xSliders[0];
             ASSERT_TRUE(x1.isVisible());
             gesture(x1, {x1.getValue(), 0.8});
         },
         true, true},
        // The note lists of one mode mean nothing to another: a mode change releases.
        {"a voice mode switch", [](UndoTest& t) { click(t.e().monophonicToggle); }, false, false},
    };
    constexpr float sounding = 0.01f; // a released note of this sound is silent within a second
    const std::vector<juce::MidiMessage> chordOn = {juce::MidiMessage::noteOn(1, 60, (juce::uint8)100),
                                                    juce::MidiMessage::noteOn(1, 64, (juce::uint8)100),
                                                    juce::MidiMessage::noteOn(1, 67, (juce::uint8)100)};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        s.load("Sin Wave"); // holds its level while a key is down, falls silent soon after release
        ASSERT_TRUE(s.sound.setFormula(FormulaSlot{FormulaSlot::vco, 1}, "f * (1 + X1 * 0.001)"));
        s.refresh();
        e().clearUndoHistory();
        c.edit(*this);
        ASSERT_GT(peakAfter(*s.engine, 0.5, chordOn), sounding);
        click(e().undoButton);
        EXPECT_EQ(peakAfter(*s.engine, 1.0) > sounding, c.soundsAfterUndo) << "after undo";
        peakAfter(*s.engine, 0.2, chordOn); // keys pressed again, for a mode change
        click(e().redoButton);
        EXPECT_EQ(peakAfter(*s.engine, 1.0) > sounding, c.soundsAfterRedo) << "after redo";
        peakAfter(*s.engine, 0.5, {juce::MidiMessage::allNotesOff(1)});
    }
}
