// The editor's sliders. A mouse gesture on "VOL", "portamento", "poly sens" or an X slider is
// one undo step; a right-click on an X slider writes its value into the formulas in place of
// its name. Until those gestures are built these are plain sliders with the fields they use.
#pragma once

#include "editor/MyUndoableAction.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SliderUndoable : public juce::Slider
{
public:
    explicit SliderUndoable(const juce::String& name) : juce::Slider(name) {}

    /** The step opened at mouse-down, recorded at mouse-up if the value moved. */
    std::unique_ptr<MyUndoableAction> pendingAction;
    double valueAtMouseDown = 0.0;
};

class SliderForXParam : public SliderUndoable
{
public:
    using SliderUndoable::SliderUndoable;

    /** 0...8 for X1...X9, given by the editor; -1 before. */
    int sliderIndex = -1;
};
