// Refusals told where the user typed them.
#include "formula/FormulaRefusal.h"

#include "formula/Anal.h"
#include "formula/FormulaText.h"
#include "formula/PatternSubstitution.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// A quote longer than this is cut: the message line has room for one line only.
constexpr int longestQuote = 40;

juce::String fromBytes(const std::string& bytes)
{
    // A message cut to the compiler's buffer may end inside a character, which JUCE would
    // misread (and overrun its copy with): such a tail is left off.
    int n = (int)bytes.size();
    while (n > 0 && !juce::CharPointer_UTF8::isValidString(bytes.data(), n))
        --n;
    return juce::String::fromUTF8(bytes.data(), n);
}

juce::String shortened(const juce::String& part)
{
    return part.length() <= longestQuote ? part : part.substring(0, longestQuote) + "...";
}

/** The letter of the first call of g or h in `text`, for saying which expansion a fault is in. */
juce::String callLetterIn(const juce::String& text)
{
    const int g = index_of_letter_without_another_letter_before_or_after(text, 'g');
    const int h = index_of_letter_without_another_letter_before_or_after(text, 'h');
    return h >= 0 && (g < 0 || h < g) ? "h" : "g";
}

/** Characters before byte `offset` of UTF-8 `text`. */
int charactersBefore(const std::string& text, int offset)
{
    return fromBytes(text.substr(0, (size_t)std::clamp(offset, 0, (int)text.size()))).length();
}
} // namespace

ParseRefusal describeRefusal(const juce::String& typed, const juce::String& patternG,
                             const juce::String& patternH, ZimlaEngine* processor)
{
    std::vector<TypedSpan> origins;
    const juce::String expanded = substitutePatterns(typed, patternG, patternH, &origins);
    const std::string compiled = expanded.toStdString();
    const Anal anal(compiled.c_str(), processor);

    ParseRefusal refusal;
    if (anal.typeFlags != 0)
        return refusal;
    refusal.compilerMessage = fromBytes(anal.errorText);
    refusal.message = refusal.compilerMessage;
    if (anal.errorStart < 0 || (size_t)anal.errorEnd > origins.size() || origins.size() != compiled.size())
        return refusal;

    // The part as compiled, and the same without its blanks, which is where the caret goes.
    int start = anal.errorStart, end = anal.errorEnd;
    int trimmedStart = start, trimmedEnd = end;
    while (trimmedStart < trimmedEnd && compiled[(size_t)trimmedStart] == ' ')
        ++trimmedStart;
    while (trimmedEnd > trimmedStart && compiled[(size_t)trimmedEnd - 1] == ' ')
        --trimmedEnd;

    // The typed bytes those compiled bytes came from: themselves, or the g or h call whose
    // expansion holds them.
    auto typedSpan = [&](int from, int to)
    {
        if (from >= to)
            return from < (int)origins.size()
                       ? TypedSpan{origins[(size_t)from].start, origins[(size_t)from].start}
                       : TypedSpan{(int)typed.getNumBytesAsUTF8(), (int)typed.getNumBytesAsUTF8()};
        TypedSpan span = origins[(size_t)from];
        for (int i = from; i < to; ++i)
            span = {std::min(span.start, origins[(size_t)i].start),
                    std::max(span.end, origins[(size_t)i].end)};
        return span;
    };
    const std::string typedBytes = typed.toStdString();
    const TypedSpan quoted = typedSpan(start, end);
    const TypedSpan blamed = typedSpan(trimmedStart, trimmedEnd);
    auto typedText = [&](TypedSpan s)
    { return fromBytes(typedBytes.substr((size_t)s.start, (size_t)(s.end - s.start))); };

    refusal.position = charactersBefore(typedBytes, blamed.start);
    refusal.length = charactersBefore(typedBytes, blamed.end) - refusal.position;
    const juce::String at = " at character " + juce::String(refusal.position + 1);
    if (anal.errorQuotesPart())
    {
        // Quoted with its blanks, as the compiler quotes it, where the typed text holds it as
        // it was compiled; the blamed part alone where it comes through an expansion.
        const bool asTyped =
            typedText(quoted) == fromBytes(compiled.substr((size_t)start, (size_t)(end - start)));
        const juce::String part = shortened(typedText(asTyped ? quoted : blamed));
        refusal.message = fromBytes(anal.errorTextQuoting(part.toStdString())) + at;
    }
    else
    {
        refusal.message = refusal.compilerMessage + at + ": \"" + shortened(typedText(blamed)) + "\"";
    }
    // A part that the typed text holds only as a call of g or h: the call is quoted, and the
    // user is told the fault lies in what the call stands for.
    const bool expandedPart =
        fromBytes(compiled.substr((size_t)trimmedStart, (size_t)(trimmedEnd - trimmedStart))) !=
        typedText(blamed);
    if (expandedPart)
        refusal.message += " (in what " + callLetterIn(typedText(blamed)) + " stands for)";
    return refusal;
}
