/*
 * Keeps the frame as one flag among the label's own properties, where a missing entry reads as
 * false, so a field never marked needs no setup and draws nothing.
 */
#include "editor/GuardFrame.h"

namespace
{
const juce::Identifier guardTripped("guardTripped");
}

void setGuardTripped(juce::Label& field, bool tripped)
{
    if (isGuardTripped(field) == tripped)
        return;
    field.getProperties().set(guardTripped, tripped);
    field.repaint();
}

bool isGuardTripped(const juce::Label& field)
{
    return (bool)field.getProperties().getWithDefault(guardTripped, false);
}

void drawGuardFrame(juce::Graphics& g, const juce::Label& field, juce::Rectangle<int> area)
{
    if (!isGuardTripped(field))
        return;
    g.setColour(juce::Colour(guardFrameColour));
    g.drawRect(area, 2); // plain to see on the small fields too
}
