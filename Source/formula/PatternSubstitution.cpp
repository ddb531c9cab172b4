// Expanding the calls of g and h: plain text substitution on the UTF-8 bytes of a formula.
#include "formula/PatternSubstitution.h"

#include "formula/FormulaText.h"

#include <string>
#include <vector>

namespace
{
void replaceAll(std::string& s, const std::string& what, const std::string& with)
{
    if (what.empty())
        return;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
}

bool hasStandaloneCall(const std::string& s)
{
    return index_of_letter_without_another_letter_before_or_after(s, 'g') >= 0 ||
           index_of_letter_without_another_letter_before_or_after(s, 'h') >= 0;
}

/** One substitution of the first standalone call of `letter` in `result`. Returns 1 when a call
    was replaced, 0 when there is none left, -1 when the text cannot be expanded. */
int substituteFirstCall(std::string& result, char letter, const juce::String& pattern)
{
    static const std::vector<juce::String> variable_symbols = {"x", "y", "z"};

    // Work on the UTF-8 bytes: every delimiter is ASCII, so no character is ever split.
    const int found = index_of_letter_without_another_letter_before_or_after(result, letter);
    if (found < 0)
        return 0;
    const size_t pos = (size_t)found;

    size_t i = pos + 1;
    while (i < result.size() && result[i] == ' ')
        ++i;

    std::vector<std::string> arguments;
    size_t callEnd = pos + 1;
    if (i < result.size() && result[i] == '(')
    {
        if (i + 1 == result.size())
            return -1;
        size_t start = i + 1;
        int depth = 0;
        bool closed = false;
        for (size_t j = start; j < result.size(); ++j)
        {
            const char c = result[j];
            if (depth == 0 && (c == ',' || c == ')'))
            {
                arguments.push_back(result.substr(start, j - start));
                start = j + 1;
                if (c == ')')
                {
                    callEnd = j + 1;
                    closed = true;
                    break;
                }
            }
            else if (c == '(')
                ++depth;
            else if (c == ')')
                --depth;
        }
        if (!closed)
            return -1;
    }

    std::string body = pattern.isEmpty() ? "1" : pattern.toStdString();
    for (size_t k = 0; k < std::min<size_t>(arguments.size(), 3); ++k)
    {
        const std::string v = variable_symbols[k].toStdString();
        // The x of "max" is not a variable.
        const bool protectMax = v == "x" && body.find("max") != std::string::npos;
        if (protectMax)
            replaceAll(body, "max", "maksimum");
        replaceAll(body, v, arguments[k]);
        if (protectMax)
            replaceAll(body, "maksimum", "max");
    }
    if (hasStandaloneCall(body))
        return -1;

    result.replace(pos, callEnd - pos, body);
    return 1;
}
} // namespace

juce::String substitutePatterns(const juce::String& text, const juce::String& patternG,
                                const juce::String& patternH)
{
    std::string result = text.toStdString();
    for (const char letter : {'g', 'h'})
    {
        const juce::String& pattern = letter == 'g' ? patternG : patternH;
        for (;;)
        {
            const int outcome = substituteFirstCall(result, letter, pattern);
            if (outcome < 0)
                return text; // the compiler will refuse the remaining call by name
            if (outcome == 0)
                break;
        }
    }
    // Copied as the bytes they are: decoding them again would size the copy by the characters
    // it reads, which is too small for a text holding overlong sequences.
    return juce::String::fromUTF8(result.data(), (int)result.size());
}
