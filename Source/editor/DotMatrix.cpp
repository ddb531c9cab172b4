// The dot-matrix letters: the glyph table and the drawing of the dots.
#include "editor/DotMatrix.h"

#include <array>

namespace DotMatrix
{
namespace
{
// One letter's dot pattern. Row 0 must be written at full width even when it holds no dots,
// because width() measures the letter by that string alone; the other rows may be shorter or
// empty, and draw() then places no dots there.
struct Glyph
{
    char letter;
    // Rows from the top of the ascender down, '#' for a dot; rows 7 and 8 are descenders.
    std::array<const char*, rowsAboveBaseline + descenderRows> rows;
};

// clang-format off
const Glyph glyphs[] = {
    {'a', {"....", "....", ".##.", "...#", ".###", "#..#", ".###", "", ""}},
    {'b', {"#....", "#....", "#.##.", "##..#", "#...#", "#...#", "####.", "", ""}},
    {'c', {"....", "....", ".###", "#...", "#...", "#...", ".###", "", ""}},
    {'d', {"....#", "....#", ".##.#", "#..##", "#...#", "#...#", ".####", "", ""}},
    {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###.", "", ""}},
    {'f', {"..##", ".#..", "####", ".#..", ".#..", ".#..", ".#..", "", ""}},
    {'g', {".....", ".....", ".####", "#...#", "#...#", "#...#", ".####", "....#", ".###."}},
    {'h', {"#....", "#....", "#.##.", "##..#", "#...#", "#...#", "#...#", "", ""}},
    {'i', {".#.", "...", "##.", ".#.", ".#.", ".#.", "###", "", ""}},
    {'j', {"...#", "....", "..##", "...#", "...#", "...#", "...#", "#..#", ".##."}},
    {'k', {"#...", "#...", "#..#", "#.#.", "##..", "#.#.", "#..#", "", ""}},
    {'l', {"##.", ".#.", ".#.", ".#.", ".#.", ".#.", "###", "", ""}},
    {'m', {".....", ".....", "##.#.", "#.#.#", "#.#.#", "#.#.#", "#.#.#", "", ""}},
    {'n', {".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#", "", ""}},
    {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###.", "", ""}},
    {'p', {".....", ".....", "####.", "#...#", "#...#", "#...#", "####.", "#....", "#...."}},
    {'q', {".....", ".....", ".####", "#...#", "#...#", "#...#", ".####", "....#", "....#"}},
    {'r', {"....", "....", "#.##", "##..", "#...", "#...", "#...", "", ""}},
    {'s', {".....", ".....", ".####", "#....", ".###.", "....#", "####.", "", ""}},
    {'t', {".#..", ".#..", "####", ".#..", ".#..", ".#..", "..##", "", ""}},
    {'u', {".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#", "", ""}},
    {'v', {".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#..", "", ""}},
    {'w', {".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#.", "", ""}},
    {'x', {".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "", ""}},
    {'y', {".....", ".....", "#...#", "#...#", "#...#", "#...#", ".####", "....#", ".###."}},
    {'z', {".....", ".....", "#####", "...#.", "..#..", ".#...", "#####", "", ""}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####", "", ""}},
    {':', {".", ".", ".", "#", ".", ".", "#", "", ""}},
    {' ', {"...", "", "", "", "", "", "", "", ""}},
};
// clang-format on

const Glyph* find(juce::juce_wchar c)
{
    // The match is exact, so case counts: 'z' and 'Z' are separate entries, and a capital such as
    // 'A' finds nothing. The null result is a normal case that callers must handle.
    for (const auto& glyph : glyphs)
        if ((juce::juce_wchar)glyph.letter == c)
            return &glyph;
    return nullptr;
}

// An unlisted character gets 3 columns, the same as the space entry, so it leaves a gap instead of
// closing up the text.
int width(const Glyph* glyph)
{
    return glyph == nullptr ? 3 : (int)std::strlen(glyph->rows[0]);
}
} // namespace

// Counts one blank column after each letter, then takes the last one back. For "a:" that is (4 +
// 1) + (1 + 1) - 1 = 6. Empty text would give -1, hence the limit at 0.
int columns(const juce::String& text)
{
    int total = 0;
    for (auto c : text)
        total += width(find(c)) + 1;
    return juce::jmax(0, total - 1);
}

// Tests the length of the first descender row, not its dots, so a letter without a descender must
// keep that row as "" in the table; a row of '.' would count as one.
bool hasDescender(const juce::String& text)
{
    for (auto c : text)
        if (auto* glyph = find(c); glyph != nullptr && std::strlen(glyph->rows[rowsAboveBaseline]) > 0)
            return true;
    return false;
}

// Both x and baselineY are dot centres: x is that of the first column, baselineY that of the
// lowest row above the descenders. The ink therefore reaches half a diameter further out, and
// descenders lie one and two pitches below baselineY.
void draw(juce::Graphics& g, const juce::String& text, float x, float baselineY, float pitch,
          juce::Colour colour)
{
    // Two pixels apart, a dot is one crisp pixel (a circle of 1.5 covers its pixel and only
    // slivers of the neighbours); larger dots are round. From four pixels on, a faint light rim
    // below and to the right makes them look etched into the metal.
    const float diameter = pitch <= 2.0f ? 1.9f : pitch * 0.8f;
    const bool withRim = pitch >= 4.0f;
    const float rimOffset = pitch * 0.14f;
    // Scaled by the text's own alpha, so that faded letters get an equally faded rim: at alpha 0.5
    // the rim has 0.2.
    const auto rim = juce::Colours::white.withAlpha(0.4f * colour.getFloatAlpha());
    const float top = baselineY - (float)(rowsAboveBaseline - 1) * pitch;

    // The rim pass goes first, so the dots of the second pass cover it except for the sliver that
    // sticks out below and to the right.
    for (int pass = withRim ? 0 : 1; pass < 2; ++pass)
    {
        float column = x;
        g.setColour(pass == 0 ? rim : colour);
        const float offset = pass == 0 ? rimOffset : 0.0f;
        for (auto c : text)
        {
            const auto* glyph = find(c);
            const int w = width(glyph);
            if (glyph != nullptr)
                for (int row = 0; row < rowsAboveBaseline + descenderRows; ++row)
                {
                    const char* line = glyph->rows[(size_t)row];
                    for (int col = 0; line[col] != 0; ++col)
                        if (line[col] == '#')
                        {
                            const float cx = column + (float)col * pitch + offset;
                            const float cy = top + (float)row * pitch + offset;
                            g.fillEllipse(cx - diameter / 2, cy - diameter / 2, diameter, diameter);
                        }
                }
            // The same step as in columns(), including for unlisted characters, so the two must
            // change together or measured and drawn widths will differ.
            column += (float)(w + 1) * pitch;
        }
    }
}
} // namespace DotMatrix
