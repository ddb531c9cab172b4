// The engine's side of the preset stores: loading a preset into the sound, and the factory
// sounds as the host's programs. The stores themselves (folder, numbering, names, writes) are
// in presets/PresetStores.cpp.
#include "engine/ZimlaEngine.h"

#include "presets/PresetStores.h"

void ZimlaEngine::load(bool factory, int index)
{
    if (!readPreset(factory, index))
        return;
    if (factory)
    {
        // A host that shows the current program follows the browser.
        currentProgram = index;
        if (host != nullptr)
            host->currentProgramChanged();
    }
}

bool ZimlaEngine::readPreset(bool factory, int index)
{
    int size = 0;
    std::unique_ptr<char[]> owned;
    const char* bytes = presetBytes(factory, index, size, owned);
    if (bytes == nullptr)
        return false;
    readSound(bytes, size);
    isFactoryPreset = factory;
    return true;
}

bool ZimlaEngine::loadStartSound()
{
    const int index = factoryPresetIndexOf(startSoundName);
    if (index < 0)
        return false;
    load(true, index);
    return true;
}

void ZimlaEngine::setCurrentProgram(int index)
{
    if (index < 0 || index >= factoryPresetCount)
        return;
    // The restored session wins over a program change arriving with it. The other order needs
    // no rule: the state, read last, replaces the program's sound.
    if (steadyMilliseconds() - lastStateRestoreMilliseconds.load() < programShieldMilliseconds)
        return;
    if (!readPreset(true, index))
        return;
    currentProgram = index;
    presetModified = false;
    ++hostSoundChanges;
}
