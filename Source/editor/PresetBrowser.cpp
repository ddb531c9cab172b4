// The preset lists and the renumbering of new names.
#include "editor/PresetBrowser.h"

#include "plugin/EngineAccess.h"

#include <algorithm>
#include <limits>

// Builds the browser's name-ordered lists from the two preset stores and picks the file number and
// name for a new preset. rebuild() empties the lists and refills them one sorted insertion at a
// time. nextUserFile() reads the free slots and the count that rebuild() leaves behind, so it
// answers for the stores as they were at the last rebuild. The renumbering scans the combined list
// for factory cells and compares names through the digit splitter.
void insertByName(PresetList& list, const PresetCell& cell)
{
    const auto at = std::find_if(list.begin(), list.end(),
                                 [&](const PresetCell& other) { return other.name.compare(cell.name) >= 0; });
    list.insert(at, cell);
}

void PresetCatalogue::rebuild()
{
    deletedPresetIndices.clear();
    for (auto& list : presetLists)
        list.clear();
    allPresets.clear();

    for (const bool factory : {true, false})
    {
        int index = 0;
        for (juce::String name;; ++index)
        {
            int category = 0;
            if (!SoundController::presetNameAndCategory({factory, index}, name, category))
            {
                // A user file that cannot be read (damaged, or written by something else) is
                // left out and left alone; the numbering goes on after it, so that the presets
                // after it, and every new one, are still listed.
                if (!factory && SoundController::userPresetFileExists(index))
                    continue;
                break;
            }
            if (category < 0 || category >= numPresetCategories)
            {
                deletedPresetIndices.push_back(index);
                continue;
            }
            const PresetCell cell{name, category, index, factory};
            insertByName(allPresets, cell);
            insertByName(presetLists[(size_t)category], cell);
        }
        // The loop stopped at the first number without a user file: with files 0 to 4 present, one
        // of them unreadable, the count is 5.
        if (!factory)
            userPresetCount = index;
    }
}

int PresetCatalogue::nextUserFile() const
{
    return deletedPresetIndices.empty() ? userPresetCount : deletedPresetIndices.front();
}

int split_string_at_its_ending_number(const juce::String& text, juce::String& prefix)
{
    const auto characters = text.toUTF32();
    const int length = (int)characters.length();
    int start = length;
    while (start > 0 && characters[start - 1] >= '0' && characters[start - 1] <= '9')
        --start;
    prefix = text.substring(0, start);
    if (start == length)
        return -1;

    constexpr int largest = std::numeric_limits<int>::max();
    int value = 0;
    for (int i = start; i < length; ++i)
    {
        const int digit = (int)(characters[i] - '0');
        // Tested before multiplying, so the int cannot overflow: from 214748364 a digit 7 still
        // fits, while a digit 8 returns the largest int.
        if (value > (largest - digit) / 10)
            return largest;
        value = value * 10 + digit;
    }
    return value;
}

juce::String renumberedAgainstFactoryNames(const juce::String& text, const PresetList& allPresets)
{
    juce::String base;
    // Wide enough for one more than the largest int.
    juce::int64 number = split_string_at_its_ending_number(text, base);
    bool changed = false;
    for (const auto& cell : allPresets)
    {
        if (!cell.isFactory)
            continue;
        juce::String cellBase;
        const int v = split_string_at_its_ending_number(cell.name, cellBase);
        if (cellBase == base && v >= number)
        {
            // The bar rises during the scan, so one pass is enough: "Lead" (-1) meets factory
            // "Lead" and becomes 2, then meets "Lead7" and becomes 8.
            number = v < 2 ? 2 : (juce::int64)v + 1;
            changed = true;
        }
    }
    return changed ? base + juce::String(number) : text;
}
