// A label with a caption at its left ("Y1 = ", "VCO1 freq : ", "g(x,y,z)"): the formula fields
// of the intermediate expressions, the oscillators and the patterns. The caption is a label of
// its own that the owner adds to the same parent; it follows the label when the label is laid
// out or hidden.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class LabeledLabel : public juce::Label
{
public:
    static constexpr int captionWidth = 70;

    // The label's text starts as the caption text, until a formula is written into it.
    LabeledLabel(const juce::String& componentName, const juce::String& captionText);

    // Places the caption in the 70 pixels at the label's left, in the parent's coordinates.
    // JUCE calls it only when the size changes: whoever moves the label calls it after setBounds.
    void resized() override;
    // Shows or hides the caption with the label.
    void setVisible(bool shouldBeVisible) override;

    juce::Label caption;
};
