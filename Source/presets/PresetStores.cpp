// The factory and user preset stores: where user files live, how they are numbered and named,
// and the write that never loses the old preset.
#include "presets/PresetStores.h"

#include "presets/PresetFiles.h"
#include "presets/PresetText.h"
#include "presets/readAndWriteDataChunk.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <mutex>
#include <system_error>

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

bool userPresetFileExists(int index)
{
    return index >= 0 && userPresetFolder().getChildFile("user" + juce::String(index) + ".zmv").exists();
}

bool overwriteUserPreset(const juce::MemoryBlock& block, int index, const juce::String& expectedName)
{
    juce::String name;
    int category = 0;
    if (!readPresetNameAndCategory(false, index, name, category) || name != expectedName ||
        category >= deletedPresetCategory)
        return false;
    return writeUserPreset(block, index);
}

namespace
{
enum class Claim
{
    taken,  // the file is ours now
    lost,   // another writer was first: look at the same number again
    failed, // the folder takes no file
};

std::filesystem::path pathOf(const juce::File& file)
{
    return std::filesystem::path(file.getFullPathName().toStdString());
}

// Gives `complete` (a finished file in the folder) the name `target` only if no file has that
// name: a hard link is created or refused in one step, so of two writers racing for one
// number exactly one gets it, and the file never shows half written. Where the file system
// has no hard links, an exclusive create does the same, the content following it.
Claim claimName(const juce::File& complete, const juce::File& target, const juce::MemoryBlock& block)
{
    std::error_code error;
    std::filesystem::create_hard_link(pathOf(complete), pathOf(target), error);
    if (!error)
        return Claim::taken;
    if (error == std::errc::file_exists)
        return Claim::lost;

    std::FILE* out = std::fopen(target.getFullPathName().toRawUTF8(), "wbx");
    if (out == nullptr)
        return target.exists() ? Claim::lost : Claim::failed;
    const bool written = std::fwrite(block.getData(), 1, block.getSize(), out) == block.getSize();
    if (std::fclose(out) != 0 || !written)
    {
        target.deleteFile(); // half a preset would read as a damaged one
        return Claim::failed;
    }
    return Claim::taken;
}

bool isFreeSlot(const juce::File& file)
{
    int size = 0;
    const auto bytes = createFileBuffer(file, size);
    if (bytes == nullptr)
        return false;
    const BlockIdentity id = readBlockIdentity(bytes.get(), size);
    return id.hasCategory && (id.category < 0 || id.category >= deletedPresetCategory);
}
} // namespace

int writeNewUserPreset(const juce::MemoryBlock& block)
{
    const juce::File folder = userPresetFolder();
    if (!folder.isDirectory() && !folder.createDirectory())
        return -1;
    // The new preset is written whole under a private name first; claiming a number then
    // only names it.
    const juce::TemporaryFile temporary(folder.getChildFile("user.zmv"), juce::TemporaryFile::useHiddenFile);
    if (!replaceFileContent(temporary.getFile(), block.getData(), block.getSize()))
        return -1;

    // The folder is read again here, one number at a time, whatever the lists said when they
    // were built: another instance may have saved or deleted since.
    for (int index = 0; index < std::numeric_limits<int>::max();)
    {
        const juce::File file = folder.getChildFile("user" + juce::String(index) + ".zmv");
        if (!file.exists())
        {
            // The first number without a file ends the numbering: a new preset goes there.
            const Claim claim = claimName(temporary.getFile(), file, block);
            if (claim == Claim::taken)
                return index;
            if (claim == Claim::failed)
                return -1;
            ++index; // another writer's now
            continue;
        }
        if (!isFreeSlot(file))
        {
            ++index;
            continue;
        }
        // A deleted preset's slot. It is taken by moving it aside, which only one writer can
        // do; the one that did checks that it still is a deleted preset, then names the new one.
        const juce::File aside =
            folder.getChildFile(".user" + juce::String(index) + "-" + juce::Uuid().toString() + ".zmv");
        std::error_code error;
        std::filesystem::rename(pathOf(file), pathOf(aside), error);
        if (error)
        {
            ++index; // another writer moved it first: the slot is theirs
            continue;
        }
        if (!isFreeSlot(aside))
        {
            // Written over between the look and the move: it goes back to its number.
            std::filesystem::create_hard_link(pathOf(aside), pathOf(file), error);
            if (!error)
                aside.deleteFile();
            ++index;
            continue;
        }
        const Claim claim = claimName(temporary.getFile(), file, block);
        aside.deleteFile(); // the tombstone; the number is used now, by us or by another
        if (claim == Claim::taken)
            return index;
        if (claim == Claim::failed)
            return -1;
        ++index;
    }
    return -1;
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

namespace
{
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

juce::String factoryPresetName(int index)
{
    return index >= 0 && index < factoryPresetCount ? factoryNames()[(size_t)index] : juce::String();
}

int factoryPresetIndexOf(const juce::String& name)
{
    const auto& names = factoryNames();
    for (int index = 0; index < factoryPresetCount; ++index)
        if (names[(size_t)index] == name)
            return index;
    return -1;
}
