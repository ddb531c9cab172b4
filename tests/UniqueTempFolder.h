// A path for a test's own temporary folder, under a name no other test can pick. ctest runs the
// tests in parallel processes: a name that is merely free at the moment (the next free child)
// can be picked by two of them at once, and one then deletes the folder the other still uses.
#pragma once

#include <juce_core/juce_core.h>

/** A folder in the temporary directory, not created yet: "prefix-" and a fresh UUID. */
inline juce::File uniqueTempFolder(const juce::String& prefix)
{
    return juce::File::getSpecialLocation(juce::File::tempDirectory)
        .getChildFile(prefix + "-" + juce::Uuid().toString());
}
