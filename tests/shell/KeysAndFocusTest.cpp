// Where the computer keys go in the running application: the on-screen keyboard has them
// unless a field is being typed into; one click gives a field the keys, even when the window
// gets the keyboard back from the system just after; undo and redo have their usual keys; the
// window's command keys stay out of a field. Keys are delivered as the window receives them
// from the system, to whatever has the keyboard focus.
#include "editor/EditorTestSupport.h"
#include "ShellTestSupport.h"

#include "shell/LydMainWindow.h"
#include "shell/MainComponentWithKeyboard.h"

using namespace shell_test;
using MK = juce::ModifierKeys;

namespace
{
struct AppKeys : testing::Test
{
    AppKeys()
    {
        app.initialise({});
        runWaitingMessages();
    }
    ~AppKeys() override { app.shutdown(); }

    ZimlaAudioProcessorEditor& editor()
    {
        return *dynamic_cast<ZimlaAudioProcessorEditor*>(app.processor->getActiveEditor());
    }
    juce::MidiKeyboardComponent& keyboard()
    {
        return dynamic_cast<MainComponentWithKeyboard*>(app.window().getContentComponent())
            ->getKeyboardComponent();
    }
    juce::ComponentPeer& peer() { return *app.window().getPeer(); }
    // A key as the window gets it from the system.
    bool type(const juce::KeyPress& key)
    {
        const bool used = peer().handleKeyPress(key);
        runWaitingMessages();
        return used;
    }
    void typeText(const juce::String& text)
    {
        for (auto c : text)
            type(juce::KeyPress((int)c, 0, c));
    }
    bool keyboardHasTheKeys()
    {
        return runMessagesUntil([&] { return keyboard().hasKeyboardFocus(false); }, 2000);
    }

    TemporaryHome home;
    TestApplication app;
};

const juce::KeyPress ctrlZ('z', MK::commandModifier, 0);
const juce::KeyPress ctrlShiftZ('z', MK::commandModifier | MK::shiftModifier, 0);
const juce::KeyPress ctrlY('y', MK::commandModifier, 0);
const juce::KeyPress ctrlM('m', MK::commandModifier, 0);
const juce::KeyPress enter(juce::KeyPress::returnKey);
} // namespace

TEST_F(AppKeys, TheOnScreenKeyboardHasTheKeysAtStartAndWhenAFieldCloses)
{
    EXPECT_TRUE(keyboardHasTheKeys()) << "at start";

    editor_test::click(editor().waveFormLabel);
    auto* field = editor().waveFormLabel.getCurrentTextEditor();
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->hasKeyboardFocus(false));
    typeText("*0.5"); // in place of the whole text, which the click selected: refused
    type(enter);
    field = editor().waveFormLabel.getCurrentTextEditor();
    ASSERT_NE(field, nullptr) << "a refused text stays for correcting";
    EXPECT_TRUE(field->hasKeyboardFocus(false));
    type(juce::KeyPress(juce::KeyPress::homeKey));
    typeText("f ");
    type(enter);
    EXPECT_EQ(editor().waveFormLabel.getCurrentTextEditor(), nullptr);
    EXPECT_TRUE(keyboardHasTheKeys()) << "after Enter closed the field";

    // A control that took the keys, a list box say, gives them back.
    editor().presetBox.grabKeyboardFocus();
    EXPECT_TRUE(keyboardHasTheKeys()) << "after the preset list";
}

// After a choice from a list the window gets the keyboard back from the system (the list's
// pop-up had it) and hands it to the control that had it before: the list box. The field
// opened by the click meanwhile must keep the keys.
TEST_F(AppKeys, OneClickGivesAFieldTheKeysEvenRightAfterAList)
{
    for (auto* list : {&editor().presetBox, &editor().categoryBox})
    {
        SCOPED_TRACE(list->getName());
        list->grabKeyboardFocus();
        peer().handleFocusLoss(); // the pop-up opens
        editor_test::click(editor().waveFormLabel);
        peer().handleFocusGain(); // the pop-up closed
        runWaitingMessages();
        auto* field = editor().waveFormLabel.getCurrentTextEditor();
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->hasKeyboardFocus(false));
        field->setText({}, false);
        typeText("440");
        EXPECT_EQ(field->getText(), "440");
        type(juce::KeyPress(juce::KeyPress::escapeKey));
        editor().waveFormLabel.hideEditor(true);
        runWaitingMessages();
    }
}

TEST_F(AppKeys, UndoAndRedoKeysOutsideFieldsAndFieldKeysStayInTheField)
{
    ASSERT_TRUE(keyboardHasTheKeys());
    const auto before = app.sound().settings().filterType;
    const int other = before == filterLowPass24 ? filterHighPass : filterLowPass24;
    editor_test::click(*editor().filterToggles[other]);
    ASSERT_EQ(app.sound().settings().filterType, other);
    ASSERT_TRUE(keyboardHasTheKeys());

    const struct
    {
        juce::KeyPress key;
        int filterAfter;
    } steps[] = {{ctrlZ, before}, {ctrlShiftZ, other}, {ctrlZ, before}, {ctrlY, other}, {ctrlY, other}};
    for (const auto& step : steps)
    {
        type(step.key);
        EXPECT_EQ(app.sound().settings().filterType, step.filterAfter) << step.key.getTextDescription();
    }

    // In a field the same keys edit the field's text, and the window's commands stay out.
    const int steps_ = editor().getUndoDescriptions().size();
    editor_test::click(editor().waveFormLabel);
    auto* field = editor().waveFormLabel.getCurrentTextEditor();
    ASSERT_NE(field, nullptr);
    const auto text = field->getText();
    field->moveCaretToEnd();
    typeText("+1");
    EXPECT_EQ(field->getText(), text + "+1");
    type(ctrlZ);
    // The field's own undo: what was typed goes, in one or more steps.
    EXPECT_NE(field->getText(), text + "+1");
    EXPECT_TRUE(field->getText().startsWith(text));
    EXPECT_EQ(app.sound().settings().filterType, other) << "the sound's history untouched";
    EXPECT_EQ(editor().getUndoDescriptions().size(), steps_);

    type(ctrlM);
    EXPECT_FALSE(app.window().midiInFilterWindow->isVisible()) << "Ctrl+M typed in a field";
    EXPECT_NE(editor().waveFormLabel.getCurrentTextEditor(), nullptr);
    type(juce::KeyPress(juce::KeyPress::escapeKey));

    // Outside the field Ctrl+M opens the filter window as before.
    ASSERT_TRUE(keyboardHasTheKeys());
    type(ctrlM);
    EXPECT_TRUE(app.window().midiInFilterWindow->isVisible());
    app.window().midiInFilterWindow->setVisible(false);
}
