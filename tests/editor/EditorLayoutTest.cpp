// The editor on an engine: every control where the layout puts it, and the refresh that
// rewrites the controls from the sound (sliders in use, the formula column, the curve layouts,
// the filter colours, the mode-dependent controls, "SAVE", the message line).
#include "EditorTestSupport.h"

#include "curves/CFuncDrawer.h"
#include "editor/EditorLayout.h"

#include <gtest/gtest.h>

using namespace editor_test;

namespace
{
using R = juce::Rectangle<int>;
// The waveform formula needs no number, unlike the numbered slots such as {FormulaSlot::vco, 1},
// so one constant can serve every test here that sets it.
const FormulaSlot waveform{FormulaSlot::waveform};

// Tests change the sound through s.sound and then call s.refresh(), because the controls are
// rewritten from the sound by a refresh and not by the setters themselves. The timer test is the
// exception: it calls timerCallback() in place of the last refresh.
struct EditorTest : testing::Test
{
    EditedSound s;
    ZimlaAudioProcessorEditor& e() { return *s.editor; }
    // ASSERT_TRUE leaves this helper, not the calling test. After a refused formula the refresh is
    // skipped and the test runs on with the previous formula on screen, so the first failure
    // reported is the one to read. The compile message is taken on failure alone, since gtest
    // evaluates the streamed text just then.
    void setWaveform(const juce::String& text)
    {
        ASSERT_TRUE(s.sound.setFormula(waveform, text)) << text << ": " << s.sound.takeCompileMessage();
        s.refresh();
    }
};
} // namespace

TEST_F(EditorTest, EveryControlStartsWhereTheLayoutPutsIt)
{
    // Dropping the origin leaves the size as the thing under test, wherever the window happens to
    // be.
    EXPECT_EQ(e().getBounds().withZeroOrigin(), R(0, 0, 1280, 571));
    // Rows of like controls are sampled at their ends, which fixes the pitch between them: the X
    // sliders lie 37 pixels apart (941 + 8 * 37 = 1237), the filter toggles 80 (126 + 4 * 80 =
    // 446) and the sensitivity labels 10 (59 + 3 * 10 = 89).
    const std::pair<juce::Component*, R> placed[] = {
        {&e().presetBox, {526, 26, 150, 24}},
        {&e().categoryBox, {406, 26, 112, 24}},
        {&e().messageLabel, {250, 99, 536, 22}},
        {&e().volumeSlider, {890, 40, 40, 168}},
        {e().xSliders[0], {941, 0, 33, 136}},
        {e().xSliders[8], {1237, 0, 33, 136}},
        {&e().portamentoSlider, {744, 27, 120, 24}},
        {&e().waveFormLabel, {176, 124, 694, 24}},
        {&e().frequencyLabel, {161, 189, 709, 24}},
        {&e().resonanceLabel, {161, 220, 709, 24}},
        {e().filterToggles[0], {126, 160, 72, 24}},
        {e().filterToggles[4], {446, 160, 72, 24}},
        {&e().monophonicToggle, {734, 8, 67, 16}},
        {&e().polyphonicToggle, {804, 8, 67, 16}},
        {&e().monopolyToggle, {874, 8, 67, 16}},
        {&e().saveButton, {534, 56, 64, 24}},
        {&e().prevButton, {686, 20, 32, 16}},
        {&e().nextButton, {686, 38, 32, 16}},
        {&e().saveAsButton, {598, 56, 80, 24}},
        {e().sensitivityLabels[0], {689, 59, 100, 10}},
        {e().sensitivityLabels[3], {689, 89, 100, 10}},
        {&e().undoButton, {398, 69, 42, 16}},
        {&e().redoButton, {442, 69, 42, 16}},
        {&e().symbolListToggle, {995, 533, 150, 24}},
        {&e().susPedMonoToggle, {797, 65, 99, 16}},
        {&e().polySensSlider, {808, 99, 78, 24}},
        {&e().multiThreadToggle, {1163, 525, 92, 24}},
        {&e().saveFactoryPresetButton, {1164, 548, 92, 24}},
        {&e().releasePortamentoToggle, {797, 49, 99, 16}},
        {&e().retriggerToggle, {797, 81, 99, 16}},
    };
    for (auto [c, bounds] : placed)
    {
        EXPECT_EQ(c->getBounds(), bounds) << c->getName();
        // Bounds are relative to the parent, so the numbers above are editor coordinates only
        // while the editor itself is the parent.
        EXPECT_EQ(c->getParentComponent(), &e()) << c->getName();
    }

    // Creation order is stacking order: the preset box lies lowest, "g label" highest of the
    // controls, and "VOL" stays above everything.
    auto order = [this](juce::Component* c) { return e().getIndexOfChildComponent(c); };
    // A higher child index is nearer the front, so "less than" reads as "lies below".
    EXPECT_LT(order(&e().presetBox), order(&e().messageLabel));
    EXPECT_LT(order(&e().waveFormLabel), order(e().filterToggles[0]));
    EXPECT_LT(order(&e().retriggerToggle), order(&e().gLabel));
    EXPECT_TRUE(e().volumeSlider.isAlwaysOnTop());

    EXPECT_EQ(e().largeWaves.size() + e().largeEnvelopes.size() + e().largeReleases.size(), 12);
    EXPECT_EQ(e().smallWaves.size() + e().smallEnvelopes.size() + e().smallReleases.size(), 36);
    // Slot 13 is column 1 of row 2 with six editors to a row (13 = 2 * 6 + 1), which gives (152,
    // 426). The pitch of 144 by 89 leaves gaps of 3 and 2 pixels around editors of 141 by 87.
    EXPECT_EQ(e().smallWaves[13]->getPosition(), juce::Point<int>(8 + 144, 248 + 89 * 2));

    // At the start nothing can be saved, undone or redone, and the developer controls hide.
    EXPECT_FALSE(e().saveButton.isEnabled());
    EXPECT_FALSE(e().undoButton.isEnabled());
    EXPECT_FALSE(e().redoButton.isEnabled());
    EXPECT_FALSE(e().multiThreadToggle.isVisible());
    EXPECT_FALSE(e().saveFactoryPresetButton.isVisible());
    EXPECT_TRUE(e().filterToggles[2]->getTriggeredOnMouseDown());
    // This 10 is an item id, while the 10 on the next line is a zero-based index, so the two need
    // not mean the same entry.
    EXPECT_EQ(e().categoryBox.getSelectedId(), 10); // "Empty" is a template
    EXPECT_EQ(e().categoryBox.getItemText(10), "All");
    EXPECT_EQ(e().presetBox.getText(), "Empty");
}

TEST_F(EditorTest, ShowsExactlyTheXSlidersTheFormulasUse)
{
    // X5 is multiplied by zero and still counts: a slider is in use when the formula names it,
    // whatever it adds to the sound. Names count from 1 and the array from 0, so X2 and X5 are
    // entries 1 and 4.
    setWaveform("sin(t * 440) * X2 + X5 * 0");
    for (int k0 = 0; k0 < slotCount; ++k0)
        EXPECT_EQ(e().xSliders[k0]->isVisible(), k0 == 1 || k0 == 4) << "X" << k0 + 1;
    // The test sets no slider, so 0.42 is what the sound already holds for X2. The comparison
    // allows a few units in the last place, so a value merely widened from the float 0.42f would
    // miss it.
    EXPECT_DOUBLE_EQ(e().xSliders[1]->getValue(), 0.42);
    EXPECT_EQ(e().xSliders[4]->sliderIndex, 4);
}

TEST_F(EditorTest, FormulaColumnSharesItsHeightAmongTheFieldsInUse)
{
    // Three fields get 21 pixels each at a pitch of 26, and 5 more pixels part the VCO group from
    // the Y group: 150, then 150 + 26 + 5 = 181, then 181 + 26 = 207.
    setWaveform("sin(VCO1) * Y1 * Y2");
    struct Expected
    {
        LabeledLabel* label;
        int top;
    };
    // The list takes its type from the first element, which is why that one alone names Expected.
    for (auto [label, top] : {Expected{e().vcoLabels[0], 150}, {e().yLabels[0], 181}, {e().yLabels[1], 207}})
    {
        EXPECT_TRUE(label->isVisible());
        EXPECT_EQ(label->getBounds(), R(1020, top, 250, 21)) << label->caption.getText();
        EXPECT_EQ(label->caption.getBounds(), R(950, top, 70, 21));
    }
    EXPECT_EQ(e().vcoLabels[0]->getText(), s.sound.formulaText({FormulaSlot::vco, 1}));
    EXPECT_FALSE(e().vcoLabels[1]->isVisible());
    EXPECT_FALSE(e().gLabel.isVisible());

    // Every slot and both patterns: twenty fields 12 pixels high at a pitch of 17.
    ASSERT_TRUE(s.sound.setPattern(Pattern::g, "x + y * z"));
    ASSERT_TRUE(s.sound.setPattern(Pattern::h, "x * y + z"));
    juce::String text = "sin(VCO1 + VCO2 + VCO3 + VCO4 + VCO5 + VCO6 + VCO7 + VCO8 + VCO9)";
    for (int k = 1; k <= 9; ++k)
        text << " * Y" << k;
    setWaveform(text + " * g(1, 2, 3) * h(1, 2, 3)");
    // The group gap returns at this smaller pitch: Y1 stands at 150 + 17 * 9 + 5 = 308 and Y9 at
    // 444. After another gap "g" comes at 444 + 17 + 5 = 466, and "h" follows in the same group at
    // 483.
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(e().vcoLabels[i]->getBounds(), R(1020, 150 + 17 * i, 250, 12));
        EXPECT_EQ(e().yLabels[i]->getBounds(), R(1020, 150 + 17 * (9 + i) + 5, 250, 12));
    }
    EXPECT_EQ(e().gLabel.getBounds(), R(1020, 466, 250, 12));
    EXPECT_EQ(e().hLabel.getBounds(), R(1020, 483, 250, 12));
    EXPECT_EQ(e().gLabel.getText().toStdString(), s.sound.pattern(Pattern::g).toStdString());
    EXPECT_TRUE(e().gLabel.isVisible());
    EXPECT_EQ(e().hLabel.caption.getBounds(), R(950, 483, 70, 12));

    // With no field in use the fields keep their last places.
    setWaveform("0");
    // Hidden labels still report their bounds, so the 12-pixel height left by the twenty-field
    // layout can be read here.
    EXPECT_FALSE(e().vcoLabels[0]->isVisible());
    EXPECT_EQ(e().vcoLabels[0]->getBounds(), R(1020, 150, 250, 12));
}

TEST_F(EditorTest, CurvesFillTheLargeOrTheSmallLayoutByNumber)
{
    // Family and index are looked at only once the editor shows a curve. The index counts from 0,
    // so WAVE3 is 2.
    auto shows = [](FuncEditor* f, CurveFamily family, int index)
    { return f->showsCurve() && f->getFamily() == family && f->getIndex() == index; };

    // Editors fill without gaps, transfer curves before waves: G1 takes the first although WAVE3
    // is written first. ENV2 brings its release curve along without the formula naming it.
    setWaveform("WAVE3(VCO1) + G1(0.5) + ENV2");
    EXPECT_FALSE(e().smallCurveLayout);
    EXPECT_TRUE(shows(e().largeWaves[0], CurveFamily::transfer, 0));
    EXPECT_TRUE(shows(e().largeWaves[1], CurveFamily::wave, 2));
    EXPECT_FALSE(e().largeWaves[2]->showsCurve());
    EXPECT_TRUE(shows(e().largeEnvelopes[0], CurveFamily::envelope, 1));
    EXPECT_TRUE(shows(e().largeReleases[0], CurveFamily::release, 1));
    EXPECT_EQ(e().largeWaves[0]->getBounds(), R(3, 248, 233, 209));
    EXPECT_EQ(e().largeReleases[0]->getBounds(), R(187, 464, 46, 103));
    for (auto* f : e().smallWaves)
        EXPECT_FALSE(f->showsCurve());

    struct Case
    {
        const char* formula;
        bool small;
    } cases[] = {
        {"WAVE1(VCO1) + G1(0) + WAVE2(VCO1) + G2(0)", false},
        {"WAVE1(VCO1) + G1(0) + WAVE2(VCO1) + G2(0) + WAVE3(VCO1)", true},
        {"ENV1 * ENV2 * ENV3 * ENV4", false},
        {"ENV1 * ENV2 * ENV3 * ENV4 * ENV9", true},
    };
    // Four curves still fit the large layout and a fifth switches to the small one. Waves and
    // transfer curves are counted together (2 + 2 stays large, 3 + 2 does not), envelopes by
    // themselves. The last case stays loaded for the checks after the loop, so its place in the
    // list matters.
    for (const auto& c : cases)
    {
        setWaveform(c.formula);
        EXPECT_EQ(e().smallCurveLayout, c.small) << c.formula;
    }

    // In the small layout the fifth envelope (ENV9) takes the fifth pair, the large editors
    // show nothing, and each small editor sits where its slot is.
    EXPECT_TRUE(shows(e().smallEnvelopes[4], CurveFamily::envelope, 8));
    // An envelope and its release form a pair with one free pixel between them: 420 + 76 = 496,
    // and the release starts at 497.
    EXPECT_EQ(e().smallEnvelopes[4]->getBounds(), R(420, 515, 76, 49));
    EXPECT_EQ(e().smallReleases[4]->getBounds(), R(497, 515, 23, 49));
    for (auto* f : e().largeEnvelopes)
        EXPECT_FALSE(f->showsCurve());
    setWaveform("WAVE1(VCO1) + G1(0) + WAVE2(VCO1) + G2(0) + WAVE3(VCO1)");
    EXPECT_TRUE(shows(e().smallWaves[4], CurveFamily::wave, 2));
    EXPECT_EQ(e().smallWaves[4]->getBounds(), R(584, 248, 141, 87));
}

TEST_F(EditorTest, FilterOffGreysTheFrequencyAndResonanceFormulas)
{
    struct Case
    {
        FilterType type;
        juce::uint32 colour;
    } cases[] = {{filterOff, 0xff888888}, {filterBandPass, 0xffffffff}, {filterLowPass12, 0xffffffff}};
    // Off comes first, so the white expected afterwards also proves that the grey is taken back.
    for (auto c : cases)
    {
        s.sound.setFilterType(c.type);
        s.refresh();
        EXPECT_EQ(e().frequencyLabel.findColour(juce::Label::textColourId).getARGB(), c.colour);
        EXPECT_EQ(e().resonanceLabel.findColour(juce::Label::textColourId).getARGB(), c.colour);
        EXPECT_TRUE(e().filterToggle(c.type)->getToggleState());
        // The filter type doubles as the toggle's index, and exactly one of the five may be lit.
        for (int other = 0; other < 5; ++other)
            EXPECT_EQ(e().filterToggle(other)->getToggleState(), other == c.type);
    }
}

TEST_F(EditorTest, VoiceModeShowsAndHidesTheLineControls)
{
    // The two monophonic rows differ in portamento alone: at 0 the slider stays, so that it can be
    // turned up again, but the release toggle goes. Polyphonic mode hides it even at 0.3.
    struct Case
    {
        VoiceMode mode;
        float portamento;
        bool portamentoShown, releaseShown, lineTogglesShown, polySensShown;
    } cases[] = {
        {polyphonicMode, 0.3f, false, false, false, false},
        {monophonicMode, 0.3f, true, true, true, false},
        {monopolyMode, 0.3f, true, true, true, true},
        {monophonicMode, 0.0f, true, false, true, false},
    };
    for (auto c : cases)
    {
        s.sound.setVoiceMode(c.mode);
        s.sound.setHostParameter(portamentoParameter, c.portamento);
        s.refresh();
        const auto what = "mode " + std::to_string(c.mode) + ", portamento " + std::to_string(c.portamento);
        EXPECT_EQ(e().portamentoSlider.isVisible(), c.portamentoShown) << what;
        EXPECT_EQ(e().releasePortamentoToggle.isVisible(), c.releaseShown) << what;
        EXPECT_EQ(e().susPedMonoToggle.isVisible(), c.lineTogglesShown) << what;
        EXPECT_EQ(e().retriggerToggle.isVisible(), c.lineTogglesShown) << what;
        EXPECT_EQ(e().polySensSlider.isVisible(), c.polySensShown) << what;
        EXPECT_TRUE(e().modeToggle(c.mode)->getToggleState()) << what;
        EXPECT_NEAR(e().portamentoSlider.getValue(), c.portamento, 1e-6);
    }

    // Host automation reaches the screen through the 50 ms timer alone.
    s.sound.setVoiceMode(monophonicMode);
    s.sound.setHostParameter(portamentoParameter, 0.0f);
    s.sound.setHostParameter(volumeParameter, 0.25f);
    s.sound.setSlider(2, 0.75f);
    // Calling the callback directly stands in for the timer, so the test neither waits nor calls
    // refresh().
    e().timerCallback();
    EXPECT_FALSE(e().releasePortamentoToggle.isVisible());
    EXPECT_NEAR(e().volumeSlider.getValue(), 0.5, 1e-6); // the slider shows the square root
    EXPECT_NEAR(e().xSliders[2]->getValue(), 0.75, 1e-6);
}

TEST_F(EditorTest, SaveIsHiddenForAFactoryPreset)
{
    // This is visibility, which follows the factory flag; whether the button is enabled is a
    // separate state that follows edits.
    EXPECT_FALSE(e().saveButton.isVisible());
    s.sound.setIdentity("My Sound", 1, false);
    s.refresh();
    EXPECT_TRUE(e().saveButton.isVisible());
}

TEST_F(EditorTest, ACompileMessageIsFramedAndGivesWayToTheHelpLine)
{
    s.sound.setHelpLine("X1 opens the filter");
    s.refresh();
    EXPECT_EQ(e().messageLabel.getText(), "X1 opens the filter");
    juce::int64 now = 0;
    // Time stands still until the test moves it, so the length of the hold does not depend on how
    // fast the test runs.
    e().stopMessageThread.clock = [&now] { return now; };

    setWaveform("sin(VCO1)");
    EXPECT_FALSE(s.sound.setFormula(waveform, "sin(VCO1"));
    s.refresh();
    const auto shown = e().messageLabel.getText();
    // The two frames take 6 characters, so a greater length means there is text between them.
    EXPECT_TRUE(shown.startsWith("!! ") && shown.endsWith(" !!") && shown.length() > 6) << shown;
    EXPECT_EQ(e().waveFormLabel.getText(), "sin(VCO1)"); // the last text that compiled
    EXPECT_TRUE(s.sound.takeCompileMessage().isEmpty()); // handed over once

    // A refresh during the hold keeps the message; its end brings the help line back.
    s.refresh();
    EXPECT_EQ(e().messageLabel.getText(), shown);
    // The clock moves by exactly the hold time, so reaching the limit must already end the
    // message.
    now += ZimlaAudioProcessorEditor::StopMessageThread::holdMilliseconds;
    e().stopMessageThread.timerCallback();
    EXPECT_EQ(e().messageLabel.getText(), "X1 opens the filter");
    s.refresh();
    EXPECT_EQ(e().messageLabel.getText(), "X1 opens the filter");
}

TEST_F(EditorTest, SensitivityLabelsFollowTheLiveInputsInUse)
{
    setWaveform("sin(t * 440) * vel + mdw * 0");
    // Again naming an input is enough: mdw is multiplied by 0 and its label still shows.
    const bool expected[] = {true, false, true, false};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(e().sensitivityLabels[i]->isVisible(), expected[i]) << e().sensitivityLabels[i]->getText();
}

TEST_F(EditorTest, ACurveGestureIsOneUndoStepThatAllowsSaving)
{
    e().savedAs = PresetCell{"Empty", 9, 0, false}; // a user preset to save into
    setWaveform("WAVE1(VCO1) * ENV1");
    auto* waveEditor = e().largeWaves[0];
    auto* wave = s.sound.curve(CurveFamily::wave, 0);
    ASSERT_NE(wave, nullptr);
    // This is a copy, as the gesture changes the curve's own points.
    const auto pointsBefore = wave->points;

    // Pressing on a free spot adds a point and the drag moves that same point, hence one more
    // point at the end and not one per mouse event.
    press(*waveEditor, {100, 30});
    EXPECT_TRUE(wave->isBeingEdited);
    drag(*waveEditor, {110, 40});
    release(*waveEditor, {110, 40});
    EXPECT_FALSE(wave->isBeingEdited);
    EXPECT_EQ(wave->points.size(), pointsBefore.size() + 1);
    EXPECT_TRUE(e().saveButton.isEnabled());
    EXPECT_TRUE(e().undoButton.isEnabled());
    EXPECT_FALSE(e().redoButton.isEnabled());
    EXPECT_TRUE(s.sound.isModified());
    ASSERT_TRUE(e().canUndo());

    // The step holds the whole sound: undoing it gives the curve its points back.
    e().undo();
    // The curve is looked up afresh because undo puts back the whole sound, and the earlier
    // pointer need not be its current curve.
    EXPECT_EQ(s.sound.curve(CurveFamily::wave, 0)->points, pointsBefore);
}
