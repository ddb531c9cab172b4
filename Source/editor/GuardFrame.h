// The red frame of a formula field whose slot produced a non-number: the formula health guard
// silenced a voice for it. The frame is a state of the field of its own, apart from the way the
// field shows a formula the compiler refused, and stays until the field is next edited.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Sets or clears the frame, repainting the field when it changes. */
void setGuardTripped(juce::Label& field, bool tripped);
bool isGuardTripped(const juce::Label& field);
/** Draws the frame around `area` (the field's bounds in the context) when the field has it. */
void drawGuardFrame(juce::Graphics& g, const juce::Label& field, juce::Rectangle<int> area);

inline constexpr juce::uint32 guardFrameColour = 0xffff2020u;
