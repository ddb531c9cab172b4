// The icon's drawing, in a 256-unit square scaled to the size asked for.
#include "shell/ZimlaIcon.h"

#include <cmath>

namespace ZimlaIcon
{
namespace
{
const juce::Colour plateLight(0xfff2c4d6u), plateDark(0xffc98aa4u);
const juce::Colour ink(0xff3a1430u), keyWhite(0xfffbf4f7u), keyBlack(0xff2a0f24u);

// The tile's waveform: a sine with a little of its second and third harmonics, as one of
// Zimla's formulas would give it, over one and a half periods.
float waveform(float phase)
{
    const float twoPi = juce::MathConstants<float>::twoPi;
    return std::sin(twoPi * phase) + 0.35f * std::sin(2.0f * twoPi * phase + 0.6f) +
           0.18f * std::sin(3.0f * twoPi * phase);
}

void drawTile(juce::Graphics& g, juce::Rectangle<float> tile)
{
    const float corner = 44.0f;
    juce::ColourGradient metal(plateLight, tile.getX(), tile.getY(), plateDark, tile.getX(), tile.getBottom(),
                               false);
    metal.addColour(0.45, plateLight.interpolatedWith(plateDark, 0.3f));
    g.setGradientFill(metal);
    g.fillRoundedRectangle(tile, corner);
    g.setColour(ink.withAlpha(0.55f));
    g.drawRoundedRectangle(tile.reduced(1.5f), corner - 1.5f, 3.0f);
}

void drawKeys(juce::Graphics& g, juce::Rectangle<float> strip)
{
    const int whiteKeys = 7;
    const float keyWidth = strip.getWidth() / (float)whiteKeys;
    g.setColour(keyWhite);
    g.fillRoundedRectangle(strip, 6.0f);
    g.setColour(ink.withAlpha(0.6f));
    for (int k = 1; k < whiteKeys; ++k)
    {
        const float x = strip.getX() + keyWidth * (float)k;
        g.drawLine(x, strip.getY(), x, strip.getBottom(), 2.0f);
    }
    // Black keys after C, D, F, G and A.
    g.setColour(keyBlack);
    for (int k : {1, 2, 4, 5, 6})
    {
        const float x = strip.getX() + keyWidth * (float)k - keyWidth * 0.3f;
        g.fillRoundedRectangle(x, strip.getY(), keyWidth * 0.6f, strip.getHeight() * 0.6f, 3.0f);
    }
    g.setColour(ink);
    g.drawRoundedRectangle(strip, 6.0f, 3.0f);
}

void drawWave(juce::Graphics& g, juce::Rectangle<float> area)
{
    juce::Path wave;
    const int steps = 200;
    const float periods = 1.5f;
    for (int i = 0; i <= steps; ++i)
    {
        const float t = (float)i / (float)steps;
        const float x = area.getX() + t * area.getWidth();
        const float y = area.getCentreY() - waveform(t * periods) * area.getHeight() * 0.33f;
        if (i == 0)
            wave.startNewSubPath(x, y);
        else
            wave.lineTo(x, y);
    }
    // A soft shadow lifts the line off the metal.
    g.setColour(juce::Colours::white.withAlpha(0.45f));
    g.strokePath(wave,
                 juce::PathStrokeType(16.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                 juce::AffineTransform::translation(0.0f, 3.0f));
    g.setColour(ink);
    g.strokePath(wave,
                 juce::PathStrokeType(11.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

juce::Image draw(int size)
{
    juce::Image image(juce::Image::ARGB, size, size, true);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale((float)size / 256.0f));

    const juce::Rectangle<float> tile(8.0f, 8.0f, 240.0f, 240.0f);
    drawTile(g, tile);
    drawWave(g, {34.0f, 30.0f, 188.0f, 140.0f});
    drawKeys(g, {34.0f, 170.0f, 188.0f, 56.0f});
    return image;
}
} // namespace ZimlaIcon
