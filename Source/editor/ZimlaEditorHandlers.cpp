// What the switches, setting toggles, sliders, formula fields and keys do when the user works
// them. Every handler runs on the message thread and changes the sound through the door; the
// door takes the engine lock where an edit needs it. The preset buttons and the preset boxes
// are in ZimlaEditorPresets.cpp, "UNDO" and "REDO" in ZimlaEditorUndo.cpp.
#include "editor/ZimlaAudioProcessorEditor.h"

#include "editor/ScopeWindow.h"

#include <functional>
#include <utility>

namespace
{
// The keys a text field edits with: they must not reach a host while a field is being typed into.
bool isTextEditingKey(const juce::KeyPress& key)
{
    for (int code : {juce::KeyPress::spaceKey, juce::KeyPress::backspaceKey, juce::KeyPress::deleteKey,
                     juce::KeyPress::leftKey, juce::KeyPress::rightKey, juce::KeyPress::upKey,
                     juce::KeyPress::downKey, juce::KeyPress::homeKey, juce::KeyPress::endKey})
        if (key.getKeyCode() == code)
            return true;
    return false;
}
} // namespace

//==============================================================================
// Buttons

void ZimlaAudioProcessorEditor::buttonClicked(juce::Button* b)
{
    if (b == nullptr)
        return;
    if (filterToggles.contains(dynamic_cast<juce::ToggleButton*>(b)) || b == &monophonicToggle ||
        b == &polyphonicToggle || b == &monopolyToggle)
        radioSwitchClicked(*b);
    else if (b == &susPedMonoToggle || b == &retriggerToggle || b == &releasePortamentoToggle ||
             b == &multiThreadToggle)
        settingToggleClicked(*b);
    else if (b == &symbolListToggle)
        showSymbolWindow(b->getToggleState());
    else if (b == &scopeToggle)
        showScopeWindow(b->getToggleState());
    else if (b == &undoButton)
        undoClicked();
    else if (b == &redoButton)
        redoClicked();
    else if (b == &saveButton)
        saveClicked();
    else if (b == &saveAsButton)
        saveAsClicked();
    else if (b == &prevButton)
        stepThroughPresets(-1);
    else if (b == &nextButton)
        stepThroughPresets(+1);
    else if (b == &saveFactoryPresetButton)
        saveFactoryPreset();
}

void ZimlaAudioProcessorEditor::radioSwitchClicked(juce::Button& toggle)
{
    // The radio group switches the partner off with a click of its own: that one is no edit.
    if (!toggle.getToggleState())
        return;

    auto step = openUndoStep();
    if (const int type = filterToggles.indexOf(dynamic_cast<juce::ToggleButton*>(&toggle)); type >= 0)
    {
        sound.setFilterType(FilterType(type));
        setFreqAndResonnanceColor(true);
    }
    else
    {
        sound.setVoiceMode(&toggle == &monophonicToggle   ? monophonicMode
                           : &toggle == &polyphonicToggle ? polyphonicMode
                                                          : monopolyMode);
        SetDoradirarGui();
    }
    // Clicking the switch that is on already sets it again: a step with equal states.
    PerformUndoableActionWithAfterStateHere(std::move(step));
    enableSave();
}

void ZimlaAudioProcessorEditor::settingToggleClicked(juce::Button& toggle)
{
    // These settings are no undo steps and leave the sound unmodified.
    const bool on = toggle.getToggleState();
    if (&toggle == &multiThreadToggle)
    {
        sound.setMultithreading(on);
        return;
    }
    if (&toggle == &susPedMonoToggle)
        sound.setLineSwitch(LineSwitch::sustainPedalMono, on);
    else if (&toggle == &retriggerToggle)
        sound.setLineSwitch(LineSwitch::retrigger, on);
    else
    {
        sound.setLineSwitch(LineSwitch::releasePortamento, on);
        SetDoradirarGui();
    }
    enableSave();
}

void ZimlaAudioProcessorEditor::showSymbolWindow(bool show)
{
    symbolWindow.reset();
    if (show)
        symbolWindow = std::make_unique<SymbolListDocumentWindow>(symbolListToggle);
}

void ZimlaAudioProcessorEditor::showScopeWindow(bool show)
{
    scopeWindow.reset();
    if (show)
        scopeWindow = std::make_unique<ScopeWindow>(sound, scopeToggle);
}

//==============================================================================
// Sliders: no undo step here; a mouse gesture is one (SliderUndoable).

void ZimlaAudioProcessorEditor::sliderValueChanged(juce::Slider* s)
{
    if (s == nullptr)
        return;
    const double v = s->getValue();
    if (s == &volumeSlider)
    {
        // The slider shows the square root of the gain.
        const float f = (float)v;
        sound.setHostParameter(volumeParameter, f * f);
        return;
    }
    if (s == &portamentoSlider)
    {
        sound.setHostParameter(portamentoParameter, (float)v);
        SetDoradirarGui();
    }
    else if (s == &polySensSlider)
        sound.setChordSensitivity(v);
    else if (const int k0 = xSliders.indexOf(dynamic_cast<SliderForXParam*>(s)); k0 >= 0)
        sound.setSlider(k0, (float)v);
    else
        return;
    enableSave();
}

//==============================================================================
// Formula fields, pattern fields and the help line

std::optional<FormulaSlot> ZimlaAudioProcessorEditor::slotOfLabel(const juce::Label* label) const
{
    if (label == &waveFormLabel)
        return FormulaSlot{FormulaSlot::waveform};
    if (label == &frequencyLabel)
        return FormulaSlot{FormulaSlot::frequency};
    if (label == &resonanceLabel)
        return FormulaSlot{FormulaSlot::resonance};
    for (int k0 = 0; k0 < slotCount; ++k0)
    {
        if (label == yLabels[k0])
            return FormulaSlot{FormulaSlot::y, k0 + 1};
        if (label == vcoLabels[k0])
            return FormulaSlot{FormulaSlot::vco, k0 + 1};
    }
    return std::nullopt;
}

void ZimlaAudioProcessorEditor::labelTextChanged(juce::Label* label)
{
    // The "Preset" box's own label is the box's business.
    if (label == nullptr || label == presetBoxLabel())
        return;
    const juce::String text = label->getText();
    // During a substitution the substitution makes the one step.
    auto step = replacingXSlider ? nullptr : openUndoStep();

    if (label == &gLabel || label == &hLabel)
    {
        // A body that breaks a formula is refused: the old one stays, and the refresh puts it
        // back into the field. Its message is the pattern field's own.
        const juce::String source = label == &gLabel ? "g" : "h";
        const bool ok = sound.setPattern(label == &gLabel ? Pattern::g : Pattern::h, text);
        const auto message = ok ? juce::String() : sound.takeCompileMessage();
        sendProcessorParamsToEditor();
        if (message.isNotEmpty())
            stopMessageThread.post(source, "!! " + source + ": " + message + " !!");
        else if (ok)
            stopMessageThread.takeDown(source);
        enableSave();
    }
    else if (label == &messageLabel)
    {
        sound.setHelpLine(text);
    }
    else if (const auto slot = slotOfLabel(label); slot.has_value() && sound.slotExists(*slot))
    {
        setGuardTripped(*label, false); // an edit answers the guard's report
        commitFormulaField(*label, *slot, text);
        enableSave();
    }

    // Every change is a step, even one that compiled nothing (a field whose slot is gone).
    if (step != nullptr)
        PerformUndoableActionWithAfterStateHere(std::move(step));
}

void ZimlaAudioProcessorEditor::commitFormulaField(juce::Label& field, FormulaSlot slot,
                                                   const juce::String& text)
{
    const bool withEnter = std::exchange(enterPressedIn, nullptr) == &field;
    FormulaRefusal refusal;
    const bool ok = sound.setFormula(slot, text, &refusal);
    sendProcessorParamsToEditor(); // every field shows the sound's texts, the last good ones
    const auto source = SoundController::fieldName(slot);
    if (ok)
    {
        stopMessageThread.takeDown(source);
        return;
    }
    stopMessageThread.post(source, "!! " + refusal.message + " !!");
    // Typed and entered, the refused text stays for correcting; committed by leaving the
    // field, it gives way to the last good text.
    if (withEnter)
        keepRefusedText(field, text, refusal.position);
}

void ZimlaAudioProcessorEditor::keepRefusedText(juce::Label& field, const juce::String& typed, int caret)
{
    refused = {&field, field.getText(), typed};
    frameAsRefused(field, true); // before the text editor opens: it takes the label's colours
    field.setText(typed, juce::dontSendNotification);
    field.showEditor();
    if (auto* ed = field.getCurrentTextEditor())
        ed->setCaretPosition(caret >= 0 ? caret : typed.length());
}

void ZimlaAudioProcessorEditor::dropRefusedText(bool putLastGoodBack)
{
    auto* field = std::exchange(refused.field, nullptr);
    if (field == nullptr)
        return;
    frameAsRefused(*field, false);
    if (putLastGoodBack)
        field->setText(refused.lastGood, juce::dontSendNotification); // closes its text editor
}

void ZimlaAudioProcessorEditor::frameAsRefused(juce::Label& field, bool refusedText)
{
    if (refusedText)
    {
        const juce::Colour red(refusedFrameColour);
        field.setColour(juce::Label::outlineColourId, red);
        field.setColour(juce::TextEditor::outlineColourId, red);
        field.setColour(juce::TextEditor::focusedOutlineColourId, red);
    }
    else
    {
        field.setColour(juce::Label::outlineColourId, juce::Colours::transparentBlack);
        field.removeColour(juce::TextEditor::outlineColourId);
        field.removeColour(juce::TextEditor::focusedOutlineColourId);
    }
    if (auto* ed = field.getCurrentTextEditor())
    {
        ed->setColour(juce::TextEditor::outlineColourId, field.findColour(juce::TextEditor::outlineColourId));
        ed->setColour(juce::TextEditor::focusedOutlineColourId,
                      field.findColour(juce::TextEditor::focusedOutlineColourId));
    }
    field.repaint();
}

juce::Label* ZimlaAudioProcessorEditor::formulaFieldOf(const juce::TextEditor& ed) const
{
    // A label's text editor is its child.
    auto* field = dynamic_cast<juce::Label*>(ed.getParentComponent());
    return field != nullptr && slotOfLabel(field).has_value() ? field : nullptr;
}

void ZimlaAudioProcessorEditor::textEditorReturnKeyPressed(juce::TextEditor& ed)
{
    // Listeners hear a text editor in the reverse order of joining, so this comes before the
    // field's own handling, which commits a changed text.
    auto* field = formulaFieldOf(ed);
    if (field == nullptr)
        return;
    enterPressedIn = field;
    if (refused.field == field && ed.getText() == field->getText())
    {
        // Unchanged, the field would not report the text: it is tried again here. Closing the
        // editor from its own listener is what the field does itself.
        field->hideEditor(true);
        labelTextChanged(field);
    }
}

void ZimlaAudioProcessorEditor::editorHidden(juce::Label* label, juce::TextEditor& ed)
{
    // However the field closes but by Enter (Escape, a click elsewhere, the focus gone), a
    // refused text left as it was gives way to the last good one. A changed text is committed
    // by the field after this, and compiled as any edit.
    if (label != nullptr && label == refused.field && enterPressedIn != label &&
        ed.getText() == refused.typed)
        dropRefusedText(true);
}

//==============================================================================
// Keys: the editor listens to its own keys, so keys typed in its children arrive here too.

bool ZimlaAudioProcessorEditor::isTypingInFormulaField() const
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return dynamic_cast<juce::TextEditor*>(focused) != nullptr && isParentOf(focused);
}

juce::TextEditor* ZimlaAudioProcessorEditor::openFieldEditor() const
{
    // Formula fields, the help line and the "Preset" box's own label during a save-as.
    std::function<juce::TextEditor*(const juce::Component&)> search = [&](const juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (auto* label = dynamic_cast<juce::Label*>(child))
                if (auto* open = label->getCurrentTextEditor(); open != nullptr && open->isShowing())
                    return open;
            if (auto* found = search(*child))
                return found;
        }
        return (juce::TextEditor*)nullptr;
    };
    return search(*this);
}

ZimlaAudioProcessorEditor::FieldFocusKeeper::FieldFocusKeeper(ZimlaAudioProcessorEditor& e) : editor(e)
{
    juce::Desktop::getInstance().addFocusChangeListener(this);
}

ZimlaAudioProcessorEditor::FieldFocusKeeper::~FieldFocusKeeper()
{
    juce::Desktop::getInstance().removeFocusChangeListener(this);
}

void ZimlaAudioProcessorEditor::FieldFocusKeeper::globalFocusChanged(juce::Component* focused)
{
    // Only a move to another control of this editor: a click elsewhere closes the field first,
    // and a window losing the keyboard to another program leaves nothing focused.
    if (focused == nullptr || dynamic_cast<juce::TextEditor*>(focused) != nullptr ||
        !editor.isParentOf(focused))
        return;
    if (auto* open = editor.openFieldEditor())
        open->grabKeyboardFocus();
}

bool ZimlaAudioProcessorEditor::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    const auto mods = key.getModifiers();
    if (key.isKeyCode(juce::KeyPress::escapeKey) && !mods.isAnyModifierKeyDown() && saveAsInProgress)
    {
        cancelSaveAs(true);
        return true;
    }
    if (mods.isShiftDown() && mods.isCommandDown() &&
        juce::CharacterFunctions::toUpperCase((juce::juce_wchar)key.getKeyCode()) == developerShortcutKey)
    {
        toggleDeveloperControls();
        return true;
    }
    if (mods.isCommandDown() && !mods.isShiftDown() && !mods.isAltDown() &&
        juce::CharacterFunctions::toUpperCase((juce::juce_wchar)key.getKeyCode()) == scopeShortcutKey)
    {
        scopeToggle.setToggleState(!scopeToggle.getToggleState(), juce::sendNotificationSync);
        return true;
    }
    if (isTypingInFormulaField())
    {
        // A field's text editor uses these itself (its own undo included); one it leaves over
        // still belongs to the field.
        return isTextEditingKey(key) && !mods.isCommandDown();
    }
    // Outside the fields, the usual undo and redo keys work the UNDO and REDO buttons.
    if (mods.isCommandDown() && !mods.isAltDown())
    {
        const auto letter = juce::CharacterFunctions::toUpperCase((juce::juce_wchar)key.getKeyCode());
        const bool undoKey = letter == 'Z' && !mods.isShiftDown();
        const bool redoKey = (letter == 'Z' && mods.isShiftDown()) || (letter == 'Y' && !mods.isShiftDown());
        if (undoKey || redoKey)
        {
            if (undoKey && canUndo())
                undoClicked();
            else if (redoKey && canRedo())
                redoClicked();
            return true;
        }
    }
    return false;
}

bool ZimlaAudioProcessorEditor::keyStateChanged(bool, juce::Component*)
{
    // Shortcuts with Command still reach the host while a field is typed into.
    return isTypingInFormulaField() && !juce::ModifierKeys::currentModifiers.isCommandDown();
}

void ZimlaAudioProcessorEditor::toggleDeveloperControls()
{
    const bool show = !multiThreadToggle.isVisible();
    multiThreadToggle.setVisible(show);
    saveFactoryPresetButton.setVisible(show);
    // The help line becomes editable, and stays so, in white like the formula fields.
    messageLabel.setEditable(true, false, false);
    messageLabel.setColour(juce::Label::textColourId, juce::Colours::white);
    messageLabel.setColour(juce::TextEditor::textColourId, juce::Colours::white);
}
