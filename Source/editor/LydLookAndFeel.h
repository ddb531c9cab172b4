// Zimla's look: nothing is painted in flat colours. Every button, switch, label and slider takes
// its texture from the editor's background plate, cut at the control's own place, so that the
// controls look like pieces of one metal plate: a released button is a box standing out of the
// plate, a pressed button or a switch that is on is sunk into it, an editable field is a black
// recess and a slider runs in a black groove.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class LydLookAndFeel : public juce::LookAndFeel_V2
{
public:
    // `backgroundImage` is the plate the owner paints at (0, 0) at its own size, one image pixel
    // per editor pixel. `owner` is the component whose top-left corner lies on the plate's;
    // every control is placed on the plate by its position relative to it.
    LydLookAndFeel(juce::Image* backgroundImage, juce::Component* owner);

    juce::Image* backgroundImage;
    juce::Component* owner;

    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour&, bool isMouseOverButton,
                              bool isButtonDown) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool, bool) override;
    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool isMouseOverButton,
                          bool isButtonDown) override;
    void fillTextEditorBackground(juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawLabel(juce::Graphics&, juce::Label&) override;
    void drawLinearSliderBackground(juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                    float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                                    juce::Slider&) override;
    void drawLinearSliderThumb(juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                               float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                               juce::Slider&) override;
    juce::Label* createSliderTextBox(juce::Slider&) override;
    // Labels and the text editors they open write in the editor's typeface.
    juce::Font getLabelFont(juce::Label&) override;

    // A box seen from the upper left, covering baseX - depth ... baseX + faceWidth by
    // baseY - depth ... baseY + faceHeight: a face textured with the plate at (sourceX,
    // sourceY), then a shaded bottom wall and right wall. `trackText` is written first, under
    // the box, centred on trackTextX.
    void drawParallelepiped(juce::Graphics& g, int depth, int baseX, int baseY, int faceWidth, int faceHeight,
                            int sourceX, int sourceY, unsigned int overlayColour, unsigned int textColour,
                            juce::String faceText, int faceTextHeight, juce::String trackText, int trackTextX,
                            int trackTextBaseline);

    // A recess drawn at (dx, dy) whose walls are textured from `area` of the plate. Leaves the
    // context translated by (depth, depth), so that what is drawn next sits in the recess.
    void drawBlackDeepRectangle(juce::Graphics& g, const juce::Rectangle<int>& area, int depth, int dx,
                                int dy, unsigned int colour);

private:
    // Draws the plate's rectangle (sx, sy, sw, sh) into (dx, dy, dw, dh), opaque.
    void drawPlate(juce::Graphics& g, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) const;
    // Where a control lies on the plate: its position summed over its parents up to the owner.
    juce::Point<int> platePosition(const juce::Component&) const;
};
