// The scope window and the health guard's marks as a user meets them: the "scope" switch and
// its key open and close the window, a chord shows as a triggered trace with the voice started
// last named above it, a Y slot is plotted offline while no note plays, and a slot that went
// non-finite is named on the message line and framed in red until it is edited. Screenshots:
// screenshots/scope-*.png and editor-guard-tripped.png.
#include "EditorTestSupport.h"

#include "editor/ScopeWindow.h"

#include <gtest/gtest.h>

using namespace editor_test;

namespace
{
void playChord(juce::AudioProcessor& engine, std::initializer_list<int> notes, double seconds)
{
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    for (int b = 0; b < (int)(seconds * 44100.0 / 256.0); ++b)
    {
        midi.clear();
        if (b == 0)
        {
            int offset = 0;
            for (int note : notes)
                midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8)100), offset += 20);
        }
        engine.processBlock(buffer, midi);
    }
}

juce::Image snapshotOf(juce::Component& c)
{
    return c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f);
}
} // namespace

TEST(ScopeWindow, TheSwitchAndItsKeyOpenItAndAChordShowsTriggered)
{
    EditedSound s("Space Invaders Lead");
    s.showOnDesktop();
    auto& editor = *s.editor;
    click(editor.scopeToggle);
    ASSERT_NE(editor.scopeWindow, nullptr);
    auto& view = *editor.scopeWindow->view;

    // Every VCO of the sound, its Y slots (none here), the waveform, the filter, the output.
    juce::StringArray items;
    for (int i = 0; i < view.probeBox.getNumItems(); ++i)
        items.add(view.probeBox.getItemText(i));
    EXPECT_EQ(items.joinIntoString("|"),
              "VCO1 phase|VCO2 phase|VCO3 phase|wave form (WVFM)|filter output|instrument output");

    view.choose({ProbePoint::waveform, 1});
    view.setPeriods(2);
    playChord(*s.engine, {60, 64, 67}, 0.4);
    view.refresh();
    EXPECT_FALSE(view.showsOfflinePlot());
    EXPECT_EQ(view.voiceText().fromFirstOccurrenceOf(", ", false, false), "MIDI 67"); // the last started
    EXPECT_TRUE(view.voiceText().startsWith("voice "));
    // Two periods of VCO1 at MIDI 67, 392 Hz.
    EXPECT_NEAR((double)view.trace().size(), 2.0 * s.sound.facts().internalRate / 392.0, 3.0);

    editor.scopeWindow->setSize(1000, 640);
    playChord(*s.engine, {}, 1.0); // a second of blocks: the load is measured
    view.refresh();
    EXPECT_TRUE(writePng(snapshotOf(view), "scope-chord-waveform.png"));

    // Ctrl+K (Command+K) closes it and the audio thread stops copying; it opens again where it was.
    const auto bounds = editor.scopeWindow->getBounds();
    const juce::KeyPress ctrlK('k', juce::ModifierKeys::commandModifier, 0);
    EXPECT_TRUE(editor.keyPressed(ctrlK, &editor));
    EXPECT_EQ(editor.scopeWindow, nullptr);
    EXPECT_FALSE(editor.scopeToggle.getToggleState());
    EXPECT_EQ(s.sound.probePoint().kind, ProbePoint::off);
    EXPECT_TRUE(editor.keyPressed(ctrlK, &editor));
    ASSERT_NE(editor.scopeWindow, nullptr);
    EXPECT_EQ(editor.scopeWindow->getBounds(), bounds);
    editor.scopeWindow->closeButtonPressed();
    EXPECT_EQ(editor.scopeWindow, nullptr);
}

TEST(ScopeWindow, ASineShowsItsPitchInTheSpectrumAndItsLevelInTheMeter)
{
    EditedSound s("Sin Wave");
    s.showOnDesktop();
    click(s.editor->scopeToggle);
    ASSERT_NE(s.editor->scopeWindow, nullptr);
    auto& view = *s.editor->scopeWindow->view;
    playChord(*s.engine, {69}, 0.5);
    view.refresh();
    ASSERT_FALSE(view.showsOfflinePlot());

    const auto& spectrum = view.spectrum();
    const auto peak = std::max_element(spectrum.begin() + 1, spectrum.end()) - spectrum.begin();
    EXPECT_NEAR(peak * view.binHz(), 440.0, view.binHz());
    EXPECT_GT(spectrum[(size_t)peak], -40.0f);
    // A sine's RMS lies 3 dB under its peak.
    EXPECT_NEAR(view.peakLevel() - view.rmsLevel(), 3.01f, 0.3f);
    EXPECT_LT(view.peakLevel(), 0.0f);
}

TEST(ScopeWindow, AYSlotIsPlottedOfflineWhileNoNotePlays)
{
    EditedSound s;
    ASSERT_TRUE(s.sound.setFormula({FormulaSlot::waveform}, "sin(VCO1) * 0.3 + Y1 * 0.1"));
    ASSERT_TRUE(s.sound.setFormula({FormulaSlot::y, 1}, "sin(VCO2) * 2 * X1"));
    s.sound.setSlider(0, 0.75f);
    s.refresh();
    s.showOnDesktop();
    click(s.editor->scopeToggle);
    ASSERT_NE(s.editor->scopeWindow, nullptr);
    auto& view = *s.editor->scopeWindow->view;
    view.choose({ProbePoint::y, 1});
    view.setPeriods(3);
    view.refresh();

    ASSERT_TRUE(view.showsOfflinePlot());
    EXPECT_TRUE(view.voiceText().startsWith("no note"));
    // Three periods of MIDI 60 (VCO1 and VCO2 both at f) of a sine of amplitude 2 * X1.
    const auto& trace = view.trace();
    EXPECT_NEAR((double)trace.size(), 3.0 * s.sound.facts().internalRate / 261.6256, 3.0);
    EXPECT_NEAR(*std::max_element(trace.begin(), trace.end()), 1.5f, 0.01f);
    EXPECT_NEAR(*std::min_element(trace.begin(), trace.end()), -1.5f, 0.01f);
    s.editor->scopeWindow->setSize(1000, 640);
    EXPECT_TRUE(writePng(snapshotOf(view), "scope-offline-y1.png"));
}

TEST(HealthGuardMarks, TheSlotIsNamedAndFramedInRedUntilEdited)
{
    EditedSound s;
    ASSERT_TRUE(s.sound.setFormula({FormulaSlot::waveform}, "sin(VCO1) * 0.3 * (1 + 0.01 * Y1)"));
    ASSERT_TRUE(s.sound.setFormula({FormulaSlot::y, 1}, "log(0.02 - t0)"));
    s.refresh();
    auto& editor = *s.editor;
    auto& field = *editor.yLabels[0];
    EXPECT_FALSE(isGuardTripped(field));

    playChord(*s.engine, {64}, 0.05);
    editor.timerCallback();
    EXPECT_EQ(editor.messageLabel.getText(), "!! Y1 produced a non-number (voice 1, MIDI 64) !!");
    EXPECT_TRUE(isGuardTripped(field));
    EXPECT_FALSE(isGuardTripped(editor.waveFormLabel));

    const auto image = snapshotOf(editor);
    EXPECT_TRUE(writePng(image, "editor-guard-tripped.png"));
    const auto frame = field.getBounds();
    EXPECT_TRUE(near(image.getPixelAt(frame.getCentreX(), frame.getY()), juce::Colour(guardFrameColour), 40))
        << image.getPixelAt(frame.getCentreX(), frame.getY()).toString();

    // Editing another field leaves the frame; editing this one takes it away.
    editor.vcoLabels[0]->setText("f * 1.01", juce::sendNotificationSync);
    EXPECT_TRUE(isGuardTripped(*editor.yLabels[0]));
    editor.yLabels[0]->setText("log(0.02 + t0)", juce::sendNotificationSync);
    EXPECT_FALSE(isGuardTripped(*editor.yLabels[0]));
}
