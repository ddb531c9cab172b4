// A formula refused after Enter stays in its field for correcting, framed in red with the caret
// where it fails, while the sound plays the last good formula; Escape or leaving the field puts
// that text back. Each message on the line lives its own ten seconds.
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace juce
{
// JUCE's own step of its event loop on Linux: one message, or false when none waits.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

using namespace editor_test;

namespace
{
const FormulaSlot waveform{FormulaSlot::waveform};
const juce::String goodWave = "(sin(VCO1) + sin(VCO1 * 2) / 2 + sin(VCO1 * 3) / 3 + sin(VCO1 * 4) / 4) * 0.3";
// One typo, far into the text: a decimal comma.
const juce::String typoWave = "(sin(VCO1) + sin(VCO1 * 2) / 2 + sin(VCO1 * 3) / 3 + sin(VCO1 * 4) / 4) * 0,3";
const int typoAt = typoWave.indexOf(",");

struct RefusedFormulaTest : testing::Test
{
    EditedSound s;
    juce::int64 now = 1000000; // the message line's clock, driven here
    ZimlaAudioProcessorEditor& e() { return *s.editor; }

    void SetUp() override
    {
        s.showOnDesktop();
        e().stopMessageThread.clock = [this] { return now; };
        ASSERT_TRUE(s.sound.setFormula(waveform, goodWave));
        s.sound.setHelpLine("a help line");
        s.refresh();
    }

    // The commands a text editor posts for Enter and Escape, and whatever they cause.
    static void runPostedMessages()
    {
        while (juce::dispatchNextMessageOnSystemQueue(true))
        {
        }
    }
    // Opens the field with a click, puts `text` in it as typed, and presses a key.
    juce::TextEditor* typeInto(juce::Label& field, const juce::String& text,
                               int key = juce::KeyPress::returnKey)
    {
        if (field.getCurrentTextEditor() == nullptr)
            click(field);
        auto* typing = field.getCurrentTextEditor();
        EXPECT_NE(typing, nullptr);
        if (typing == nullptr)
            return nullptr;
        typing->setText(text, false);
        press(*typing, key);
        return field.getCurrentTextEditor();
    }
    static void press(juce::TextEditor& typing, int key)
    {
        typing.keyPressed(juce::KeyPress(key));
        runPostedMessages();
    }
    // A click outside the field being typed into, as the field, modal, hears of it.
    static void clickElsewhere(juce::Label& field)
    {
        static_cast<juce::Component&>(field).inputAttemptWhenModal();
        runPostedMessages();
    }
    bool framedRed(juce::Label& field)
    {
        return field.findColour(juce::Label::outlineColourId) ==
               juce::Colour(ZimlaAudioProcessorEditor::refusedFrameColour);
    }
    juce::String line() { return e().messageLabel.getText(); }
};

// Renders host blocks of a held note and returns the left channel.
std::vector<float> render(juce::AudioProcessor& engine, int blocks, bool noteOn)
{
    std::vector<float> out;
    juce::AudioBuffer<float> buffer(2, 512);
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        if (noteOn && b == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 57, (juce::uint8)100), 0);
        buffer.clear();
        engine.processBlock(buffer, midi);
        out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + 512);
    }
    return out;
}
} // namespace

TEST_F(RefusedFormulaTest, ATypoStaysFramedWithTheCaretAtItWhileTheSoundPlaysOn)
{
    // A twin engine plays the good formula all along, from the same seed.
    auto twin = createZimlaProcessor();
    SoundController twinSound(engineOf(*twin));
    twin->prepareToPlay(44100.0, 512);
    twinSound.loadPreset({true, factoryIndex("Empty")});
    ASSERT_TRUE(twinSound.setFormula(waveform, goodWave));
    s.sound.setRandomSeed(7);
    twinSound.setRandomSeed(7);
    const auto before = render(*s.engine, 8, true);
    ASSERT_EQ(before, render(*twin, 8, true));
    ASSERT_GT(*std::max_element(before.begin(), before.end()), 0.01f);

    auto* typing = typeInto(e().waveFormLabel, typoWave);
    ASSERT_NE(typing, nullptr) << "the field stays open for correcting";
    EXPECT_EQ(typing->getText(), typoWave);
    EXPECT_EQ(typing->getCaretPosition(), typoAt);
    EXPECT_TRUE(typing->hasKeyboardFocus(false));
    EXPECT_TRUE(framedRed(e().waveFormLabel));
    EXPECT_EQ(typing->findColour(juce::TextEditor::focusedOutlineColourId),
              juce::Colour(ZimlaAudioProcessorEditor::refusedFrameColour));
    EXPECT_EQ(line(), "!! wave form: \",3\" is not understood: decimals take a point at character " +
                          juce::String(typoAt + 1) + " !!");
    EXPECT_EQ(s.sound.formulaText(waveform), goodWave);
    EXPECT_EQ(render(*s.engine, 8, false), render(*twin, 8, false)) << "the same samples after the refusal";

    // As the user sees it: the field framed, the message above it.
    const auto image = e().createComponentSnapshot(e().getLocalBounds(), true, 1.0f);
    EXPECT_TRUE(writePng(image, "editor-refused-formula.png"));
    EXPECT_TRUE(writePng(e().createComponentSnapshot({150, 95, 730, 58}, true, 2.0f),
                         "editor-refused-formula@2x.png"));

    // Escape puts the last good text back, and the frame goes.
    press(*typing, juce::KeyPress::escapeKey);
    EXPECT_EQ(e().waveFormLabel.getCurrentTextEditor(), nullptr);
    EXPECT_EQ(e().waveFormLabel.getText(), goodWave);
    EXPECT_FALSE(framedRed(e().waveFormLabel));
    EXPECT_EQ(s.sound.formulaText(waveform), goodWave);
    twin->releaseResources();
}

TEST_F(RefusedFormulaTest, EnterTriesAgainAndACorrectionTakesTheMessageDown)
{
    auto* typing = typeInto(e().waveFormLabel, typoWave);
    ASSERT_NE(typing, nullptr);
    const int steps = s.undoSteps();

    // Enter again on the unchanged text: refused again, still there, its message renewed.
    now += 6000;
    press(*typing, juce::KeyPress::returnKey);
    typing = e().waveFormLabel.getCurrentTextEditor();
    ASSERT_NE(typing, nullptr);
    EXPECT_EQ(typing->getText(), typoWave);
    EXPECT_EQ(typing->getCaretPosition(), typoAt);
    EXPECT_TRUE(framedRed(e().waveFormLabel));
    EXPECT_EQ(s.undoSteps(), steps + 1);
    now += 6000; // 12 s after the first, 6 s after the second
    e().stopMessageThread.timerCallback();
    EXPECT_TRUE(line().startsWith("!! wave form: ")) << line();

    // Corrected: accepted at once, the frame and the message gone.
    const juce::String corrected = typoWave.replace("0,3", "0.3");
    typing = typeInto(e().waveFormLabel, corrected);
    EXPECT_EQ(typing, nullptr);
    EXPECT_EQ(s.sound.formulaText(waveform), corrected);
    EXPECT_EQ(e().waveFormLabel.getText(), corrected);
    EXPECT_FALSE(framedRed(e().waveFormLabel));
    EXPECT_EQ(line(), "a help line");
}

TEST_F(RefusedFormulaTest, LeavingTheFieldPutsTheLastGoodTextBack)
{
    auto* typing = typeInto(e().waveFormLabel, typoWave);
    ASSERT_NE(typing, nullptr);
    clickElsewhere(e().waveFormLabel);
    EXPECT_EQ(e().waveFormLabel.getCurrentTextEditor(), nullptr);
    EXPECT_EQ(e().waveFormLabel.getText(), goodWave);
    EXPECT_FALSE(framedRed(e().waveFormLabel));

    // A refused text committed by leaving the field never stays: the last good one is back.
    click(e().waveFormLabel);
    typing = e().waveFormLabel.getCurrentTextEditor();
    ASSERT_NE(typing, nullptr);
    typing->setText("f ** 2", false);
    clickElsewhere(e().waveFormLabel);
    EXPECT_EQ(e().waveFormLabel.getText(), goodWave);
    EXPECT_FALSE(framedRed(e().waveFormLabel));
    EXPECT_EQ(line(), "!! wave form: \"*\" has nothing on its left at character 4 !!");
}

TEST_F(RefusedFormulaTest, EachMessageLivesItsOwnTenSeconds)
{
    s.load("Space Invaders Lead"); // VCO1...VCO3
    s.sound.setHelpLine("a help line");
    s.refresh();
    auto* vco3 = e().vcoLabels[2];
    ASSERT_TRUE(vco3->isVisible());

    typeInto(e().waveFormLabel, "f +* 2");
    const juce::String first = "!! wave form: \"*\" has nothing on its left at character 4 !!";
    EXPECT_EQ(line(), first);
    clickElsewhere(e().waveFormLabel);

    now += 4000;
    typeInto(*vco3, "max(f)");
    const juce::String second =
        "!! VCO3 freq: \"max\" needs two arguments, separated by a comma at character 1 !!";
    EXPECT_EQ(line(), second);
    EXPECT_TRUE(framedRed(*vco3));
    EXPECT_TRUE(writePng(e().createComponentSnapshot({940, 140, 340, 110}, true, 2.0f),
                         "editor-refused-vco-field@2x.png"));
    clickElsewhere(*vco3);

    // The first one's ten seconds end: the second stays up for its own.
    now += 6000;
    e().stopMessageThread.timerCallback();
    EXPECT_EQ(line(), second);
    now += 3999;
    e().stopMessageThread.timerCallback();
    EXPECT_EQ(line(), second);
    now += 1;
    e().stopMessageThread.timerCallback();
    EXPECT_EQ(line(), "a help line");
    EXPECT_FALSE(e().stopMessageThread.isRunning());

    // A field's message goes the moment the field is corrected; another field's stays.
    typeInto(e().waveFormLabel, "f +* 2");
    clickElsewhere(e().waveFormLabel);
    now += 1000;
    typeInto(*vco3, "max(f)");
    clickElsewhere(*vco3);
    typeInto(*vco3, "f * 2");
    EXPECT_EQ(line(), first);
    typeInto(e().waveFormLabel, "sin(VCO1) * 0.5");
    EXPECT_EQ(line(), "a help line");
}
