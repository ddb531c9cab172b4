// Expanding the calls of g and h: plain text substitution on the UTF-8 bytes of a formula. Each
// byte carries the span of the typed text it came from, so that a refusal of the expansion can
// be shown where the user typed it.
#include "formula/PatternSubstitution.h"

#include "formula/FormulaText.h"

#include <algorithm>
#include <string>

namespace
{
/** A text and, for each of its bytes, the typed bytes it stands for. */
struct TrackedText
{
    std::string s;
    std::vector<TypedSpan> from;

    TrackedText sub(size_t at, size_t n) const
    {
        return {s.substr(at, n), {from.begin() + (long)at, from.begin() + (long)(at + n)}};
    }
    void replace(size_t at, size_t n, const TrackedText& with)
    {
        s.replace(at, n, with.s);
        from.erase(from.begin() + (long)at, from.begin() + (long)(at + n));
        from.insert(from.begin() + (long)at, with.from.begin(), with.from.end());
    }
    /** The whole span that bytes [at, at + n) stand for. */
    TypedSpan spanOf(size_t at, size_t n) const
    {
        TypedSpan span{from[at].start, from[at].end};
        for (size_t i = at; i < at + n; ++i)
            span = {std::min(span.start, from[i].start), std::max(span.end, from[i].end)};
        return span;
    }
};

TrackedText standingFor(const std::string& s, TypedSpan span)
{
    return {s, std::vector<TypedSpan>(s.size(), span)};
}

void replaceAll(TrackedText& t, const std::string& what, const TrackedText& with)
{
    if (what.empty())
        return;
    for (size_t at = t.s.find(what); at != std::string::npos; at = t.s.find(what, at + with.s.size()))
        t.replace(at, what.size(), with);
}

bool hasStandaloneCall(const std::string& s)
{
    return index_of_letter_without_another_letter_before_or_after(s, 'g') >= 0 ||
           index_of_letter_without_another_letter_before_or_after(s, 'h') >= 0;
}

/** One substitution of the first standalone call of `letter` in `result`. Returns 1 when a call
    was replaced, 0 when there is none left, -1 when the text cannot be expanded. */
int substituteFirstCall(TrackedText& result, char letter, const juce::String& pattern)
{
    static const std::vector<juce::String> variable_symbols = {"x", "y", "z"};

    // Work on the UTF-8 bytes: every delimiter is ASCII, so no character is ever split.
    const std::string& text = result.s;
    const int found = index_of_letter_without_another_letter_before_or_after(text, letter);
    if (found < 0)
        return 0;
    const size_t pos = (size_t)found;

    size_t i = pos + 1;
    while (i < text.size() && text[i] == ' ')
        ++i;

    std::vector<TrackedText> arguments;
    size_t callEnd = pos + 1;
    if (i < text.size() && text[i] == '(')
    {
        if (i + 1 == text.size())
            return -1;
        size_t start = i + 1;
        int depth = 0;
        bool closed = false;
        for (size_t j = start; j < text.size(); ++j)
        {
            const char c = text[j];
            if (depth == 0 && (c == ',' || c == ')'))
            {
                arguments.push_back(result.sub(start, j - start));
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

    // The body's own bytes stand for the whole call they replace.
    const TypedSpan call = result.spanOf(pos, callEnd - pos);
    TrackedText body = standingFor(pattern.isEmpty() ? "1" : pattern.toStdString(), call);
    for (size_t k = 0; k < std::min<size_t>(arguments.size(), 3); ++k)
    {
        const std::string v = variable_symbols[k].toStdString();
        // The x of "max" is not a variable.
        const bool protectMax = v == "x" && body.s.find("max") != std::string::npos;
        if (protectMax)
            replaceAll(body, "max", standingFor("maksimum", call));
        replaceAll(body, v, arguments[k]);
        if (protectMax)
            replaceAll(body, "maksimum", standingFor("max", call));
    }
    if (hasStandaloneCall(body.s))
        return -1;

    result.replace(pos, callEnd - pos, body);
    return 1;
}

void typedAsItself(const std::string& typed, std::vector<TypedSpan>* origins)
{
    if (origins == nullptr)
        return;
    origins->clear();
    for (int i = 0; i < (int)typed.size(); ++i)
        origins->push_back({i, i + 1});
}
} // namespace

juce::String substitutePatterns(const juce::String& text, const juce::String& patternG,
                                const juce::String& patternH, std::vector<TypedSpan>* origins)
{
    const std::string typed = text.toStdString();
    TrackedText result;
    result.s = typed;
    typedAsItself(typed, &result.from);
    for (const char letter : {'g', 'h'})
    {
        const juce::String& pattern = letter == 'g' ? patternG : patternH;
        for (;;)
        {
            const int outcome = substituteFirstCall(result, letter, pattern);
            if (outcome < 0)
            {
                typedAsItself(typed, origins);
                return text; // the compiler will refuse the remaining call by name
            }
            if (outcome == 0)
                break;
        }
    }
    if (origins != nullptr)
        *origins = std::move(result.from);
    // Copied as the bytes they are: decoding them again would size the copy by the characters
    // it reads, which is too small for a text holding overlong sequences.
    return juce::String::fromUTF8(result.s.data(), (int)result.s.size());
}
