// The editor's sliders. A mouse gesture on "VOL", "portamento", "poly sens" or an X slider is
// one undo step, made only when the gesture moved the slider. A right-click (or Ctrl-click) on
// an X slider does not move it: the editor writes the slider's value into the formulas in place
// of its name instead.
#pragma once

#include "editor/MyUndoableAction.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class SliderUndoable : public juce::Slider
{
public:
    explicit SliderUndoable(const juce::String& name) : juce::Slider(name) {}

    /** Opens the gesture's step, before the press can move the slider. */
    void mouseDown(const juce::MouseEvent&) override;
    /** Records the step if the value moved, else drops it. */
    void mouseUp(const juce::MouseEvent&) override;

    /** Where steps go; null makes a plain slider. */
    UndoStepHost* undoSteps = nullptr;
    /** The step opened at mouse-down, recorded at mouse-up if the value moved. */
    std::unique_ptr<MyUndoableAction> pendingAction;
    double valueAtMouseDown = 0.0;
};

class SliderForXParam : public SliderUndoable
{
public:
    using SliderUndoable::SliderUndoable;

    /** A pop-up click substitutes the value; any other press is a normal gesture. */
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

    /** 0...8 for X1...X9, given by the editor; -1 before. */
    int sliderIndex = -1;
    /** The editor's substitution of this slider's value into the formulas. */
    std::function<void(SliderForXParam&)> substituteValue;

private:
    // The press was a substitution: its drag and release belong to nobody.
    bool pressSwallowed = false;
};
