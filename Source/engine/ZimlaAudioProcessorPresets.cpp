// The processor's side of the preset stores: loading a preset into the sound. The stores
// themselves (folder, numbering, names, writes) are in presets/PresetStores.cpp; the statics
// here keep the names the rest of the program knows them by.
#include "engine/ZimlaAudioProcessor.h"

#include "presets/PresetStores.h"

juce::File ZimlaAudioProcessor::getUserPresetFolder()
{
    return userPresetFolder();
}

void ZimlaAudioProcessor::setUserPresetFolder(const juce::File& folder)
{
    ::setUserPresetFolder(folder);
}

juce::File ZimlaAudioProcessor::openZimlaFile(int index)
{
    return userPresetFile(index);
}

bool ZimlaAudioProcessor::getNameAndCategory(bool factory, int index, juce::String& name, int& category)
{
    return readPresetNameAndCategory(factory, index, name, category);
}

void ZimlaAudioProcessor::load(bool factory, int index)
{
    int size = 0;
    std::unique_ptr<char[]> owned;
    const char* bytes = presetBytes(factory, index, size, owned);
    if (bytes == nullptr)
        return;
    readSound(bytes, size);
    isFactoryPreset = factory;
}

bool ZimlaAudioProcessor::loadStartSound()
{
    for (int index = 0; index < numFactoryPresets; ++index)
    {
        juce::String name;
        int category = 0;
        if (readPresetNameAndCategory(true, index, name, category) && name == startSoundName)
        {
            load(true, index);
            return true;
        }
    }
    return false;
}

bool ZimlaAudioProcessor::writeToZimlaFile(const juce::MemoryBlock& block, int index)
{
    return writeUserPreset(block, index);
}
