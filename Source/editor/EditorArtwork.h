// The editor's pictures, drawn by Zimla's own code: the brushed-metal plate behind every
// control, the title, the six captions and the symbol sheet. Each picture is drawn on first
// use at the pixel scale asked for and kept, so that it stays sharp on high-density screens:
// ask for the scale of the context you paint into (`scaleFor`) and draw the result into a box
// of the picture's size in editor pixels.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace EditorArtwork
{
constexpr int plateWidth = 1280;
constexpr int plateHeight = 571;
constexpr int symbolSheetWidth = 826;
constexpr int symbolSheetHeight = 1169;

enum class Caption
{
    waveForm,
    filter,
    frequency,
    category,
    program,
    resonance
};
constexpr Caption allCaptions[] = {Caption::waveForm, Caption::category,  Caption::program,
                                   Caption::filter,   Caption::frequency, Caption::resonance};

// Where each picture sits in the editor, in editor pixels; the size is the picture's size at
// scale 1.
juce::Rectangle<int> titleBounds();
juce::Rectangle<int> captionBounds(Caption);
juce::String captionText(Caption);

// The plate: one texture of 1280 x 571 pixels at every screen density. The look and feel cuts
// the controls' faces from this very image, so the editor must paint this one (magnified on
// high-density screens) for the faces to match the plate around them.
juce::Image background();

// The other pictures. `scale` is the number of image pixels per editor pixel (1 for ordinary
// screens); the result is round(size * scale) pixels large. The images are shared: do not
// draw into them.
juce::Image title(float scale = 1.0f);
juce::Image caption(Caption, float scale = 1.0f);
juce::Image symbolSheet(float scale = 1.0f);

// The picture scale that suits a graphics context: its physical pixels per logical pixel,
// rounded up to a quarter and limited to 1...4, so that few sizes of each picture are made.
float scaleFor(const juce::Graphics&);

// Paints the plate, the title and the captions at their places, as the editor's background.
// The pictures are drawn for the context's pixel scale.
void paintEditorBackground(juce::Graphics&);

// The shared store behind every picture: returns the picture made by `draw` for `key` at
// `scale`, drawing it only the first time.
juce::Image cached(const juce::String& key, float scale, const std::function<juce::Image(float)>& draw);

// An empty picture of the given size in editor pixels at `scale`, with a graphics context that
// draws in editor pixels.
struct Canvas
{
    Canvas(int width, int height, float scale, bool opaque);
    juce::Image image;
    juce::Graphics g;
};
} // namespace EditorArtwork
