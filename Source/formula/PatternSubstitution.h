// The sound's own functions g(x, y, z) and h(x, y, z) are macros: before a formula is compiled,
// every call is replaced by the pattern's body with the call's arguments put in for x, y and z.
#pragma once

#include <juce_core/juce_core.h>

/** The text with every standalone call of g, then of h, replaced by its pattern (an empty
    pattern reads as "1"). A call that cannot be expanded (unclosed, or a body that calls g or
    h itself) leaves the whole text as it was, for the compiler to refuse by name. */
juce::String substitutePatterns(const juce::String& text, const juce::String& patternG,
                                const juce::String& patternH);
