// Why the compiler refuses a formula, told in terms of the text the user typed: the compiled
// text is the typed one with its g and h calls expanded, so the part a refusal blames is mapped
// back through the expansion before it is quoted or counted.
#pragma once

#include <juce_core/juce_core.h>

class ZimlaEngine;

struct ParseRefusal
{
    /** The compiler's own message, quoting the compiled text; empty when the text compiles. */
    juce::String compilerMessage;
    /** The message quoting the typed text, with " at character N" where a part is to blame. */
    juce::String message;
    /** The blamed part in characters of the typed text (position from 0), or -1. */
    int position = -1, length = 0;
};

/** Compiles `typed` as a slot would, its g and h calls expanded with these patterns, and says
    why the compiler refuses it. Message thread; `processor` types the Y slots the text reads. */
ParseRefusal describeRefusal(const juce::String& typed, const juce::String& patternG,
                             const juce::String& patternH, ZimlaEngine* processor);
