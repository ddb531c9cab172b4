// Dot-matrix lettering for the title and the captions of the editor: each letter is a small grid
// of dots (five columns at most, seven rows from the ascender to the baseline and two more for
// descenders), and each dot is drawn as a round, slightly etched spot.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace DotMatrix
{
constexpr int rowsAboveBaseline = 7;
constexpr int descenderRows = 2;

// Width of a text in dot columns, one empty column between letters.
int columns(const juce::String& text);

// Whether any letter of the text reaches below the baseline.
bool hasDescender(const juce::String& text);

// Draws the text with the centre of its first dot column at x and of its baseline row at
// baselineY, one dot every `pitch` units, in `colour`. In pixels, with the centres on pixel
// centres and a whole pitch, the dots are crisp. Letters outside the table are left blank.
void draw(juce::Graphics& g, const juce::String& text, float x, float baselineY, float pitch,
          juce::Colour colour);
} // namespace DotMatrix
