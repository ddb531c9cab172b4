// The preset browser and the save flows: "Category" filters, "Preset" lists, loads and deletes,
// "PREV" and "NEXT" step through the lists and across categories, "SAVE" overwrites the
// current user preset, "SAVE AS" names a new one, and the developer's "save factory preset"
// rewrites a factory preset's text source. Questions (unsaved changes, overwrite, delete) are
// asked without blocking: what follows the answer runs when it comes.
//
// Nothing is reported saved that was not written, and nothing that was not saved is marked as
// saved: a failed write says so on the message line and leaves the sound marked as modified.
#include "editor/ZimlaAudioProcessorEditor.h"

#include <algorithm>

namespace
{
const juce::Colour saveAsColour(0xffbbbbffu);
const juce::Colour categoryTextColour(0xff000000u);
const juce::String deleteEntryPrefix("Delete ");
constexpr int othersCategory = 8;
} // namespace

const PresetList& ZimlaAudioProcessorEditor::currentList() const
{
    const int k = categoryBox.getSelectedItemIndex();
    return k >= 0 && k < numPresetCategories ? catalogue.presetLists[(size_t)k] : catalogue.allPresets;
}

void ZimlaAudioProcessorEditor::clearAndReBuildListsOfPresets()
{
    catalogue.rebuild();
}

void ZimlaAudioProcessorEditor::buildPresetBox(juce::NotificationType notification, bool orFirst)
{
    presetBox.clear(juce::dontSendNotification);
    const auto& list = currentList();
    const auto name = sound.identity().name;
    // Of equal names the last one is selected: the factory entry, a user one standing first.
    int selected = 0;
    bool selectedIsUser = false;
    for (size_t p = 0; p < list.size(); ++p)
    {
        presetBox.addItem(list[p].name, (int)p + 1);
        if (list[p].name == name)
        {
            selected = (int)p + 1;
            selectedIsUser = !list[p].isFactory;
        }
    }
    if (selectedIsUser)
    {
        presetBox.addSeparator();
        presetBox.addItem(deleteEntryPrefix + name, (int)list.size() + 1);
    }
    // Selected once the box is complete: a handler called now may rebuild it.
    if (selected == 0 && orFirst && !list.empty())
        selected = 1;
    if (selected != 0)
        presetBox.setSelectedId(selected, notification);
}

void ZimlaAudioProcessorEditor::buildSaveAsPresetBox()
{
    // The box's text is the name being typed and stays.
    presetBox.clear(juce::dontSendNotification);
    const auto& list = currentList();
    for (size_t p = 0; p < list.size(); ++p)
    {
        if (list[p].name.isEmpty())
            continue;
        presetBox.addItem(list[p].name, (int)p + 1);
        // Factory presets are never a save's target.
        presetBox.setItemEnabled((int)p + 1, !list[p].isFactory);
    }
    ChangePresetBoxTextWithANumberToAvoidExistingFactoryNames();
}

void ZimlaAudioProcessorEditor::ChangePresetBoxTextWithANumberToAvoidExistingFactoryNames()
{
    const auto text = presetBox.getText();
    const auto renumbered = renumberedAgainstFactoryNames(text, catalogue.allPresets);
    if (renumbered != text)
        presetBox.setText(renumbered, juce::dontSendNotification);
}

void ZimlaAudioProcessorEditor::WarningYouWillLooseYourChanges(std::function<void(bool)> then)
{
    if (!sound.isModified())
    {
        then(true);
        return;
    }
    askOkCancel("You will loose all your changes !", "Continue ?",
                [this, then](bool ok)
                {
                    if (ok)
                        sound.setModified(false);
                    then(ok);
                });
}

//==============================================================================
// The boxes

void ZimlaAudioProcessorEditor::comboBoxChanged(juce::ComboBox* box)
{
    if (box == &categoryBox)
    {
        categoryChosen();
        return;
    }
    if (box != &presetBox)
        return;
    const int i = presetBox.getSelectedItemIndex();
    if (i < 0)
    {
        // A name typed during a save-as.
        if (saveAsInProgress)
            ChangePresetBoxTextWithANumberToAvoidExistingFactoryNames();
    }
    else if (i < (int)currentList().size())
        presetChosen(i);
    else
        deleteChosen();
}

void ZimlaAudioProcessorEditor::presetChosen(int position)
{
    // During a save-as an entry only names the target.
    if (saveAsInProgress)
        return;
    const PresetCell cell = currentList()[(size_t)position];
    WarningYouWillLooseYourChanges(
        [this, cell](bool ok)
        {
            const auto name = sound.identity().name;
            if (!ok)
                presetBox.setText(name, juce::dontSendNotification);
            else if (presetBox.getText() != name)
                loadPresetOf(cell);
        });
}

void ZimlaAudioProcessorEditor::enableSave()
{
    saveButton.setEnabled(saveAsInProgress || savedAs.has_value());
}

void ZimlaAudioProcessorEditor::loadPresetOf(const PresetCell& cell)
{
    sound.loadPreset({cell.isFactory, cell.index});
    if (cell.isFactory)
        savedAs.reset();
    else
        savedAs = cell;
    sendProcessorParamsToEditor();
    saveButton.setEnabled(false);
    // A preset load is the one thing that empties the history.
    clearUndoHistory();
    sound.setModified(false);
    undoButton.setEnabled(false);
    redoButton.setEnabled(false);
    buildPresetBox(juce::dontSendNotification);
}

void ZimlaAudioProcessorEditor::showSoundFromHost()
{
    if (saveAsInProgress)
        cancelSaveAs(false);
    const auto id = sound.identity();
    savedAs.reset();
    clearAndReBuildListsOfPresets();
    if (!id.factory)
        for (const auto& cell : catalogue.allPresets)
            if (!cell.isFactory && cell.name == id.name)
            {
                savedAs = cell;
                break;
            }
    categoryBox.setSelectedId(id.category + 1, juce::dontSendNotification);
    buildPresetBox(juce::dontSendNotification);
    sendProcessorParamsToEditor();
    clearUndoHistory();
    saveButton.setEnabled(false);
    undoButton.setEnabled(false);
    redoButton.setEnabled(false);
}

void ZimlaAudioProcessorEditor::deleteChosen()
{
    const auto entry = presetBox.getText();
    const auto name = entry.replace(deleteEntryPrefix, {});
    // Only a user preset is deleted: its file number is no factory preset's.
    const auto& list = currentList();
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const PresetCell& c) { return c.name == name && !c.isFactory; });
    if (found == list.end())
        return;
    const PresetCell cell = *found;
    const int position = (int)(found - list.begin());
    askOkCancel({}, entry + "?",
                [this, cell, position](bool ok)
                {
                    if (!ok)
                    {
                        presetBox.setSelectedItemIndex(position, juce::dontSendNotification);
                        return;
                    }
                    // The sound stays as it is; its file becomes a free slot, which the next
                    // save-as may fill with another preset. The sound is then saved as nothing:
                    // "SAVE" must not write it over whatever ends up in that file, nor into the
                    // preset the box would otherwise select in its place.
                    if (!SoundController::deleteUserPreset(cell.index))
                        showMessage("Deleting failed");
                    else if (savedAs.has_value() && savedAs->index == cell.index)
                    {
                        savedAs.reset();
                        saveButton.setEnabled(false);
                    }
                    clearAndReBuildListsOfPresets();
                    buildPresetBox(juce::dontSendNotification, savedAs.has_value());
                });
}

void ZimlaAudioProcessorEditor::categoryChosen()
{
    if (saveAsInProgress)
    {
        buildSaveAsPresetBox();
        return;
    }
    WarningYouWillLooseYourChanges(
        [this](bool ok)
        {
            if (ok) // the "Preset" handler loads the list's first preset unless the sound is in it
                buildPresetBox(juce::sendNotificationSync);
            else
                categoryBox.setSelectedItemIndex(sound.identity().category, juce::dontSendNotification);
        });
}

//==============================================================================
// PREV and NEXT

void ZimlaAudioProcessorEditor::stepThroughPresets(int direction)
{
    WarningYouWillLooseYourChanges(
        [this, direction](bool ok)
        {
            if (!ok)
                return;
            if (saveAsInProgress)
                cancelSaveAs(true);
            const int i = presetBox.getSelectedItemIndex();
            const int size = (int)currentList().size();
            if (direction < 0 ? i > 0 : i + 1 < size)
            {
                presetBox.setSelectedItemIndex(i + direction, juce::sendNotificationSync);
            }
            else
            {
                // Into the next category in the box's order, through "All" and round.
                const int k = categoryBox.getSelectedItemIndex(), m = categoryBox.getNumItems();
                const int next = direction < 0 ? (k <= 0 ? m - 1 : k - 1) : (k + 1) % m;
                categoryBox.setSelectedItemIndex(next, juce::dontSendNotification);
                comboBoxChanged(&categoryBox);
                if (const auto& list = currentList(); !list.empty())
                    presetBox.setSelectedItemIndex(direction < 0 ? (int)list.size() - 1 : 0,
                                                   juce::sendNotificationSync);
            }
            sendProcessorParamsToEditor();
            saveButton.setEnabled(false);
        });
}

//==============================================================================
// Saving

bool ZimlaAudioProcessorEditor::writeUserPresetFile(const std::optional<PresetCell>& target)
{
    const auto id = sound.identity();
    // A user file is no factory preset, and says so.
    sound.setIdentity(id.name, id.category, false);
    const auto block = sound.snapshot(true, false);
    // Another instance may share the folder: an overwrite checks that the file still holds the
    // preset it is meant to replace, and a new preset claims its number in the folder as it is
    // at this moment, never the one the lists found when they were read.
    const int index =
        target.has_value()
            ? (SoundController::overwriteUserPreset(block, target->index, target->name) ? target->index : -1)
            : SoundController::writeNewUserPreset(block);
    if (index < 0)
        sound.setIdentity(id.name, id.category, id.factory);
    else
        savedAs = PresetCell{id.name, id.category, index, false};
    showMessage(index >= 0 ? "Saving done" : "Saving failed");
    return index >= 0;
}

void ZimlaAudioProcessorEditor::finishSave(bool saved)
{
    sendProcessorParamsToEditor();
    if (saved)
    {
        saveButton.setEnabled(false);
        sound.setModified(false);
    }
}

void ZimlaAudioProcessorEditor::saveClicked()
{
    if (saveAsInProgress)
    {
        terminateSaveAs();
        return;
    }
    // Only the user preset the sound was loaded from or saved as is overwritten, whatever the
    // box shows; without one nothing is written.
    const bool saved = savedAs.has_value() && writeUserPresetFile(savedAs);
    finishSave(saved);
}

void ZimlaAudioProcessorEditor::saveAsClicked()
{
    if (saveAsInProgress)
    {
        saveClicked();
        return;
    }
    saveAsInProgress = true;
    presetBox.setEditableText(true);
    // Told when its text editor opens, to hear Escape there.
    if (auto* label = presetBoxLabel())
        label->addListener(this);
    buildSaveAsPresetBox();
    presetBox.showEditor();
    twinkleThread.start();
    saveButton.setEnabled(true);
}

void ZimlaAudioProcessorEditor::terminateSaveAs()
{
    // What is typed counts even if it was not confirmed.
    juce::String typed = presetBox.getText();
    if (auto* label = presetBoxLabel())
    {
        typed = label->getText(true);
        label->hideEditor(true);
    }

    // The message line is left alone: the help line it may show belongs to the sound and is
    // saved with it; "Saving done" or "Saving canceled" replaces it for a while.

    // Renumbered first, so that a factory preset's name never reaches the search: the file of
    // the factory preset's number belongs to an unrelated user preset.
    const auto name = renumberedAgainstFactoryNames(typed, catalogue.allPresets);
    const int k = categoryBox.getSelectedItemIndex();
    const bool categoryShown = k >= 0 && k < numPresetCategories;
    const auto& all = catalogue.allPresets;
    const auto found = std::find_if(all.begin(), all.end(),
                                    [&](const PresetCell& c) { return c.name == name && !c.isFactory; });

    if (found != all.end())
    {
        const PresetCell cell = *found;
        endSaveAsMode();
        askOkCancel(name, name + " already exists, overwrite?",
                    [this, cell, name, category = categoryShown ? k : cell.category](bool ok)
                    {
                        bool saved = false;
                        if (ok)
                        {
                            sound.setIdentity(name, category, sound.identity().factory);
                            saved = writeUserPresetFile(cell);
                        }
                        else
                            showMessage("Saving canceled");
                        clearAndReBuildListsOfPresets();
                        buildPresetBox(juce::dontSendNotification);
                        finishSave(saved);
                    });
        return;
    }

    bool saved = false;
    // A name of spaces only is no name either: nobody could tell it from an empty entry.
    if (name.trim().isEmpty())
        showMessage("Saving canceled");
    else
    {
        sound.setIdentity(name, categoryShown ? k : othersCategory, sound.identity().factory);
        saved = writeUserPresetFile(std::nullopt);
    }
    endSaveAsMode();
    clearAndReBuildListsOfPresets();
    buildPresetBox(juce::dontSendNotification);
    finishSave(saved);
}

void ZimlaAudioProcessorEditor::endSaveAsMode()
{
    saveAsInProgress = false;
    // The blink stops at its next tick; its colours go back now.
    saveAsButton.setColour(juce::TextButton::buttonColourId, saveAsColour);
    categoryBox.setColour(juce::ComboBox::textColourId, categoryTextColour);
    if (auto* label = presetBoxLabel())
        label->hideEditor(true);
    presetBox.setEditableText(false);
    // "SAVE" finished the save-as; without a user preset to save into it is off again.
    if (!savedAs.has_value())
        saveButton.setEnabled(false);
}

void ZimlaAudioProcessorEditor::cancelSaveAs(bool tell)
{
    endSaveAsMode();
    clearAndReBuildListsOfPresets();
    buildPresetBox(juce::dontSendNotification);
    if (tell)
        showMessage("Saving canceled");
}

void ZimlaAudioProcessorEditor::saveFactoryPreset()
{
    // Only a factory preset's source is written, and only in a checkout that has it.
    const int i = presetBox.getSelectedItemIndex();
    const auto& list = currentList();
    if (i < 0 || i >= (int)list.size() || !list[(size_t)i].isFactory)
        return;
    if (!SoundController::writeFactoryPresetSource(sound.snapshot(true, false), list[(size_t)i].index))
    {
        showMessage("Saving failed");
        return;
    }
    const auto id = sound.identity();
    sound.setIdentity(id.name, id.category, false);
    showMessage("Saving done");
    sendProcessorParamsToEditor();
}

//==============================================================================
// Typing the name of a save-as

juce::Label* ZimlaAudioProcessorEditor::presetBoxLabel() const
{
    for (auto* child : presetBox.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            return label;
    return nullptr;
}

void ZimlaAudioProcessorEditor::editorShown(juce::Label* label, juce::TextEditor& textEditor)
{
    // The text editor would take Escape and Enter for itself; they end the save-as instead.
    // Only these two: the name is edited like any text (Space, BackSpace, Delete, arrows...).
    if (label != nullptr && label == presetBoxLabel())
        textEditor.addKeyListener(&saveAsKeys);
    // A formula field's Enter, Escape and focus loss decide what becomes of a refused text.
    if (label != nullptr && slotOfLabel(label).has_value())
    {
        enterPressedIn = nullptr;
        textEditor.addListener(this);
    }
}

bool ZimlaAudioProcessorEditor::SaveAsKeys::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    if (!editor.saveAsInProgress || key.getModifiers().isAnyModifierKeyDown())
        return false;
    // Both close the text editor that is calling here; JUCE's key dispatch allows that when
    // the key is reported used.
    if (key.isKeyCode(juce::KeyPress::escapeKey))
    {
        editor.cancelSaveAs(true);
        return true;
    }
    if (key.isKeyCode(juce::KeyPress::returnKey))
    {
        editor.saveClicked();
        return true;
    }
    return false;
}
