// The two preset stores. Factory presets are compiled in; user presets are files user0.zmv,
// user1.zmv, ... in the user store folder, whose numbering stays dense: a deleted preset leaves
// a tombstone (category 10), never a gap, and the next save reuses it. Message thread.
#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Factory presets compiled into the program, indices 0..factoryPresetCount - 1. */
inline constexpr int factoryPresetCount = 86;

/** A factory preset's name, read once for all of them (hosts ask for them one by one, often);
    empty out of range. Any thread but the audio thread. */
juce::String factoryPresetName(int index);
/** The factory index of the sound named `name`, -1 when none has it. */
int factoryPresetIndexOf(const juce::String& name);

/** The folder of the user store: "Zimla" in the user's application data, unless
    setUserPresetFolder chose another (a non-existent juce::File restores the default). */
juce::File userPresetFolder();
void setUserPresetFolder(const juce::File& folder);

/** The file of user preset `index`, creating the store folder if needed. */
juce::File userPresetFile(int index);

/** The bytes of preset (factory, index): a compiled-in block (owned by the program) or a user
    file read whole into `owned`. Null when there is no such preset. */
const char* presetBytes(bool factory, int index, int& size, std::unique_ptr<char[]>& owned);

/** Name and category of preset (factory, index); true only when the block begins with a PGNM
    chunk directly followed by a complete CATG chunk (name is set when PGNM is). A category no
    list knows counts as deleted. */
bool readPresetNameAndCategory(bool factory, int index, juce::String& name, int& category);

/** Replaces user preset `index` with `block` through a temporary file in the same folder: on
    failure the old file is left as it was and the result is false. */
bool writeUserPreset(const juce::MemoryBlock& block, int index);

/** Overwrites user preset `index` with the tombstone block of a deleted preset. */
bool deleteUserPreset(int index);

/** A file of user preset `index` exists, readable or not. Enumerations of the user store go
    on past a file they cannot read (a damaged slot) and end at the first number without one. */
bool userPresetFileExists(int index);

/** Replaces user preset `index` with `block` only while that file still holds a preset named
    `expectedName` (another instance sharing the folder may have deleted it or saved another
    preset there since it was read): false, and nothing written, otherwise. */
bool overwriteUserPreset(const juce::MemoryBlock& block, int index, const juce::String& expectedName);

/** Writes `block` as a new user preset and returns its number (-1 when nothing was written):
    the lowest deleted slot, else the first number without a file, both read from the folder
    as it is now. The number is claimed in one step, so two writers sharing the folder never
    get the same one, and a preset written by another is never replaced. */
int writeNewUserPreset(const juce::MemoryBlock& block);

/** The factory presets' text sources of a developer's checkout: resources/presets of the
    folder LYD/Zimla in the user's home, unless setFactoryPresetSourceFolder chose another (a
    non-existent juce::File restores the default). */
juce::File factoryPresetSourceFolder();
void setFactoryPresetSourceFolder(const juce::File& folder);

/** Rewrites the text source of factory preset `index` ("NNN Name.txt", NNN its three-digit
    index) with the text form of `block`, through a temporary file. Only a source that exists
    already, alone with that number, is rewritten: anything else writes nothing and is false. */
bool writeFactoryPresetSource(const juce::MemoryBlock& block, int index);
