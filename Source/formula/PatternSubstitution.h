// The sound's own functions g(x, y, z) and h(x, y, z) are macros: before a formula is compiled,
// every call is replaced by the pattern's body with the call's arguments put in for x, y and z.
#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The bytes [start, end) of the typed text that one byte of an expansion stands for: itself
    for a byte copied from the typed text (a call's arguments included), the whole call for a
    byte of a pattern's body. */
struct TypedSpan
{
    int start = 0, end = 0;
};

/** The text with every standalone call of g, then of h, replaced by its pattern (an empty
    pattern reads as "1"). A call that cannot be expanded (unclosed, or a body that calls g or
    h itself) leaves the whole text as it was, for the compiler to refuse by name. With
    `origins`, it also says where each byte of the expansion came from, one entry a byte. */
juce::String substitutePatterns(const juce::String& text, const juce::String& patternG,
                                const juce::String& patternH, std::vector<TypedSpan>* origins = nullptr);
