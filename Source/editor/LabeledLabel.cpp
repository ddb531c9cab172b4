// The labelled label.
#include "editor/LabeledLabel.h"

#include "editor/EditorFonts.h"

LabeledLabel::LabeledLabel(const juce::String& labelName, const juce::String& captionText)
    : juce::Label(labelName, captionText)
{
    caption.setText(captionText, juce::dontSendNotification);
    caption.setFont(EditorFonts::font(12.0f));
    caption.setJustificationType(juce::Justification::centredRight);
}

void LabeledLabel::resized()
{
    // A label at x = 100 gets its caption from 30 to 100.
    caption.setBounds(getX() - captionWidth, getY(), captionWidth, getHeight());
    juce::Label::resized();
}

void LabeledLabel::setVisible(bool shouldBeVisible)
{
    // The caption is a sibling, not a child, so hiding the label alone would leave it on screen.
    caption.setVisible(shouldBeVisible);
    juce::Label::setVisible(shouldBeVisible);
}
