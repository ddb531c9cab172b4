// Drawing of buttons, switches, labels, text fields and sliders on the metal plate.
#include "editor/LydLookAndFeel.h"

#include "editor/EditorFonts.h"
#include "editor/GuardFrame.h"

namespace
{
// Under the horizontal shear horizontal bands lean right by one pixel per row; under the
// vertical shear vertical bands lean down by one pixel per column. Walls drawn as axis-aligned
// rectangles under them become the slanted sides of a box seen from the upper left.
const juce::AffineTransform horizontalShear = juce::AffineTransform::shear(1.0f, 0.0f);
const juce::AffineTransform verticalShear = juce::AffineTransform::shear(0.0f, 1.0f);

constexpr unsigned int hoverTint = 0x8000ffff;
constexpr unsigned int disabledText = 0xff808080;
// A marker, not a painted colour: a button whose buttonColourId holds exactly this value gets its
// name in hoverTint instead of black.
constexpr unsigned int saveAsBlinkColour = 0xfffbffbb;

bool isVertical(juce::Slider::SliderStyle style)
{
    return style == juce::Slider::LinearVertical || style == juce::Slider::LinearBarVertical ||
           style == juce::Slider::TwoValueVertical || style == juce::Slider::ThreeValueVertical;
}

// The context's font in the editor's typeface.
void useEditorTypeface(juce::Graphics& g)
{
    g.setFont(EditorFonts::withEditorTypeface(g.getCurrentFont()));
}
} // namespace

LydLookAndFeel::LydLookAndFeel(juce::Image* image, juce::Component* ownerComponent)
    : backgroundImage(image), owner(ownerComponent)
{
    setColour(juce::CaretComponent::caretColourId, juce::Colours::white);
    setColour(juce::Slider::textBoxTextColourId, juce::Colours::white);
    setColour(juce::Slider::textBoxBackgroundColourId, juce::Colours::black);
    setColour(juce::Slider::textBoxHighlightColourId, juce::Colour(0xffbcbcffu));
    setColour(juce::Slider::textBoxOutlineColourId, juce::Colour(0x00000000u));
    setColour(juce::Slider::trackColourId, juce::Colours::black);
}

juce::Point<int> LydLookAndFeel::platePosition(const juce::Component& c) const
{
    // A control at (10, 5) in a panel at (100, 40) of the owner gives (110, 45). If the owner is
    // not among the parents, the walk runs to the topmost component and adds its position too.
    juce::Point<int> position;
    for (auto* p = &c; p != nullptr && p != owner; p = p->getParentComponent())
        position += p->getPosition();
    return position;
}

void LydLookAndFeel::drawPlate(juce::Graphics& g, int dx, int dy, int dw, int dh, int sx, int sy, int sw,
                               int sh) const
{
    if (backgroundImage == nullptr || !backgroundImage->isValid() || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return;
    // Images are drawn with the context's current opacity, so a half-transparent colour set
    // earlier would make the plate translucent. Callers set the colour they paint with after this
    // call, because it changes the alpha.
    g.setOpacity(1.0f);
    g.drawImage(*backgroundImage, dx, dy, dw, dh, sx, sy, sw, sh);
}

void LydLookAndFeel::drawParallelepiped(juce::Graphics& g, int depth, int baseX, int baseY, int faceWidth,
                                        int faceHeight, int sourceX, int sourceY, unsigned int overlayColour,
                                        unsigned int textColour, juce::String faceText, int faceTextHeight,
                                        juce::String trackText, int trackTextX, int trackTextBaseline)
{
    // The face is shifted up and left by the depth. With depth 3, base (3, 3) and a face of 77 by
    // 27, the box fills 80 by 30 pixels from (0, 0).
    const int faceX = baseX - depth;
    const int faceY = baseY - depth;

    if (trackText.isNotEmpty())
    {
        g.setColour(juce::Colour(textColour));
        g.setFont(EditorFonts::withEditorTypeface(g.getCurrentFont()).withHeight(10.0f));
        g.drawSingleLineText(trackText, trackTextX, trackTextBaseline,
                             juce::Justification::horizontallyCentred);
    }

    drawPlate(g, faceX, faceY, faceWidth, faceHeight, sourceX, sourceY, faceWidth, faceHeight);

    if (overlayColour != 0)
    {
        g.setColour(juce::Colour(overlayColour));
        g.fillRect(faceX, faceY, faceWidth, faceHeight);
    }

    if (faceText.isNotEmpty())
    {
        if (faceTextHeight != 0)
            g.setFont(EditorFonts::font(juce::jlimit(0.1f, 10000.0f, (float)faceTextHeight), true));
        else
            useEditorTypeface(g);
        g.setColour(juce::Colour(textColour));
        // Centres the ascent and leaves descenders out: a 27-pixel face with an ascent of 9 puts
        // the baseline 18 below its top, with 9 pixels above the letters and 9 below.
        const int baseline =
            (int)((float)faceY + (g.getCurrentFont().getAscent() + (float)faceHeight) / 2.0f);
        g.drawSingleLineText(faceText, faceX + faceWidth / 2, baseline,
                             juce::Justification::horizontallyCentred);
    }

    g.setColour(juce::Colours::black);
    {
        juce::Graphics::ScopedSaveState state(g);
        g.addTransform(horizontalShear);
        // The shear adds y to x, so the subtraction makes the wall meet the face's lower left
        // corner. With base (3, 3) and a face of 77 by 27 it starts at (-27, 27), lands at x = 0
        // and leans to x = 3 at y = 30.
        const juce::Rectangle<int> wall(baseX - baseY - faceHeight, faceY + faceHeight, faceWidth, depth);
        drawPlate(g, wall.getX(), wall.getY(), wall.getWidth(), wall.getHeight(), sourceX,
                  sourceY + faceHeight - 1, faceWidth, 1);
        g.setColour(juce::Colour(0xaa000000u));
        g.fillRect(wall);
    }
    {
        juce::Graphics::ScopedSaveState state(g);
        g.addTransform(verticalShear);
        // Here the shear adds x to y: in the same example the wall starts at (77, -77) and lands
        // at y = 0, level with the face's top.
        const juce::Rectangle<int> wall(faceX + faceWidth, baseY - baseX - faceWidth, depth, faceHeight);
        drawPlate(g, wall.getX(), wall.getY(), wall.getWidth(), wall.getHeight(), sourceX + faceWidth - 1,
                  sourceY, 1, faceHeight);
        g.setColour(juce::Colour(0x55000000u));
        g.fillRect(wall);
    }
}

void LydLookAndFeel::drawBlackDeepRectangle(juce::Graphics& g, const juce::Rectangle<int>& area, int depth,
                                            int dx, int dy, unsigned int colour)
{
    const int w = area.getWidth(), h = area.getHeight();
    g.setColour(juce::Colour(colour));
    g.fillRect(dx + depth, dy + depth, w - depth, h - depth);
    {
        juce::Graphics::ScopedSaveState state(g);
        g.addTransform(horizontalShear);
        drawPlate(g, dx - dy, dy, w, depth, area.getX(), area.getY(), w, 1);
        // The mask cuts an opaque colour's alpha to about half for the top wall and, with 0x40, to
        // a quarter for the left one. It clears bits rather than scaling, so these fractions hold
        // for opaque colours.
        g.setColour(juce::Colour(colour & 0x80ffffffu));
        g.fillRect(dx - dy, dy, w, depth);
    }
    {
        juce::Graphics::ScopedSaveState state(g);
        g.addTransform(verticalShear);
        drawPlate(g, dx, dy - dx, depth, h, area.getX(), area.getY(), 1, h);
        g.setColour(juce::Colour(colour & 0x40ffffffu));
        g.fillRect(dx, dy - dx, depth, h);
    }
    g.setOrigin({depth, depth});
}

void LydLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                          bool isMouseOverButton, bool isButtonDown)
{
    const auto position = platePosition(button);
    const int x = position.x, y = position.y, w = button.getWidth(), h = button.getHeight();
    useEditorTypeface(g);
    int b = 3;
    if (h < 24)
    {
        b = 2;
        g.setFont(EditorFonts::font(10.0f));
    }
    const bool enabled = button.isEnabled();

    if (!isButtonDown && !button.getToggleState())
    {
        const unsigned int overlay = isMouseOverButton && enabled ? hoverTint : 0u;
        unsigned int text = 0xff000000u;
        if (!enabled)
            text = disabledText;
        else if (button.findColour(juce::TextButton::buttonColourId).getARGB() == saveAsBlinkColour)
            text = hoverTint;
        // Writes the component's name, not its button text, so setButtonText alone leaves the face
        // unchanged. Text height 0 keeps the font chosen above.
        drawParallelepiped(g, b, b, b, w - b, h - b, x + b, y + b, overlay, text, button.getName(), 0, {}, 0,
                           0);
        return;
    }

    // Sunk: the plate seen one bevel lower, under two shaded inner walls.
    drawPlate(g, 0, 0, w, b, x, y, w, b);
    drawPlate(g, 0, b, b, h - b, x, y + b, b, h - b);
    // The same patch of plate as on the raised face, now starting at (2b, 2b) instead of (0, 0):
    // pressing moves grain and name together, by 6 pixels with a bevel of 3. The strips above form
    // the rim.
    drawPlate(g, 2 * b, 2 * b, w - 2 * b, h - 2 * b, x + b, y + b, w - 2 * b, h - 2 * b);

    g.setColour(juce::Colour(enabled ? 0xff000000u : disabledText));
    const int baseline = (int)((float)(2 * b) + (g.getCurrentFont().getAscent() + (float)(h - b)) / 2.0f);
    g.drawSingleLineText(button.getName(), 2 * b + (w - b) / 2, baseline,
                         juce::Justification::horizontallyCentred);

    {
        juce::Graphics::ScopedSaveState state(g);
        g.addTransform(horizontalShear);
        // Given at x = 0, the wall lands at x = b on its first row and leans to 2b at its last,
        // joining the rim to the sunk face. One plate row is stretched over it.
        drawPlate(g, 0, b, w - b, b, x + b, y + b, w - b, 1);
        g.setColour(juce::Colour(0xaa000000u));
        g.fillRect(0, b, w - b, b);
    }
    {
        juce::Graphics::ScopedSaveState state(g);
        g.addTransform(verticalShear);
        drawPlate(g, b, 0, b, h - b, x + b, y + b, 1, h - b);
        g.setColour(juce::Colour(0x55000000u));
        g.fillRect(b, 0, b, h - b);
    }
}

void LydLookAndFeel::drawButtonText(juce::Graphics&, juce::TextButton&, bool, bool)
{
    // The name is part of the box that drawButtonBackground draws.
}

void LydLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& t, bool isMouseOverButton,
                                      bool isButtonDown)
{
    // The colour passed here has no effect, since drawButtonBackground ignores that argument.
    drawButtonBackground(g, t, juce::Colours::black, isMouseOverButton, isButtonDown);
}

void LydLookAndFeel::fillTextEditorBackground(juce::Graphics& g, int, int height, juce::TextEditor& editor)
{
    // Small fields use their whole height for text.
    const auto border = editor.getBorder();
    // Once both insets are 0 the test fails, so the border is changed once rather than on every
    // paint. BorderSize takes top, left, bottom, right.
    if (height < 24 && (border.getTop() != 0 || border.getBottom() != 0))
        editor.setBorder({0, border.getLeft(), 0, border.getRight()});
    g.fillAll(editor.findColour(juce::TextEditor::backgroundColourId));
}

void LydLookAndFeel::drawLabel(juce::Graphics& g, juce::Label& label)
{
    const auto position = platePosition(label);
    const int w = label.getWidth(), h = label.getHeight();
    g.setColour(juce::Colours::black);
    if (label.isEditableOnSingleClick() || label.isEditableOnDoubleClick())
    {
        const int depth = h < 24 ? 1 : 2;
        // Cuts the walls from the label's place on the plate but draws at (0, 0), in the label's
        // own coordinates. The origin then lies inside by the depth, so a frame over the whole
        // field must start at -depth.
        drawBlackDeepRectangle(g, {position.x, position.y, w, h}, depth, 0, 0, 0xff000000u);
        // Over the field's whole face, before the recess's shift applies to the text.
        drawGuardFrame(g, label, {-depth, -depth, w, h});
    }
    else
        drawPlate(g, 0, 0, w, h, position.x, position.y, w, h);

    g.setColour(juce::Colours::black);
    const auto border = label.getBorderSize();
    if (h < 24 && (border.getTop() != 0 || border.getBottom() != 0))
    {
        // Dropping only the vertical insets gives low fields their full height for text. The test
        // above fails once they are 0, so the repaint asked for here does not repeat without end.
        label.setBorderSize({0, border.getLeft(), 0, border.getRight()});
        label.repaint();
    }
    LookAndFeel_V2::drawLabel(g, label);
}

void LydLookAndFeel::drawLinearSliderBackground(juce::Graphics& g, int x, int y, int width, int height, float,
                                                float, float, juce::Slider::SliderStyle style,
                                                juce::Slider& slider)
{
    const auto s = platePosition(slider);
    int dx, dy, grooveWidth, grooveHeight;
    if (isVertical(style))
    {
        // The groove is centred across the slider and overshoots the track at both ends: a
        // 100-pixel track from y = 10 gets a groove from 8 to 113.
        grooveWidth = 6;
        grooveHeight = height + 5;
        dx = width / 2 - 3;
        dy = y - 2;
    }
    else
    {
        grooveWidth = width + 5;
        grooveHeight = 6;
        dx = x - 2;
        dy = height / 2 - 3;
    }
    // The offsets dx and dy go into both the plate position and the drawing position, which keeps
    // the texture in its place. The recess's shift by (1, 1) stays in the context and also moves a
    // thumb drawn next with it.
    drawBlackDeepRectangle(g, {s.x + dx, s.y + dy, grooveWidth, grooveHeight}, 1, dx, dy,
                           slider.findColour(juce::Slider::trackColourId).getARGB());
}

void LydLookAndFeel::drawLinearSliderThumb(juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPos, float, float, juce::Slider::SliderStyle style,
                                           juce::Slider& slider)
{
    // A disabled slider keeps its groove but loses the thumb and, with it, the name.
    if (!slider.isEnabled())
        return;
    const auto s = platePosition(slider);
    g.setColour(juce::Colours::black);
    // Rounds to the nearest pixel, 49.6 to 50. The box then covers 42 to 56 along the track: an
    // 11-pixel face from p - 8 and a 3-pixel wall. Its plate patch does not depend on p, so the
    // grain travels with the thumb.
    const int p = (int)(sliderPos + 0.5f);
    if (isVertical(style))
        // An 11-pixel bar across the groove carrying the slider's name; its face always shows
        // the patch of plate near the lower end of the track.
        drawParallelepiped(g, 3, 3, p - 5, width - 6, 11, s.x + 3, s.y + y + height - 5, 0x20000000u,
                           0xff000000u, slider.getName(), 13, {}, 0, 0);
    else
        // An 11-pixel block; the slider's name is written along the middle of the track.
        drawParallelepiped(g, 3, p - 5, 3, 11, height - 6, s.x + x - 5, s.y + 3, 0x20000000u,
                           slider.findColour(juce::Slider::trackColourId).getARGB(), {}, 0, slider.getName(),
                           width / 2 + 3, height - 2);
}

juce::Label* LydLookAndFeel::createSliderTextBox(juce::Slider& slider)
{
    auto* label = LookAndFeel_V2::createSliderTextBox(slider);
    label->setFont(EditorFonts::font(12.0f));
    // These ids belong to the text editor: set on the label, they pass to the editor it opens when
    // a value is typed.
    label->setColour(juce::TextEditor::textColourId, juce::Colours::white);
    label->setColour(juce::TextEditor::backgroundColourId, juce::Colours::black);
    label->setColour(juce::TextEditor::highlightColourId, juce::Colour(0xffbcbcffu));
    return label;
}

juce::Font LydLookAndFeel::getLabelFont(juce::Label& label)
{
    // The base class's drawLabel asks for this font, so the text that drawLabel paints follows it
    // too.
    return EditorFonts::withEditorTypeface(LookAndFeel_V2::getLabelFont(label));
}
