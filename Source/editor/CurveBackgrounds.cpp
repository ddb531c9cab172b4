// Drawing of the curve-editor backgrounds. Every position is computed from the curve's own
// grid and domain, so that a mark lies exactly where the curve editor puts that value.
#include "editor/CurveBackgrounds.h"

#include "editor/EditorArtwork.h"
#include "editor/EditorFonts.h"

#include <cmath>

namespace CurveBackgrounds
{
namespace
{
constexpr int inset = 4;

const juce::Colour frameOutline(0xff2e2128);
const juce::Colour paper(0xfff4f2f6);
const juce::Colour gridLine(0xffe0dbe6);
const juce::Colour markLine(0xffc4bccb);
const juce::Colour axisLine(0xff8b8193);
const juce::Colour labelInk(0xff6a6172);
// Small letters need more contrast to read as well.
const juce::Colour smallLabelInk(0xff5a5260);
const juce::Colour titleInk(0xff2b2231);

// Envelope time runs on a logarithmic axis: x = ln(60 t + 1) over 0...ln 1801 (30 s); release
// time x = ln(15.5555556 t + 1) over 0...ln 32.1111112 (2 s).
double envelopeFraction(double seconds)
{
    return std::log(60.0 * seconds + 1.0) / std::log(1801.0);
}

double releaseFraction(double seconds)
{
    return std::log(15.5555556 * seconds + 1.0) / std::log(32.1111112);
}

struct Picture
{
    juce::Graphics& g;
    int width, height; // whole picture
    int areaW, areaH;  // drawing area
    bool small;

    // Left edge of the pixel column that shows the fraction 0...1 of the area's width, and the
    // top edge of the row that shows the fraction 0 (top) ... 1 (bottom) of its height.
    float column(double fraction) const
    {
        return (float)(inset + (int)std::floor(fraction * (areaW - 1) + 0.5));
    }
    float row(double fraction) const
    {
        return (float)(inset + (int)std::floor(fraction * (areaH - 1) + 0.5));
    }
    float right() const { return (float)(inset + areaW); }
    float bottom() const { return (float)(inset + areaH); }

    void vertical(double fraction, juce::Colour c) const
    {
        g.setColour(c);
        g.fillRect(column(fraction), (float)inset, 1.0f, (float)areaH);
    }
    void horizontal(double fraction, juce::Colour c) const
    {
        g.setColour(c);
        g.fillRect((float)inset, row(fraction), (float)areaW, 1.0f);
    }

    float labelHeight() const { return small ? 8.0f : 10.0f; }

    void label(const juce::String& text, juce::Rectangle<float> box, juce::Justification j, bool bold = false,
               float heightScale = 1.0f) const
    {
        // Small letters are set in bold: thin strokes below 9 pixels blur into grey.
        const auto font = EditorFonts::font(labelHeight() * heightScale, bold || small);
        // Paper behind the letters, so that no grid line runs through them.
        const float w = font.getStringWidthFloat(text) + 2.0f;
        const float h = font.getHeight();
        float x = box.getX() - 1.0f;
        if (j.testFlags(juce::Justification::right))
            x = box.getRight() - w + 1.0f;
        else if (j.testFlags(juce::Justification::horizontallyCentred))
            x = box.getCentreX() - w / 2;
        float y = box.getY();
        if (j.testFlags(juce::Justification::bottom))
            y = box.getBottom() - h;
        else if (j.testFlags(juce::Justification::verticallyCentred))
            y = box.getCentreY() - h / 2;
        g.setColour(paper);
        g.fillRect(x, y, w, h);
        g.setColour(bold ? titleInk : (small ? smallLabelInk : labelInk));
        g.setFont(font);
        g.drawText(text, box, j, false);
    }

    // A label whose box is `h` high, placed with its top at y (or its bottom there, `above`).
    juce::Rectangle<float> textBox(float x, float y, float w, bool above) const
    {
        const float h = labelHeight() + 2.0f;
        return {x, above ? y - h : y, w, h};
    }

    void title(const juce::String& text) const
    {
        const float h = small ? 10.0f : 13.0f;
        g.setColour(titleInk);
        g.setFont(EditorFonts::font(h, true));
        g.drawText(text,
                   juce::Rectangle<float>((float)inset, (float)inset + 1.0f, right() - (float)inset - 3.0f,
                                          h + 2.0f),
                   juce::Justification::topRight, false);
    }

    // The screen sunk into the plate: a dark outline, shaded walls (dark above and left, where
    // the light from the upper left cannot reach), then the paper.
    void frame() const
    {
        g.fillAll(frameOutline);
        const float w = (float)width, h = (float)height;
        g.setColour(juce::Colour(0xff5a4650));
        g.fillRect(1.0f, 1.0f, w - 2.0f, h - 2.0f);
        g.setColour(juce::Colour(0xffc9b4bf));
        g.fillRect(2.0f, h - 3.0f, w - 4.0f, 1.0f);
        g.fillRect(w - 3.0f, 2.0f, 1.0f, h - 4.0f);
        g.setColour(paper.darker(0.25f));
        g.fillRect(2.0f, 2.0f, w - 5.0f, 1.0f);
        g.fillRect(2.0f, 2.0f, 1.0f, h - 5.0f);
        g.setColour(paper);
        g.fillRect(3.0f, 3.0f, w - 6.0f, h - 6.0f);
    }
};

juce::String numbered(const char* name, int index)
{
    return juce::String(name) + juce::String(index + 1);
}

const juce::String minus = juce::String::fromUTF8("\xe2\x88\x92");

void drawWave(const Picture& p, int index)
{
    for (double f : {0.25, 0.5, 0.75})
        p.vertical(f, gridLine);
    p.horizontal(0.25, gridLine);
    p.horizontal(0.75, gridLine);
    p.horizontal(0.5, axisLine);
    p.vertical(0.0, axisLine);

    const float lx = (float)inset + 3.0f, w = 40.0f;
    p.label("1", p.textBox(lx, (float)inset + 1.0f, w, false), juce::Justification::topLeft);
    p.label(minus + "1", p.textBox(lx, p.bottom() - 1.0f, w, true), juce::Justification::bottomLeft);
    const float axisBelow = p.row(0.5) + 2.0f;
    p.label("0", p.textBox(lx, axisBelow, w, false), juce::Justification::topLeft);
    p.label("0.5", p.textBox(p.column(0.5) - w / 2, axisBelow, w, false), juce::Justification::centredTop);
    p.label("1", p.textBox(p.right() - w - 3.0f, axisBelow, w, false), juce::Justification::topRight);
    p.title(numbered("WAVE", index));
    if (index >= 4)
        p.label("zero mean", p.textBox(p.right() - 80.0f - 3.0f, p.bottom() - 1.0f, 80.0f, true),
                juce::Justification::bottomRight);
}

void drawG(const Picture& p, int index)
{
    for (double f : {0.25, 0.75})
    {
        p.vertical(f, gridLine);
        p.horizontal(f, gridLine);
    }
    p.horizontal(0.5, axisLine);
    p.vertical(0.5, axisLine);

    const float w = 40.0f;
    const float axisRight = p.column(0.5) + 4.0f;
    const float axisBelow = p.row(0.5) + 2.0f;
    p.label("1", p.textBox(axisRight, (float)inset + 1.0f, w, false), juce::Justification::topLeft);
    p.label(minus + "1", p.textBox(axisRight, p.bottom() - 1.0f, w, true), juce::Justification::bottomLeft);
    p.label("0", p.textBox(axisRight, axisBelow, w, false), juce::Justification::topLeft);
    p.label(minus + "1", p.textBox((float)inset + 3.0f, axisBelow, w, false), juce::Justification::topLeft);
    p.label("1", p.textBox(p.right() - w - 3.0f, axisBelow, w, false), juce::Justification::topRight);
    p.title(numbered("G", index));
}

void drawEnvelope(const Picture& p, int index)
{
    const bool bipolar = index >= 4;
    // Unlabelled marks show the logarithmic spacing of time between the labelled ones.
    for (double t : {0.05, 0.1, 0.5, 2.0, 5.0, 10.0, 20.0})
        p.vertical(envelopeFraction(t), gridLine);
    for (double t : {0.2, 1.0})
        p.vertical(envelopeFraction(t), markLine);
    if (bipolar)
    {
        p.horizontal(0.25, gridLine);
        p.horizontal(0.75, gridLine);
    }
    else
        p.horizontal(0.5, gridLine);
    const double zero = bipolar ? 0.5 : 1.0;
    p.horizontal(zero, axisLine);
    p.vertical(0.0, axisLine);

    // Time marks along the time axis, each written on its line: under the axis when it runs
    // through the middle, above it when it is the bottom edge.
    const float axisRow = p.row(zero);
    const bool above = !bipolar;
    const float y = above ? axisRow - 1.0f : axisRow + 2.0f;
    const float w = p.small ? 24.0f : 34.0f;
    const auto leftJ = above ? juce::Justification::bottomLeft : juce::Justification::topLeft;
    const auto centreJ = above ? juce::Justification::centredBottom : juce::Justification::centredTop;
    const float gap = p.small ? 1.0f : 2.0f;
    p.label("0", p.textBox((float)inset + gap + 1.0f, y, w, above), leftJ);
    p.label("0.2s", p.textBox(p.column(envelopeFraction(0.2)) + 0.5f - w / 2, y, w, above), centreJ);
    p.label("1s", p.textBox(p.column(envelopeFraction(1.0)) + 0.5f - w / 2, y, w, above), centreJ);
    p.label("30s", p.textBox(p.right() - w - gap, y, w, above),
            above ? juce::Justification::bottomRight : juce::Justification::topRight);

    const float lx = (float)inset + gap + 1.0f;
    p.label("1", p.textBox(lx, (float)inset + 1.0f, w, false), juce::Justification::topLeft);
    if (bipolar)
        p.label(minus + "1", p.textBox(lx, p.bottom() - 1.0f, w, true), juce::Justification::bottomLeft);

    p.title(numbered("ENV", index));
    const float titleH = p.small ? 10.0f : 13.0f;
    p.label("Legato", p.textBox(p.right() - 60.0f - 3.0f, (float)inset + titleH + 1.0f, 60.0f, false),
            juce::Justification::topRight, false, 0.9f);
}

void drawRelease(const Picture& p)
{
    for (double t : {0.5, 1.0, 1.5})
        p.vertical(releaseFraction(t), gridLine);
    p.horizontal(0.5, gridLine);
    p.horizontal(1.0, axisLine);
    p.vertical(0.0, axisLine);

    // The word runs up the right side, where the release curve has long since fallen; in the
    // small picture the range and the marks keep to the corners around it.
    const float lx = (float)inset + (p.small ? 1.0f : 3.0f);
    const float w = p.small ? 8.0f : 20.0f;
    p.label("1", p.textBox(lx, (float)inset + 1.0f, w, false), juce::Justification::topLeft);
    p.label("0", p.textBox(lx, p.bottom() - 1.0f, w, true), juce::Justification::bottomLeft);
    p.label("2s", p.textBox(p.right() - w - (p.small ? 0.0f : 2.0f), p.bottom() - 1.0f, w, true),
            juce::Justification::bottomRight);

    const float textHeight = p.small ? 7.5f : 11.0f;
    const float cx = p.right() - (p.small ? 4.5f : 8.0f);
    const float cy = (float)inset + (float)p.areaH * (p.small ? 0.40f : 0.42f);
    juce::Graphics::ScopedSaveState state(p.g);
    p.g.addTransform(juce::AffineTransform::rotation(-juce::MathConstants<float>::halfPi, cx, cy));
    const auto font = EditorFonts::font(textHeight, true);
    const float length = font.getStringWidthFloat("Release") + 2.0f;
    p.g.setColour(paper);
    p.g.fillRect(cx - length / 2, cy - textHeight / 2, length, textHeight);
    p.g.setColour(titleInk);
    p.g.setFont(font);
    p.g.drawText("Release", juce::Rectangle<float>(cx - 30.0f, cy - textHeight / 2, 60.0f, textHeight),
                 juce::Justification::centred, false);
}

juce::Image drawPicture(CurveKind kind, int index, bool small, float scale)
{
    const auto whole = size(kind, small);
    const auto area = drawingArea(kind, small);
    EditorArtwork::Canvas canvas(whole.x, whole.y, scale, true);
    const Picture p{canvas.g, whole.x, whole.y, area.x, area.y, small};
    p.frame();
    switch (kind)
    {
        case CurveKind::wave:
            drawWave(p, index);
            break;
        case CurveKind::g:
            drawG(p, index);
            break;
        case CurveKind::env:
            drawEnvelope(p, index);
            break;
        case CurveKind::rel:
            drawRelease(p);
            break;
    }
    return canvas.image;
}
} // namespace

juce::Point<int> drawingArea(CurveKind kind, bool small)
{
    switch (kind)
    {
        case CurveKind::wave:
        case CurveKind::g:
            return small ? juce::Point<int>(133, 79) : juce::Point<int>(225, 201);
        case CurveKind::env:
            return small ? juce::Point<int>(68, 41) : juce::Point<int>(173, 95);
        case CurveKind::rel:
            return small ? juce::Point<int>(15, 41) : juce::Point<int>(38, 95);
    }
    return {};
}

juce::Point<int> size(CurveKind kind, bool small)
{
    return drawingArea(kind, small) + juce::Point<int>(2 * inset, 2 * inset);
}

juce::Image get(CurveKind kind, int index, bool small, float scale)
{
    index = kind == CurveKind::rel ? 0 : juce::jlimit(0, 8, index);
    static const char* const names[] = {"wave", "g", "env", "rel"};
    const auto key =
        juce::String("curve-") + names[(int)kind] + juce::String(index + 1) + (small ? "-small" : "");
    return EditorArtwork::cached(key, scale, [=](float s) { return drawPicture(kind, index, small, s); });
}
} // namespace CurveBackgrounds
