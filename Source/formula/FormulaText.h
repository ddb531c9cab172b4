// Text searches over formulas: indexed-symbol occurrences and standalone letters.
#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

/** One entry per occurrence of `name` in `text`, left to right, searching on after each
    occurrence: d - 1 when a digit d of 1..9 follows the occurrence, else -1. */
std::vector<int> find(const juce::String& text, const juce::String& name);

/** Position of the first `letter` whose neighbours (where present) are not ASCII letters;
    -1 when there is none. */
int index_of_letter_without_another_letter_before_or_after(const juce::String& text, wchar_t letter);

/** The same search over UTF-8 bytes (letters are ASCII, so no character is split): the byte
    offset, or -1. */
int index_of_letter_without_another_letter_before_or_after(const std::string& text, char letter);
