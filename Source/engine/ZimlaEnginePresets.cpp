// The processor's side of the preset stores: loading a preset into the sound. The stores
// themselves (folder, numbering, names, writes) are in presets/PresetStores.cpp.
#include "engine/ZimlaEngine.h"

#include "presets/PresetStores.h"

void ZimlaEngine::load(bool factory, int index)
{
    int size = 0;
    std::unique_ptr<char[]> owned;
    const char* bytes = presetBytes(factory, index, size, owned);
    if (bytes == nullptr)
        return;
    readSound(bytes, size);
    isFactoryPreset = factory;
}

bool ZimlaEngine::loadStartSound()
{
    for (int index = 0; index < factoryPresetCount; ++index)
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
