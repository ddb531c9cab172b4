// Text searches over formulas.
#include "formula/FormulaText.h"

// Scans formula text for symbols: one search collects the digit behind each occurrence of a name,
// the other locates a letter that stands apart from other letters. The juce::String form of the
// letter search delegates to the byte form, so both apply the same neighbour test.
std::vector<int> find(const juce::String& text, const juce::String& name)
{
    std::vector<int> result;
    if (name.isEmpty())
        return result;
    int from = 0;
    for (;;)
    {
        const int at = text.indexOf(from, name);
        if (at < 0)
            break;
        const int after = at + name.length();
        const juce::juce_wchar c = text[after];
        // Only one digit counts, so VCO12 gives 0 like VCO1; at the end of the text c is the null
        // terminator, giving -1.
        result.push_back(c >= '1' && c <= '9' ? (int)(c - '1') : -1);
        from = after;
    }
    return result;
}

static bool isAsciiLetter(juce::juce_wchar c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

int index_of_letter_without_another_letter_before_or_after(const juce::String& text, wchar_t letter)
{
    // One search, over the UTF-8 bytes; the byte offset is turned back into a character index.
    if (letter <= 0 || letter > 127)
        return -1;
    const std::string bytes = text.toStdString();
    const int at = index_of_letter_without_another_letter_before_or_after(bytes, (char)letter);
    // Decoding the bytes before the match counts its characters: in "é+g" byte offset 3 becomes
    // index 2.
    return at < 0 ? -1 : juce::String::fromUTF8(bytes.data(), at).length();
}

int index_of_letter_without_another_letter_before_or_after(const std::string& text, char letter)
{
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i)
    {
        if (text[i] != letter)
            continue;
        // Digits and non-ASCII bytes do not count as letters, so the g in "2g(1)" matches and the
        // one in "log" does not.
        if (i > 0 && isAsciiLetter((unsigned char)text[i - 1]))
            continue;
        if (i + 1 < n && isAsciiLetter((unsigned char)text[i + 1]))
            continue;
        return (int)i;
    }
    return -1;
}
