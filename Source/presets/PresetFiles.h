// What the preset stores share: the tombstone of a deleted user preset,
// the compiled-in factory blocks, and reading a whole file into memory.
#pragma once

#include "common/SoundTypes.h" // the category list

#include <juce_core/juce_core.h>

#include <memory>

/** The block that overwrites a deleted user preset: PGNM "DELETED PRESET", then CATG 10. */
juce::MemoryBlock makeDeletedPresetBlock();

/** The whole content of `file`, with `size` set to its length; null (size untouched) when the
    path is empty, the file is missing, is a folder, cannot be read whole, or is too large for
    a block. Message thread. */
std::unique_ptr<char[]> createFileBuffer(const juce::File& file, int& size);

/** Replaces `target` with `block` through a temporary file in the same folder: the old file
    stays as it was until the new content is complete on disk, and on failure (false) it is
    left untouched. Message thread. */
bool replaceFileWithBlock(const juce::File& target, const juce::MemoryBlock& block);
bool replaceFileContent(const juce::File& target, const void* data, size_t size);

/** The compiled-in block of factory preset `index`, with `size` set; null (size untouched) for
    an index without one. The bytes belong to the program. Any thread. */
const char* factoryPresetBytes(int index, int& size);

/** A copy of factory preset `index`'s block; empty for an index without one. */
juce::MemoryBlock factoryPresetBlock(int index);
