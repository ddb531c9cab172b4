// Slider gestures as undo steps, and the X slider's substitution click.
#include "editor/EditorSliders.h"

#include <utility>

void SliderUndoable::mouseDown(const juce::MouseEvent& e)
{
    valueAtMouseDown = getValue();
    pendingAction = undoSteps != nullptr ? undoSteps->openUndoStep() : nullptr;
    juce::Slider::mouseDown(e);
}

void SliderUndoable::mouseUp(const juce::MouseEvent& e)
{
    // A press that ends where it began (a click, or a drag back to the start) leaves no step.
    if (auto step = std::move(pendingAction);
        step != nullptr && undoSteps != nullptr && getValue() != valueAtMouseDown)
        undoSteps->PerformUndoableActionWithAfterStateHere(std::move(step));
    juce::Slider::mouseUp(e);
}

void SliderForXParam::mouseDown(const juce::MouseEvent& e)
{
    pressSwallowed = e.mods.isRightButtonDown() || e.mods.isCtrlDown();
    if (!pressSwallowed)
    {
        SliderUndoable::mouseDown(e);
        return;
    }
    if (sliderIndex >= 0 && sliderIndex <= 8 && substituteValue)
        substituteValue(*this);
}

void SliderForXParam::mouseDrag(const juce::MouseEvent& e)
{
    if (!pressSwallowed)
        SliderUndoable::mouseDrag(e);
}

void SliderForXParam::mouseUp(const juce::MouseEvent& e)
{
    if (std::exchange(pressSwallowed, false))
        return;
    SliderUndoable::mouseUp(e);
}
