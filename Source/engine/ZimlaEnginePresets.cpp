// The processor's side of the preset stores: loading a preset into the sound, and the factory
// sounds as the host's programs. The stores themselves (folder, numbering, names, writes) are
// in presets/PresetStores.cpp.
#include "engine/ZimlaEngine.h"

#include "presets/PresetStores.h"

#include <array>
#include <chrono>

namespace
{
/** The factory names in store order, read once: hosts ask for them one by one, often. */
const std::array<juce::String, factoryPresetCount>& factoryNames()
{
    static const auto names = []
    {
        std::array<juce::String, factoryPresetCount> list;
        for (int index = 0; index < factoryPresetCount; ++index)
        {
            int category = 0;
            readPresetNameAndCategory(true, index, list[(size_t)index], category);
        }
        return list;
    }();
    return names;
}
} // namespace

juce::int64 ZimlaEngine::steadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int ZimlaEngine::factoryIndexOf(const juce::String& name)
{
    const auto& names = factoryNames();
    for (int index = 0; index < factoryPresetCount; ++index)
        if (names[(size_t)index] == name)
            return index;
    return -1;
}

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
    const int index = factoryIndexOf(startSoundName);
    if (index < 0)
        return false;
    load(true, index);
    return true;
}

int ZimlaEngine::getNumPrograms()
{
    return factoryPresetCount;
}

juce::String ZimlaEngine::getProgramName(int index)
{
    return index >= 0 && index < factoryPresetCount ? factoryNames()[(size_t)index] : juce::String();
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
