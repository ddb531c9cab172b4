// Undo steps: where they are opened and recorded, "UNDO" and "REDO", and the X-slider
// substitution. The editor is its own history (juce::UndoManager with its default limits:
// 30000 units, every step counting 10, so the last 3000 steps are kept). Each step holds the
// whole sound before and after an edit; steps are never merged.
#include "editor/ZimlaAudioProcessorEditor.h"

std::unique_ptr<MyUndoableAction> ZimlaAudioProcessorEditor::openUndoStep()
{
    return std::make_unique<MyUndoableAction>(&sound);
}

void ZimlaAudioProcessorEditor::PerformUndoableActionWithAfterStateHere(
    std::unique_ptr<MyUndoableAction> step)
{
    if (step == nullptr)
        return;
    step->takeStateAfter();
    beginNewTransaction();
    // The step's first perform does nothing: the edit is in the sound already. Recording it
    // discards the steps that could still be redone and drops the oldest beyond the limit.
    perform(step.release());
    sound.setModified(true);
    undoButton.setEnabled(true);
    redoButton.setEnabled(false);
}

void ZimlaAudioProcessorEditor::undoClicked()
{
    undo();
    sendProcessorParamsToEditor();
    redoButton.setEnabled(true);
    undoButton.setEnabled(canUndo());
    enableSave();
}

void ZimlaAudioProcessorEditor::redoClicked()
{
    redo();
    sendProcessorParamsToEditor();
    undoButton.setEnabled(true);
    redoButton.setEnabled(canRedo());
    enableSave();
}

//==============================================================================
// The X-slider substitution

void ZimlaAudioProcessorEditor::substituteXSlider(SliderForXParam& slider)
{
    if (slider.sliderIndex < 0 || slider.sliderIndex >= slotCount)
        return;

    // The fields' own handler compiles each changed text but makes no step of its own.
    replacingXSlider = true;
    auto step = openUndoStep();
    const juce::String valueText(slider.getValue(), 2);
    const juce::String name = "X" + juce::String(slider.sliderIndex + 1);

    // Each slot is looked for when it is reached: a compile before it may have dropped it.
    for (int k0 = 0; k0 < slotCount; ++k0)
    {
        if (sound.slotExists({FormulaSlot::vco, k0 + 1}))
            ReplaceXSliderWithItsValueInLabel(vcoLabels[k0], name, valueText);
        if (sound.slotExists({FormulaSlot::y, k0 + 1}))
            ReplaceXSliderWithItsValueInLabel(yLabels[k0], name, valueText);
    }
    for (auto* label : {&waveFormLabel, &frequencyLabel, &resonanceLabel})
        ReplaceXSliderWithItsValueInLabel(label, name, valueText);

    // A step even when no formula named the slider.
    PerformUndoableActionWithAfterStateHere(std::move(step));
    replacingXSlider = false;
}

void ZimlaAudioProcessorEditor::ReplaceXSliderWithItsValueInLabel(juce::Label* label,
                                                                  const juce::String& name,
                                                                  const juce::String& valueText)
{
    if (label == nullptr)
        return;
    const juce::String text = label->getText();
    if (name.isNotEmpty() && !text.contains(name))
        return;
    // The replacement is textual and case-sensitive. The label notifies only when its text
    // changed; its handler compiles the slot and refreshes every control.
    label->setText(text.replace(name, valueText), juce::sendNotificationSync);
}

//==============================================================================
// A sound document loaded from the application's menu replaces the sound: one step, so that
// the sound it replaced, saved or not, is one "UNDO" away.

std::unique_ptr<MyUndoableAction> ZimlaAudioProcessorEditor::beginDocumentLoad()
{
    return openUndoStep();
}

void ZimlaAudioProcessorEditor::endDocumentLoad(std::unique_ptr<MyUndoableAction> step)
{
    sendProcessorParamsToEditor();
    PerformUndoableActionWithAfterStateHere(std::move(step));
    enableSave();
}
