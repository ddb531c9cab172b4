// The preset browser's lists: one entry per preset of the two stores, ordered by name, and the
// renumbering that keeps a new preset's name off the factory presets' names.
#pragma once

#include "common/SoundTypes.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

/** One entry of a list. */
struct PresetCell
{
    juce::String name;
    int category = 0; // 0...9
    int index = 0;    // factory preset number or user file number
    bool isFactory = true;
};

using PresetList = std::vector<PresetCell>;

/** Puts `cell` before the first entry whose name compares greater than or equal to its own
    (code point by code point, case-sensitive): of equal names, the one put in last stands first. */
void insertByName(PresetList& list, const PresetCell& cell);

/** Everything the two stores hold, as the browser lists it. */
struct PresetCatalogue
{
    std::array<PresetList, numPresetCategories> presetLists; // by category
    PresetList allPresets;
    std::vector<int> deletedPresetIndices; // user files free for reuse, in file order
    int userPresetCount = 0;               // the first user file number not found

    /** Reads the factory presets, then the user files up to the first number without one; a
        file that cannot be read is in no list and no free slot. */
    void rebuild();
    /** The file a new user preset goes to: the lowest free slot, else the next number. */
    int nextUserFile() const;
};

/** Splits `text` into `prefix` and the value of its trailing ASCII digits, or -1 when there are
    none. A run too long for an int counts as the largest int. */
int split_string_at_its_ending_number(const juce::String& text, juce::String& prefix);

/** `text`, or, when it would repeat a factory preset's name, its prefix followed by the number
    after the highest one any factory name with that prefix carries (2 when they carry none). */
juce::String renumberedAgainstFactoryNames(const juce::String& text, const PresetList& allPresets);
