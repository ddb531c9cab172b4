// What the engine keeps of the sound as a document: its name and category, where it came from,
// its help line, whether it was edited, and why the last edit was refused. Message thread only;
// the audio thread never reads it. Part of the engine (ZimlaEngine::document()).
#pragma once

#include <juce_core/juce_core.h>

struct SoundDocument
{
    juce::String presetName;
    int presetCategory = 0;
    bool isFactoryPreset = true;
    juce::String helpText;
    bool presetModified = false;
    /** Why the last edit was refused; the controller hands it over once. */
    juce::String pendingMessage;
};
