// Reading preset files, replacing one without losing it, and the tombstone block of a deleted
// user preset.
#include "presets/PresetFiles.h"

#include "presets/readAndWriteDataChunk.h"

#include <BinaryData.h>

#include <limits>

// Moves whole preset blocks between memory, the compiled-in resources and disk. Reads return null
// or an empty block on failure, and writes go to a temporary file that replaces the target as the
// last step.
const char* factoryPresetBytes(int index, int& size)
{
    // Factory preset i is the resource "user" + i + "_zmv"; any other name is unknown.
    const juce::String name = "user" + juce::String(index) + "_zmv";
    return BinaryData::getNamedResource(name.toRawUTF8(), size);
}

juce::MemoryBlock factoryPresetBlock(int index)
{
    int size = 0;
    const char* bytes = factoryPresetBytes(index, size);
    return bytes != nullptr ? juce::MemoryBlock(bytes, (size_t)size) : juce::MemoryBlock();
}

juce::MemoryBlock makeDeletedPresetBlock()
{
    juce::MemoryBlock block;
    writeDataChunkWithTextEdit(block, "PGNM", "DELETED PRESET");
    writeDataChunkInt(block, "CATG", deletedPresetCategory);
    return block;
}

bool replaceFileContent(const juce::File& target, const void* data, size_t size)
{
    if (target == juce::File() || target.isDirectory() || !target.getParentDirectory().isDirectory())
        return false;
    // Its destructor deletes the temporary file, so the early returns below leave nothing behind.
    juce::TemporaryFile temporary(target, juce::TemporaryFile::useHiddenFile);
    {
        // The inner scope closes the stream before the size is checked and the file is moved over
        // the target; Windows refuses to move a file that is still open.
        juce::FileOutputStream out(temporary.getFile());
        if (!out.openedOk())
            return false;
        // An empty block may have no data pointer, so nothing is written and the target becomes an
        // empty file.
        const bool written = size == 0 || out.write(data, size);
        out.flush();
        if (!written || out.getStatus().failed())
            return false;
    }
    if (temporary.getFile().getSize() != (juce::int64)size)
        return false;
    return temporary.overwriteTargetFileWithTemporary();
}

bool replaceFileWithBlock(const juce::File& target, const juce::MemoryBlock& block)
{
    return replaceFileContent(target, block.getData(), block.getSize());
}

std::unique_ptr<char[]> createFileBuffer(const juce::File& file, int& size)
{
    if (file == juce::File() || !file.existsAsFile())
        return nullptr;
    juce::FileInputStream stream(file);
    if (!stream.openedOk())
        return nullptr;
    const juce::int64 length = stream.getTotalLength();
    // Sizes are int throughout the preset code, so the length must fit before the casts below.
    if (length < 0 || length > std::numeric_limits<int>::max())
        return nullptr;

    // At least one byte is allocated, so an empty file gives a buffer with size 0 and null is left
    // to mean failure.
    auto buffer = std::make_unique<char[]>((size_t)std::max<juce::int64>(length, 1));
    if (length > 0 && stream.read(buffer.get(), (int)length) != (int)length)
        return nullptr;
    size = (int)length;
    return buffer;
}
