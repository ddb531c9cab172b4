// The symbol sheet: a typeset page listing what a formula may use, one entry per symbol or
// family of symbols, the symbol at the left and what it gives at the right.
#include "editor/EditorArtwork.h"
#include "editor/EditorFonts.h"

namespace EditorArtwork
{
namespace
{
// Sets a fixed two-column table on one page and returns it as an image for a given scale.
// symbolSheet() hands drawSheet() to cached(); drawSheet() calls typeset() to measure the rows,
// shrinks the type until they fit, then paints from those measurements. Measuring and painting
// both go through layoutMeaning(), so the height reserved for a meaning matches the text drawn.
// The texts are UTF-8 bytes, decoded with fromUTF8(); a literal is split after an escape where a
// hex digit follows, because the escape would swallow that digit.
struct SheetEntry
{
    const char* symbol;
    const char* meaning;
};

// The page's own table of the formula vocabulary, in reading order.
const SheetEntry sheetEntries[] = {
    {"+  \xe2\x88\x92  *  /  ^  ( )", "operators and parentheses"},
    {"VCO1 \xe2\x80\xa6 VCO9", "oscillators: their values lie on the circle [0, 1[ where 0 = 1"},
    {"WAVE1(x) \xe2\x80\xa6 WAVE9(x)", "wave motifs, from the circle to [\xe2\x88\x92"
                                       "1, 1]; from WAVE5 on, a motif is offset automatically so "
                                       "that its integral is zero"},
    {"G1(x) \xe2\x80\xa6 G9(x)", "functions from the real numbers to [\xe2\x88\x92"
                                 "1, 1]"},
    {"X1 \xe2\x80\xa6 X9", "faders, in [0, 1]"},
    {"Y1 \xe2\x80\xa6 Y9", "formulas defined once and usable several times"},
    {"rdm1 \xe2\x80\xa6 rdm9",
     "random numbers between 0 and 1, drawn for each note in polyphonic mode; in monophonic mode "
     "those with an odd index are kept for legato notes"},
    {"ENV1 \xe2\x80\xa6 ENV9", "envelopes, in [0, 1] for ENV1 \xe2\x80\xa6 ENV4 and in [\xe2\x88\x92"
                               "1, 1] from ENV5 on; in monophonic "
                               "mode those with an odd index are not restarted by legato notes"},
    {"noise", "a noise signal, in [\xe2\x88\x92"
              "1, 1]"},
    {"f", "the note's frequency in hertz (440 for A3)"},
    {"t0", "the time since the note was pressed, in seconds (to \xc2\xb1"
           "0.01 s)"},
    {"t", "like t0, but not reset by legato notes in monophonic mode"},
    {"t1", "the time since the synthesizer started, the same for every note"},
    {"LFO", "the position within the current bar of the host's tempo, from 0 to 1"},
    {"sin(x)", "a sine motif, from the circle to [\xe2\x88\x92"
               "1, 1]"},
    {"cos(x)", "a cosine motif, from the circle to [\xe2\x88\x92"
               "1, 1]"},
    {"log(x)", "logarithm, on [0, +\xe2\x88\x9e["},
    {"int(x)", "integer part"},
    {"dec(x)", "decimal part, in [0, 1[ for a positive number"},
    {"sign(x)", "0 for a number that is not positive, 1 for a positive one"},
    {"max(x, y)   min(x, y)", "the larger and the smaller of two values"},
    {"vel", "velocity, in [0, 1]"},
    {"ptb", "pitch bend, in [\xe2\x88\x92"
            "1, 1], a whole tone per 1; with MPE a note's own bend adds to it, 48 semitones (24) "
            "at full bend"},
    {"mdw", "modulation wheel, in [0, 1]"},
    {"aft", "aftertouch, in [0, 1]; with MPE the pressure of the note's own channel"},
    {"sld", "slide (controller 74), in [0, 1]; with MPE the slide of the note's own channel"},
    {"ktr", "key tracking, in [0, 1]: 0 for A\xe2\x88\x92"
            "1 and 0.99 for C7, rising by 1/88 per semitone"},
};

// Must equal pageMargin in SymbolList.cpp, which crops the page by that amount.
constexpr int margin = 100;
// Taken from the text width first; the meanings get the rest: 826 - 200 - 186 = 440.
constexpr int symbolColumn = 186;
constexpr int rowPadding = 5;
const juce::Colour ink(0xff1d1a1f);
const juce::Colour symbolInk(0xff3c2aa5);

juce::TextLayout layoutMeaning(const char* text, float fontHeight, float width)
{
    juce::AttributedString s;
    s.setWordWrap(juce::AttributedString::byWord);
    s.append(juce::String::fromUTF8(text), EditorFonts::font(fontHeight), ink);
    juce::TextLayout layout;
    // The width decides the line breaks and so the height: typeset() and drawSheet() must pass the
    // same one.
    layout.createLayout(s, width);
    return layout;
}

// The measurements for one type size; rowHeights runs parallel to sheetEntries, index for index.
struct Typeset
{
    float fontHeight;
    float headingHeight;
    std::vector<float> rowHeights;
    float total() const
    {
        float sum = headingHeight;
        for (auto h : rowHeights)
            sum += h;
        return sum;
    }
};

Typeset typeset(float fontHeight)
{
    Typeset t{fontHeight, fontHeight * 3.6f, {}};
    const float meaningWidth = (float)(symbolSheetWidth - 2 * margin - symbolColumn);
    for (const auto& entry : sheetEntries)
    {
        const auto layout = layoutMeaning(entry.meaning, fontHeight, meaningWidth);
        // Rounded up, then padded above and below: a text 40.3 high takes 41 + 10 = 51. Only the
        // meaning is measured, so a symbol must not wrap to more lines than its meaning.
        t.rowHeights.push_back(std::ceil(layout.getHeight()) + 2.0f * rowPadding);
    }
    return t;
}

// Coordinates are in page units and the scale goes only to the canvas, so type size and line
// breaks do not depend on it.
juce::Image drawSheet(float scale)
{
    Canvas canvas(symbolSheetWidth, symbolSheetHeight, scale, true);
    auto& g = canvas.g;
    g.fillAll(juce::Colours::white);

    const float area = (float)(symbolSheetHeight - 2 * margin);
    // The largest type with which the whole list fits the page.
    Typeset t = typeset(17.0f);
    // Each step measures every row again, as smaller type may also wrap into fewer lines. From 17
    // down to 9 that is at most 32 steps; at 9 the loop ends even if the list is still too tall.
    while (t.total() > area && t.fontHeight > 9.0f)
        t = typeset(t.fontHeight - 0.25f);

    const float left = (float)margin;
    const float width = (float)(symbolSheetWidth - 2 * margin);
    float y = (float)margin;

    g.setColour(ink);
    g.setFont(EditorFonts::font(t.fontHeight * 2.0f, true));
    // Title and subtitle share one rectangle, aligned to its bottom left and bottom right.
    g.drawText("List of symbols", juce::Rectangle<float>(left, y, width, t.fontHeight * 2.4f),
               juce::Justification::bottomLeft, false);
    g.setFont(EditorFonts::font(t.fontHeight * 0.9f));
    g.setColour(ink.withAlpha(0.6f));
    g.drawText("what a formula may use", juce::Rectangle<float>(left, y, width, t.fontHeight * 2.4f),
               juce::Justification::bottomRight, false);
    y += t.fontHeight * 2.9f;
    g.setColour(ink);
    g.fillRect(left, y, width, 1.5f);
    // Counted from the margin again, not from the rule, so the rows start where total() assumes.
    // At size 17 the rule lies 49.3 below the margin and the rows start at 61.2.
    y = (float)margin + t.headingHeight;

    const float meaningLeft = left + (float)symbolColumn;
    const float meaningWidth = width - (float)symbolColumn;
    for (size_t i = 0; i < std::size(sheetEntries); ++i)
    {
        const float h = t.rowHeights[i];
        // Shades the second, fourth and further even rows, before their text goes on top.
        if (i % 2 == 1)
        {
            g.setColour(juce::Colour(0xfff4f2f7));
            g.fillRect(left, y, width, h);
        }
        // The symbol and its meaning are laid out alike from the row's top, so that their first
        // lines share one baseline.
        juce::AttributedString symbol;
        symbol.append(juce::String::fromUTF8(sheetEntries[i].symbol), EditorFonts::font(t.fontHeight, true),
                      symbolInk);
        juce::TextLayout symbolLayout;
        // 174 wide and drawn 8 in from the left, so it ends 4 short of the meanings.
        symbolLayout.createLayout(symbol, (float)symbolColumn - 12.0f);
        symbolLayout.draw(
            g, juce::Rectangle<float>(left + 8.0f, y + (float)rowPadding, (float)symbolColumn - 12.0f, h));
        layoutMeaning(sheetEntries[i].meaning, t.fontHeight, meaningWidth)
            .draw(g, juce::Rectangle<float>(meaningLeft, y + (float)rowPadding, meaningWidth, h));
        // After the last row y is the margin plus total(), where the closing rule goes.
        y += h;
    }
    g.setColour(ink);
    g.fillRect(left, y, width, 1.0f);
    return canvas.image;
}
} // namespace

juce::Image symbolSheet(float scale)
{
    return cached("symbols", scale, drawSheet);
}
} // namespace EditorArtwork
