// The preset browser and the save flows.
//
// Not built yet: the box offers the sound being played, and the preset buttons do nothing.
#include "editor/ZimlaAudioProcessorEditor.h"

void ZimlaAudioProcessorEditor::comboBoxChanged(juce::ComboBox*)
{
    // Stub: the preset browser ("Preset" loads, "Category" filters).
}

void ZimlaAudioProcessorEditor::clearAndReBuildListsOfPresets()
{
    // Stub: the lists of factory and user presets by category.
}

void ZimlaAudioProcessorEditor::buildPresetBox(juce::NotificationType)
{
    // Stub until the preset lists exist: the box offers the sound being played.
    presetBox.clear(juce::dontSendNotification);
    if (const auto name = sound.identity().name; name.isNotEmpty())
    {
        presetBox.addItem(name, 1);
        presetBox.setSelectedId(1, juce::dontSendNotification);
    }
}

void ZimlaAudioProcessorEditor::saveClicked() {}
void ZimlaAudioProcessorEditor::saveAsClicked() {}
void ZimlaAudioProcessorEditor::stepThroughPresets(int) {}
void ZimlaAudioProcessorEditor::saveFactoryPreset() {}
void ZimlaAudioProcessorEditor::cancelSaveAs(bool) {}
