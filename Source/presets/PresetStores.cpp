// The factory and user preset stores: where user files live, how they are numbered and named,
// and the write that never loses the old preset.
#include "presets/PresetStores.h"

#include "presets/PresetFiles.h"
#include "presets/PresetText.h"
#include "presets/readAndWriteDataChunk.h"

#include <mutex>

namespace
{
// A folder chosen instead of the default one, for the whole process. Plug-in instances in one
// host read it on their own threads, so it is only ever copied under its lock.
class FolderOverride
{
public:
    juce::File get() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return folder;
    }
    void set(const juce::File& chosen)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        folder = chosen;
    }

private:
    mutable std::mutex mutex;
    juce::File folder;
};

FolderOverride& userPresetFolderOverride()
{
    static FolderOverride folder;
    return folder;
}

FolderOverride& factorySourceFolderOverride()
{
    static FolderOverride folder;
    return folder;
}

} // namespace

juce::File userPresetFolder()
{
    if (const juce::File chosen = userPresetFolderOverride().get(); chosen != juce::File())
        return chosen;
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory).getChildFile("Zimla");
}

void setUserPresetFolder(const juce::File& folder)
{
    userPresetFolderOverride().set(folder);
}

juce::File userPresetFile(int index)
{
    const juce::File folder = userPresetFolder();
    // A plain file of that name is left alone: the store then reads nothing and writes fail.
    if (!folder.isDirectory())
        folder.createDirectory();
    return folder.getChildFile("user" + juce::String(index) + ".zmv");
}

const char* presetBytes(bool factory, int index, int& size, std::unique_ptr<char[]>& owned)
{
    if (factory)
    {
        if (index < 0 || index >= factoryPresetCount)
            return nullptr;
        return factoryPresetBytes(index, size);
    }
    if (index < 0)
        return nullptr;
    owned = createFileBuffer(userPresetFile(index), size);
    return owned.get();
}

bool readPresetNameAndCategory(bool factory, int index, juce::String& name, int& category)
{
    int size = 0;
    std::unique_ptr<char[]> owned;
    const char* bytes = presetBytes(factory, index, size, owned);
    if (bytes == nullptr)
        return false;

    const BlockIdentity id = readBlockIdentity(bytes, size);
    if (id.hasName)
        name = id.name;
    if (!id.hasCategory)
        return false;
    // A category no list knows marks a damaged file: it counts as a free slot, like a deleted
    // one, so that it neither reaches the editor's lists nor ends the enumeration.
    category = id.category >= 0 && id.category <= deletedPresetCategory ? id.category : deletedPresetCategory;
    return true;
}

bool writeUserPreset(const juce::MemoryBlock& block, int index)
{
    if (index < 0)
        return false;
    return replaceFileContent(userPresetFile(index), block.getData(), block.getSize());
}

bool deleteUserPreset(int index)
{
    return writeUserPreset(makeDeletedPresetBlock(), index);
}

juce::File factoryPresetSourceFolder()
{
    if (const juce::File chosen = factorySourceFolderOverride().get(); chosen != juce::File())
        return chosen;
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory)
        .getChildFile("LYD/Zimla/resources/presets");
}

void setFactoryPresetSourceFolder(const juce::File& folder)
{
    factorySourceFolderOverride().set(folder);
}

bool writeFactoryPresetSource(const juce::MemoryBlock& block, int index)
{
    if (index < 0 || index >= factoryPresetCount)
        return false;
    const juce::File folder = factoryPresetSourceFolder();
    if (!folder.isDirectory())
        return false;
    // The source keeps its file name; the name inside may have changed.
    const auto sources = folder.findChildFiles(juce::File::findFiles, false,
                                               juce::String(index).paddedLeft('0', 3) + " *.txt");
    if (sources.size() != 1)
        return false;
    const std::string text =
        zimla_presets::blockToText(static_cast<const unsigned char*>(block.getData()), block.getSize());
    return replaceFileContent(sources.getFirst(), text.data(), text.size());
}
