// The preset browser and the save flows, with the user store in a fresh folder for each test:
// the lists and their order, the box, loading with the unsaved-changes question, PREV and NEXT
// across categories, deleting, "SAVE", "SAVE AS" with its renumbering, and the developer's
// factory-preset save. Questions are answered by the test.
#include "EditorTestSupport.h"

#include "editor/PresetBrowser.h"
#include "presets/PresetStores.h"
#include "presets/PresetText.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace editor_test;

namespace
{
// A user store of its own, empty, for the life of a test.
struct ScopedUserStore
{
    ScopedUserStore()
    {
        folder.getFile().createDirectory();
        setUserPresetFolder(folder.getFile());
    }
    ~ScopedUserStore()
    {
        setUserPresetFolder(previous);
        folder.getFile().deleteRecursively();
    }
    juce::File file(int index) const
    {
        return folder.getFile().getChildFile("user" + juce::String(index) + ".zmv");
    }
    const juce::File previous = userPresetFolder();
    const juce::TemporaryFile folder;
};

constexpr int all = numPresetCategories; // the item index of "All"

struct PresetBrowserTest : testing::Test
{
    ScopedUserStore store; // before the editor, which reads the lists
    EditedSound s{"Sin Wave"};
    std::vector<juce::String> questions;
    bool reply = true;

    ZimlaAudioProcessorEditor& e() { return *s.editor; }
    void SetUp() override
    {
        s.showOnDesktop();
        e().askOkCancel =
            [this](const juce::String& title, const juce::String& message, std::function<void(bool)> answer)
        {
            questions.push_back(title + " | " + message);
            answer(reply);
        };
    }
    // Writes user file `index` as the current sound under another name and category.
    void writeUserPreset(int index, const juce::String& name, int category)
    {
        const auto id = s.sound.identity();
        s.sound.setIdentity(name, category, false);
        ASSERT_TRUE(SoundController::writeUserPreset(s.sound.snapshot(true, false), index));
        s.sound.setIdentity(id.name, id.category, id.factory);
    }
    void rebuild()
    {
        e().clearAndReBuildListsOfPresets();
        e().buildPresetBox(juce::dontSendNotification);
    }
    // The user chooses a category or an entry of "Preset".
    void chooseCategory(int itemIndex)
    {
        e().categoryBox.setSelectedItemIndex(itemIndex, juce::dontSendNotification);
        e().comboBoxChanged(&e().categoryBox);
    }
    void choosePreset(const juce::String& text)
    {
        e().presetBox.setText(text, juce::dontSendNotification);
        e().comboBoxChanged(&e().presetBox);
    }
    // Types a name into the box during a save-as and confirms it.
    void typeName(const juce::String& name)
    {
        e().presetBox.setText(name, juce::dontSendNotification);
        e().comboBoxChanged(&e().presetBox);
    }
    juce::String nameIn(int userFile)
    {
        juce::String name;
        int category = -1;
        SoundController::presetNameAndCategory({false, userFile}, name, category);
        return name + "/" + juce::String(category);
    }
    std::vector<juce::String> names(const PresetList& list)
    {
        std::vector<juce::String> result;
        for (const auto& c : list)
            result.push_back(c.name + (c.isFactory ? "" : "*"));
        return result;
    }
    juce::String message() { return e().messageLabel.getText(); }
    // The save-as name being typed, as the box's text editor shows it.
    juce::String typedName()
    {
        auto* typing = e().presetBoxLabel()->getCurrentTextEditor();
        return typing != nullptr ? typing->getText() : "(closed)";
    }
    juce::MemoryBlock contentOf(int userFile)
    {
        juce::MemoryBlock block;
        store.file(userFile).loadFileAsData(block);
        return block;
    }
};

// Key presses as the window system hands them to the editor's window: to the component with
// the keyboard focus, its key listeners first, then up through its parents.
void pressKeys(juce::Component& window, std::initializer_list<juce::KeyPress> keys)
{
    for (const auto& key : keys)
        window.getPeer()->handleKeyPress(key);
}

void typeText(juce::Component& window, const juce::String& text)
{
    for (const auto c : text)
        pressKeys(window, {c == ' ' ? juce::KeyPress(juce::KeyPress::spaceKey, 0, ' ')
                                    : juce::KeyPress((int)c, 0, c)});
}

const juce::KeyPress selectAllKey('a', juce::ModifierKeys::commandModifier, 0);
const juce::KeyPress backspaceKey(juce::KeyPress::backspaceKey);
const juce::KeyPress leftKey(juce::KeyPress::leftKey);
const juce::KeyPress homeKey(juce::KeyPress::homeKey);
const juce::KeyPress deleteKey(juce::KeyPress::deleteKey);
const juce::KeyPress enterKey(juce::KeyPress::returnKey);
} // namespace

TEST(PresetNames, SplitAtTheEndingNumber)
{
    const struct
    {
        const char* text;
        const char* prefix;
        int number;
    } cases[] = {
        {"Pad 12", "Pad ", 12},
        {"Pad", "Pad", -1},
        {"123", "", 123},
        {"", "", -1},
        {"No Name007", "No Name", 7},
        {"Pad 99999999999999999999", "Pad ", std::numeric_limits<int>::max()},
        {"Pad \xd9\xa3", "Pad \xd9\xa3", -1}, // an Arabic-Indic digit is no ASCII digit
    };
    for (const auto& c : cases)
    {
        juce::String prefix;
        EXPECT_EQ(split_string_at_its_ending_number(juce::String::fromUTF8(c.text), prefix), c.number)
            << c.text;
        EXPECT_EQ(prefix, juce::String::fromUTF8(c.prefix)) << c.text;
    }
}

TEST(PresetNames, RenumberedAgainstTheFactoryNames)
{
    PresetCatalogue catalogue;
    catalogue.rebuild();
    const struct
    {
        const char* typed;
        const char* kept;
    } cases[] = {
        {"Growl Bass FM", "Growl Bass FM2"}, // the factory name counts as number -1
        {"Growl Bass FM1", "Growl Bass FM1"},
        {"Growl Bass FM5", "Growl Bass FM5"},
        {"Guitar2", "Guitar3"},
        {"No Name", "No Name9"}, // past No Name1 ... No Name8
        {"No Name7", "No Name9"},
        {"No Name12", "No Name12"},
        {"Violin ", "Violin "}, // another prefix
        {"My Pad", "My Pad"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(renumberedAgainstFactoryNames(c.typed, catalogue.allPresets), c.kept) << c.typed;

    // A factory name with the largest number: the next one is written out, not wrapped.
    const PresetList huge{{"Big 2147483647", 0, 0, true}, {"Big 5", 0, 1, false}};
    EXPECT_EQ(renumberedAgainstFactoryNames("Big 3", huge), "Big 2147483648");
    EXPECT_EQ(renumberedAgainstFactoryNames("Big 99999999999999", huge), "Big 2147483648");
}

TEST_F(PresetBrowserTest, ListsOrderTheStoresByNameAndKeepDeletedSlotsFree)
{
    writeUserPreset(0, "Violin", 5);
    writeUserPreset(1, "gone", 5);
    ASSERT_TRUE(SoundController::deleteUserPreset(1));
    writeUserPreset(2, "Accordion", 5);
    writeUserPreset(3, "accordion", 5);
    writeUserPreset(5, "Beyond a gap", 5); // user4 is missing: never listed
    rebuild();

    const auto& c = e().catalogue;
    EXPECT_EQ(names(c.presetLists[5]),
              (std::vector<juce::String>{"Accordion*", "Cellophone", "Guitar Chorus", "Guitar2", "Harp",
                                         "Violin*", "Violin", "accordion*"}));
    EXPECT_EQ(c.deletedPresetIndices, std::vector<int>{1});
    EXPECT_EQ(c.userPresetCount, 4);
    EXPECT_EQ(c.nextUserFile(), 1);
    EXPECT_EQ(c.allPresets.size(), 86u + 3u);

    // The box shows the current list; of two equal names the later, the factory entry, is selected.
    s.load("Violin");
    chooseCategory(5);
    EXPECT_EQ(e().presetBox.getNumItems(), 8); // no delete entry for a factory preset
    EXPECT_EQ(e().presetBox.getSelectedItemIndex(), 6);

    // With no free slot a new preset goes after the last file.
    writeUserPreset(1, "Back", 0);
    rebuild();
    EXPECT_EQ(e().catalogue.nextUserFile(), 4);
}

TEST_F(PresetBrowserTest, ChoosingAPresetAsksBeforeEditsAreLost)
{
    click(*e().filterToggles[1]); // an edit
    ASSERT_TRUE(s.sound.isModified());
    const auto edited = s.sound.snapshot(true, true);

    // The sound's own name loads nothing, but the question is asked and OK forgets the edits.
    choosePreset("Sin Wave");
    EXPECT_EQ(questions, std::vector<juce::String>{"You will loose all your changes ! | Continue ?"});
    EXPECT_FALSE(s.sound.isModified());
    EXPECT_EQ(s.sound.snapshot(true, true), edited);
    EXPECT_TRUE(e().canUndo());

    click(*e().filterToggles[2]);
    reply = false;
    choosePreset("Empty");
    EXPECT_EQ(s.sound.identity().name, "Sin Wave");
    EXPECT_EQ(e().presetBox.getText(), "Sin Wave");
    EXPECT_TRUE(s.sound.isModified());

    reply = true;
    choosePreset("Empty");
    EXPECT_EQ(s.sound.identity().name, "Empty");
    EXPECT_EQ(questions.size(), 3u);
    EXPECT_FALSE(e().canUndo());
    EXPECT_FALSE(e().undoButton.isEnabled());
    EXPECT_FALSE(e().redoButton.isEnabled());
    EXPECT_FALSE(e().saveButton.isEnabled());

    // A new category loads its first preset, unless the sound is in it.
    chooseCategory(0);
    EXPECT_EQ(s.sound.identity().name, "Bass Guitar");
    chooseCategory(all);
    EXPECT_EQ(s.sound.identity().name, "Bass Guitar");
    EXPECT_EQ(questions.size(), 3u); // nothing was edited since
}

TEST_F(PresetBrowserTest, PrevAndNextWrapThroughAll)
{
    const auto lastOf = [this](int category)
    { return e().catalogue.presetLists[(size_t)category].back().name; };
    const struct
    {
        int fromCategory;
        juce::String fromPreset;
        int direction;
        int toCategory;
        juce::String toPreset;
    } steps[] = {
        {9, lastOf(9), +1, all, "Accordion"}, // "All" comes after "Templates"
        {9, lastOf(9), -1, 9, e().catalogue.presetLists[9][e().catalogue.presetLists[9].size() - 2].name},
        {all, "accordion", +1, 0, "Bass Guitar"}, // and wraps to "Basses"
        {0, "Bass Guitar", -1, all, "accordion"},
        {0, "Bass Guitar", +1, 0, "Big Blue Bass"},
    };
    writeUserPreset(0, "Accordion", 5);
    writeUserPreset(1, "accordion", 8);
    rebuild();
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.fromPreset + " " + juce::String(step.direction));
        chooseCategory(step.fromCategory);
        choosePreset(step.fromPreset);
        ASSERT_EQ(s.sound.identity().name, step.fromPreset);
        click(step.direction < 0 ? e().prevButton : e().nextButton);
        EXPECT_EQ(e().categoryBox.getSelectedItemIndex(), step.toCategory);
        EXPECT_EQ(s.sound.identity().name, step.toPreset);
        EXPECT_EQ(e().presetBox.getText(), step.toPreset);
        EXPECT_FALSE(e().saveButton.isEnabled());
    }

    // Into an empty category: nothing selected, nothing loaded.
    chooseCategory(6);
    choosePreset("Kick"); // the last drum
    e().catalogue.presetLists[7].clear();
    click(e().nextButton);
    EXPECT_EQ(e().categoryBox.getSelectedItemIndex(), 7);
    EXPECT_EQ(e().presetBox.getNumItems(), 0);
    EXPECT_EQ(s.sound.identity().name, "Kick");
}

TEST_F(PresetBrowserTest, DeletingAUserPresetAsksFirst)
{
    writeUserPreset(0, "Keep", 8);
    writeUserPreset(1, "Mine", 8);
    rebuild();
    chooseCategory(8);
    choosePreset("Mine");
    ASSERT_EQ(s.sound.identity().name, "Mine");
    const int entries = (int)e().catalogue.presetLists[8].size();
    ASSERT_EQ(e().presetBox.getNumItems(), entries + 1);
    EXPECT_EQ(e().presetBox.getItemText(entries), "Delete Mine");

    const auto before = store.file(1).loadFileAsString();
    reply = false;
    e().presetBox.setSelectedItemIndex(entries, juce::sendNotificationSync);
    EXPECT_EQ(questions.back(), " | Delete Mine?");
    EXPECT_EQ(e().presetBox.getText(), "Mine");
    EXPECT_EQ(store.file(1).loadFileAsString(), before);

    reply = true;
    e().presetBox.setSelectedItemIndex(entries, juce::sendNotificationSync);
    EXPECT_EQ(nameIn(1), "DELETED PRESET/10");
    EXPECT_EQ(nameIn(0), "Keep/8");
    EXPECT_EQ(e().catalogue.deletedPresetIndices, std::vector<int>{1});
    EXPECT_EQ(s.sound.identity().name, "Mine"); // the sound stays
    EXPECT_EQ(e().presetBox.getNumItems(), entries - 1);
}

TEST_F(PresetBrowserTest, SaveOverwritesTheCurrentUserPresetOnly)
{
    writeUserPreset(0, "Mine", 8);
    rebuild();
    chooseCategory(8);
    choosePreset("Mine");
    click(*e().filterToggles[3]);
    ASSERT_TRUE(e().saveButton.isEnabled());
    click(e().saveButton);
    EXPECT_EQ(message(), "Saving done");
    EXPECT_FALSE(s.sound.isModified());
    EXPECT_FALSE(e().saveButton.isEnabled());
    juce::MemoryBlock file;
    ASSERT_TRUE(store.file(0).loadFileAsData(file));
    EXPECT_EQ(file, s.sound.snapshot(true, false));

    // Whatever the box shows (here an empty category, nothing selected), "SAVE" writes the
    // sound into its own file and nowhere else.
    click(*e().filterToggles[2]);
    e().catalogue.presetLists[7].clear();
    e().categoryBox.setSelectedItemIndex(7, juce::dontSendNotification);
    e().buildPresetBox(juce::dontSendNotification);
    ASSERT_EQ(e().presetBox.getSelectedItemIndex(), -1);
    click(e().saveButton);
    juce::MemoryBlock after;
    ASSERT_TRUE(store.file(0).loadFileAsData(after));
    EXPECT_EQ(after, s.sound.snapshot(true, false));
    EXPECT_NE(after, file);
    EXPECT_FALSE(store.file(1).exists());
    EXPECT_FALSE(s.sound.isModified());
}

TEST_F(PresetBrowserTest, SaveAsFilesANewPreset)
{
    const struct
    {
        int category; // shown while saving
        const char* typed;
        const char* saved; // name/category of the new file
    } cases[] = {
        {all, "My Pad", "My Pad/8"}, // "All" files it under "Others"
        {2, "Soft Pad", "Soft Pad/2"},
        {5, "Violin", "Violin2/5"}, // a factory name is renumbered
    };
    writeUserPreset(0, "Keep", 8);
    writeUserPreset(1, "Precious", 3); // bears the number of the factory "Violin"
    rebuild();
    int file = 2;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        chooseCategory(c.category);
        click(e().saveAsButton);
        ASSERT_TRUE(e().saveAsInProgress);
        EXPECT_TRUE(e().presetBox.isTextEditable());
        typeName(c.typed);
        click(e().saveAsButton); // "SAVE" hides while a factory preset is loaded
        EXPECT_FALSE(e().saveAsInProgress);
        EXPECT_FALSE(e().presetBox.isTextEditable());
        EXPECT_EQ(nameIn(file++), c.saved);
        EXPECT_EQ(message(), "Saving done");
        EXPECT_FALSE(s.sound.identity().factory);
        EXPECT_FALSE(s.sound.isModified());
    }
    EXPECT_EQ(nameIn(1), "Precious/3");
    EXPECT_TRUE(questions.empty());
}

TEST_F(PresetBrowserTest, SaveAsOverAUserPresetAsksAndKeepsItsCategory)
{
    writeUserPreset(0, "Mine", 2);
    rebuild();
    chooseCategory(all);
    click(*e().filterToggles[3]); // the sound differs from the file
    juce::MemoryBlock before, after;
    ASSERT_TRUE(store.file(0).loadFileAsData(before));

    reply = false;
    click(e().saveAsButton);
    typeName("Mine");
    click(e().saveAsButton); // "SAVE AS" again ends it too
    EXPECT_EQ(questions, std::vector<juce::String>{"Mine | Mine already exists, overwrite?"});
    EXPECT_EQ(message(), "Saving canceled");
    ASSERT_TRUE(store.file(0).loadFileAsData(after));
    EXPECT_EQ(after, before);
    EXPECT_FALSE(e().saveAsInProgress);
    EXPECT_TRUE(s.sound.isModified());

    reply = true;
    click(e().saveAsButton);
    typeName("Mine");
    click(e().saveAsButton);
    EXPECT_EQ(nameIn(0), "Mine/2");
    EXPECT_EQ(s.sound.identity().category, 2);
    juce::MemoryBlock overwritten;
    ASSERT_TRUE(store.file(0).loadFileAsData(overwritten));
    EXPECT_EQ(overwritten, s.sound.snapshot(true, false));
    EXPECT_FALSE(store.file(1).exists());
}

TEST_F(PresetBrowserTest, SaveAsKeepsTheHelpLineAndUndoKeepsTheSavedPreset)
{
    s.sound.setHelpLine("a help line");
    s.refresh();
    ASSERT_EQ(message(), "a help line");
    click(*e().filterToggles[3]); // an edit to undo later
    click(e().saveAsButton);
    typeName("curvetest");
    click(e().saveAsButton);
    ASSERT_EQ(message(), "Saving done");
    EXPECT_EQ(s.sound.identity().helpLine, "a help line");
    EXPECT_EQ(e().getUndoDescriptions().size(), 1); // the save made no step of its own

    // Undo and redo change the sound, not the preset it is saved as.
    for (auto* button : {&e().undoButton, &e().redoButton, &e().undoButton})
    {
        click(*button);
        EXPECT_EQ(s.sound.identity().name, "curvetest");
        EXPECT_FALSE(s.sound.identity().factory);
        EXPECT_TRUE(e().saveButton.isVisible());
        EXPECT_TRUE(e().saveButton.isEnabled());
    }
    EXPECT_EQ(s.sound.settings().filterType, filterOff);
    click(e().saveButton); // the undone sound goes into curvetest's own file
    EXPECT_EQ(message(), "Saving done");
    EXPECT_EQ(contentOf(0), s.sound.snapshot(true, false));

    // The saved preset reads back with its help line.
    s.sound.setHelpLine("other");
    s.sound.loadPreset({false, 0});
    EXPECT_EQ(s.sound.identity().name, "curvetest");
    EXPECT_EQ(s.sound.identity().helpLine, "a help line");
}

TEST_F(PresetBrowserTest, TheSaveAsNameIsTypedLikeAnyText)
{
    click(e().saveAsButton);
    ASSERT_NE(e().presetBoxLabel()->getCurrentTextEditor(), nullptr);
    ASSERT_TRUE(e().presetBoxLabel()->getCurrentTextEditor()->hasKeyboardFocus(false));

    const struct
    {
        std::vector<juce::KeyPress> keys;
        const char* text; // typed after the keys
        const char* shown;
    } steps[] = {
        {{selectAllKey}, "my new pad", "my new pad"},
        {{backspaceKey, leftKey}, "X", "my new pXa"},
        {{homeKey, deleteKey}, "M", "My new pXa"},
    };
    for (const auto& step : steps)
    {
        for (const auto& key : step.keys)
            pressKeys(e(), {key});
        typeText(e(), step.text);
        EXPECT_EQ(typedName(), step.shown);
    }
    writePng(e().createComponentSnapshot(e().getLocalBounds()), "editor-save-as-typing.png");

    // Enter finishes the save-as.
    pressKeys(e(), {enterKey});
    EXPECT_FALSE(e().saveAsInProgress);
    EXPECT_EQ(message(), "Saving done");
    EXPECT_EQ(nameIn(0), "My new pXa/9");
    EXPECT_EQ(e().presetBox.getText(), "My new pXa");

    // An empty name, or one of spaces, cancels.
    for (const juce::String blank : {"", "   "})
    {
        click(e().saveAsButton);
        pressKeys(e(), {selectAllKey, backspaceKey});
        typeText(e(), blank);
        EXPECT_EQ(typedName(), blank);
        pressKeys(e(), {enterKey});
        EXPECT_FALSE(e().saveAsInProgress);
        EXPECT_EQ(message(), "Saving canceled");
        EXPECT_FALSE(store.file(1).exists());
    }
    EXPECT_EQ(s.sound.identity().name, "My new pXa");
}

TEST_F(PresetBrowserTest, AfterADeleteSaveWritesIntoNoPreset)
{
    writeUserPreset(0, "AAA", 8);
    writeUserPreset(1, "reuse1", 8);
    rebuild();
    chooseCategory(8);
    choosePreset("reuse1");
    click(*e().filterToggles[3]);
    ASSERT_TRUE(e().saveButton.isEnabled());
    const auto aaa = contentOf(0);

    const int entries = (int)e().catalogue.presetLists[8].size();
    e().presetBox.setSelectedItemIndex(entries, juce::sendNotificationSync); // "Delete reuse1"
    ASSERT_EQ(nameIn(1), "DELETED PRESET/10");

    // Nothing is current: no entry stands for the sound, and "SAVE" is off and writes nothing,
    // even after further edits.
    EXPECT_EQ(e().presetBox.getSelectedItemIndex(), -1);
    EXPECT_FALSE(e().saveButton.isEnabled());
    click(*e().filterToggles[2]);
    EXPECT_FALSE(e().saveButton.isEnabled());
    e().buttonClicked(&e().saveButton);
    EXPECT_EQ(contentOf(0), aaa);
    EXPECT_EQ(nameIn(1), "DELETED PRESET/10");
    EXPECT_TRUE(s.sound.isModified());

    // Saved as a new preset, the sound is current again, and "SAVE" writes into its own file.
    click(e().saveAsButton);
    typeName("reborn");
    click(e().saveButton);
    EXPECT_EQ(nameIn(1), "reborn/8");
    click(*e().filterToggles[4]);
    EXPECT_TRUE(e().saveButton.isEnabled());
    click(e().saveButton);
    EXPECT_EQ(contentOf(1), s.sound.snapshot(true, false));
    EXPECT_EQ(contentOf(0), aaa);
}

TEST_F(PresetBrowserTest, TwoInstancesOnOneFolderNeverWriteOverEachOther)
{
    // Both instances read the folder now: user0, and the free slot user1.
    writeUserPreset(0, "Keep", 8);
    writeUserPreset(1, "gone", 8);
    ASSERT_TRUE(SoundController::deleteUserPreset(1));
    rebuild();
    EditedSound other{"Empty"};
    other.showOnDesktop();
    auto& a = e();
    auto& b = *other.editor;
    b.askOkCancel = a.askOkCancel;

    const auto saveAs = [this](ZimlaAudioProcessorEditor& editor, const juce::String& name)
    {
        editor.categoryBox.setSelectedItemIndex(all, juce::dontSendNotification);
        editor.comboBoxChanged(&editor.categoryBox);
        click(editor.saveAsButton);
        editor.presetBox.setText(name, juce::dontSendNotification);
        editor.comboBoxChanged(&editor.presetBox);
        click(editor.saveAsButton);
        EXPECT_EQ(editor.messageLabel.getText(), "Saving done") << name;
    };
    // Each saves into the slot its own lists last showed free, which the other took meanwhile.
    saveAs(b, "fromB");
    saveAs(a, "fromA");
    saveAs(b, "fromB2");
    saveAs(a, "fromA2");
    EXPECT_EQ(nameIn(0), "Keep/8");
    EXPECT_EQ(nameIn(1), "fromB/8");
    EXPECT_EQ(nameIn(2), "fromA/8");
    EXPECT_EQ(nameIn(3), "fromB2/8");
    EXPECT_EQ(nameIn(4), "fromA2/8");
    EXPECT_FALSE(store.file(5).exists());

    // "SAVE" replaces only the preset it was saved as: deleted by the other instance and its
    // slot filled with another preset, that one stays.
    ASSERT_TRUE(SoundController::deleteUserPreset(4));
    saveAs(b, "intoTheSlot");
    ASSERT_EQ(nameIn(4), "intoTheSlot/8");
    const auto theirs = contentOf(4);
    click(*a.filterToggles[2]);
    click(a.saveButton);
    EXPECT_EQ(message(), "Saving failed");
    EXPECT_EQ(contentOf(4), theirs);
    EXPECT_TRUE(s.sound.isModified());
}

TEST_F(PresetBrowserTest, AnUnreadableUserFileIsSkippedAndTheListGoesOn)
{
    const std::function<void(const juce::File&)> damages[] = {
        [](const juce::File& f) { f.replaceWithText(""); },
        [](const juce::File& f) { f.replaceWithText("just some text, no preset"); },
        [](const juce::File& f)
        {
            juce::MemoryBlock noise(300);
            juce::Random(7).fillBitsRandomly(noise.getData(), noise.getSize());
            f.replaceWithData(noise.getData(), noise.getSize());
        },
        [](const juce::File& f) { f.createDirectory(); },
    };
    int round = 0;
    for (const auto& damage : damages)
    {
        SCOPED_TRACE(round++);
        for (int file = 0; file < 6; ++file)
            store.file(file).deleteRecursively();
        writeUserPreset(0, "A", 8);
        damage(store.file(1));
        writeUserPreset(2, "B", 8);
        writeUserPreset(3, "C", 8);
        rebuild();
        EXPECT_EQ(e().catalogue.userPresetCount, 4);
        EXPECT_TRUE(e().catalogue.deletedPresetIndices.empty()); // and it is no free slot
        std::vector<juce::String> users;
        for (const auto& cell : e().catalogue.presetLists[8])
            if (!cell.isFactory)
                users.push_back(cell.name);
        EXPECT_EQ(users, (std::vector<juce::String>{"A", "B", "C"}));

        // A new preset goes after them and is listed.
        chooseCategory(all);
        click(e().saveAsButton);
        typeName("afterjunk");
        click(e().saveAsButton);
        EXPECT_EQ(nameIn(4), "afterjunk/8");
        EXPECT_TRUE(std::any_of(e().catalogue.allPresets.begin(), e().catalogue.allPresets.end(),
                                [](const PresetCell& c) { return c.name == "afterjunk" && !c.isFactory; }));
        EXPECT_TRUE(store.file(1).exists()); // left alone
    }
}

TEST_F(PresetBrowserTest, ASaveAsEndsWithoutWritingWhenCancelledOrNameless)
{
    // Escape, with the box's text editor open.
    click(e().saveAsButton);
    ASSERT_NE(e().presetBoxLabel()->getCurrentTextEditor(), nullptr);
    EXPECT_TRUE(e().keyPressed(juce::KeyPress(juce::KeyPress::escapeKey),
                               e().presetBoxLabel()->getCurrentTextEditor()));
    EXPECT_FALSE(e().saveAsInProgress);
    EXPECT_EQ(message(), "Saving canceled");
    EXPECT_EQ(e().saveAsButton.findColour(juce::TextButton::buttonColourId), juce::Colour(0xffbbbbffu));

    // An empty name.
    click(e().saveAsButton);
    typeName("");
    click(e().saveAsButton);
    EXPECT_EQ(message(), "Saving canceled");

    // "NEXT" during a save-as cancels it, then steps.
    click(e().saveAsButton);
    typeName("Not this");
    click(e().nextButton);
    EXPECT_FALSE(e().saveAsInProgress);
    EXPECT_NE(s.sound.identity().name, "Sin Wave");
    EXPECT_FALSE(store.file(0).exists());

    // Closing the editor during a save-as ends it without saving.
    click(e().saveAsButton);
    typeName("Left open");
    s.editor.reset();
    EXPECT_FALSE(store.file(0).exists());
}

TEST_F(PresetBrowserTest, SaveAsBlinksUntilItEnds)
{
    click(e().saveAsButton);
    ASSERT_TRUE(e().twinkleThread.isRunning());
    const juce::Colour expected[][2] = {{juce::Colour(0xfffbffbbu), juce::Colour(0xffbbbbffu)},
                                        {juce::Colour(0xffbbbbffu), juce::Colour(0xff000000u)}};
    for (const auto& colours : {expected[0], expected[1], expected[0]})
    {
        e().twinkleThread.timerCallback();
        EXPECT_EQ(e().saveAsButton.findColour(juce::TextButton::buttonColourId), colours[0]);
        EXPECT_EQ(e().categoryBox.findColour(juce::ComboBox::textColourId), colours[1]);
    }
    e().keyPressed(juce::KeyPress(juce::KeyPress::escapeKey), &e());
    EXPECT_EQ(e().categoryBox.findColour(juce::ComboBox::textColourId), juce::Colour(0xff000000u));
    e().twinkleThread.timerCallback();
    EXPECT_FALSE(e().twinkleThread.isRunning());
    EXPECT_EQ(e().saveAsButton.findColour(juce::TextButton::buttonColourId), juce::Colour(0xffbbbbffu));
}

TEST_F(PresetBrowserTest, AFailedWriteIsNoSave)
{
    click(*e().filterToggles[3]);
    // The store's folder is a plain file: nothing can be written there.
    const juce::TemporaryFile blocker;
    ASSERT_TRUE(blocker.getFile().replaceWithText("not a folder"));
    setUserPresetFolder(blocker.getFile());
    click(e().saveAsButton);
    typeName("Lost");
    click(e().saveAsButton);
    setUserPresetFolder(store.folder.getFile());
    EXPECT_EQ(message(), "Saving failed");
    EXPECT_TRUE(s.sound.isModified());
    EXPECT_FALSE(e().saveButton.isEnabled()); // there is still no user preset to save into
    EXPECT_TRUE(s.sound.identity().factory);  // still the factory preset, under a new name
}

TEST_F(PresetBrowserTest, TheDeveloperSavesAFactoryPresetsSource)
{
    const juce::TemporaryFile checkout;
    checkout.getFile().createDirectory();
    const auto source = checkout.getFile().getChildFile("016 Sin Wave.txt");
    ASSERT_TRUE(source.replaceWithText("old"));
    setFactoryPresetSourceFolder(checkout.getFile());
    e().keyPressed(juce::KeyPress(ZimlaAudioProcessorEditor::developerShortcutKey,
                                  juce::ModifierKeys::shiftModifier | juce::ModifierKeys::commandModifier, 0),
                   &e());
    ASSERT_TRUE(e().saveFactoryPresetButton.isVisible());

    click(*e().filterToggles[2]);
    const auto block = s.sound.snapshot(true, false);
    click(e().saveFactoryPresetButton);
    EXPECT_EQ(
        source.loadFileAsString().toStdString(),
        zimla_presets::blockToText(static_cast<const unsigned char*>(block.getData()), block.getSize()));
    EXPECT_TRUE(source.loadFileAsString().startsWith("PGNM \"Sin Wave\""));
    EXPECT_FALSE(s.sound.identity().factory);

    // No source of that number in the checkout: nothing is written.
    choosePreset("Empty");
    click(e().saveFactoryPresetButton);
    EXPECT_EQ(message(), "Saving failed");
    EXPECT_EQ(checkout.getFile().getNumberOfChildFiles(juce::File::findFiles), 1);
    setFactoryPresetSourceFolder({});
    checkout.getFile().deleteRecursively();
}

TEST_F(PresetBrowserTest, ASaveAsOffersOnlyUserPresetsAsTargets)
{
    writeUserPreset(0, "Mine", 5);
    rebuild();
    chooseCategory(5); // loads the first string sound
    const auto loaded = s.sound.identity().name;
    ASSERT_NE(loaded, "Mine");

    click(e().saveAsButton);
    const auto& strings = e().catalogue.presetLists[5];
    ASSERT_EQ(e().presetBox.getNumItems(), (int)strings.size()); // no delete entry
    int mine = 0;
    for (size_t p = 0; p < strings.size(); ++p)
    {
        EXPECT_EQ(e().presetBox.isItemEnabled((int)p + 1), !strings[p].isFactory) << strings[p].name;
        if (strings[p].name == "Mine")
            mine = (int)p + 1;
    }

    // Choosing the user entry names the target and loads nothing.
    e().presetBox.setSelectedId(mine, juce::sendNotificationSync);
    EXPECT_TRUE(e().saveAsInProgress);
    EXPECT_EQ(e().presetBox.getText(), "Mine");
    EXPECT_EQ(s.sound.identity().name, loaded);

    // Another category refills the box as a save-as list and keeps the name.
    chooseCategory(all);
    EXPECT_TRUE(e().saveAsInProgress);
    EXPECT_EQ(e().presetBox.getNumItems(), (int)e().catalogue.allPresets.size());
    EXPECT_EQ(e().presetBox.getText(), "Mine");
    EXPECT_EQ(s.sound.identity().name, loaded);
    EXPECT_TRUE(questions.empty());

    click(e().saveAsButton);
    EXPECT_EQ(questions, std::vector<juce::String>{"Mine | Mine already exists, overwrite?"});
    EXPECT_EQ(nameIn(0), "Mine/5");
    EXPECT_FALSE(store.file(1).exists());
}

TEST_F(PresetBrowserTest, NewPresetsFillTheDeletedSlotsFirst)
{
    for (int file = 0; file < 4; ++file)
        writeUserPreset(file, "Old " + juce::String(file), 8);
    ASSERT_TRUE(SoundController::deleteUserPreset(2));
    ASSERT_TRUE(SoundController::deleteUserPreset(1));
    rebuild();
    chooseCategory(all); // new presets go to "Others"

    const struct
    {
        const char* typed;
        int file;
    } saves[] = {{"First", 1}, {"Second", 2}, {"Third", 4}};
    for (const auto& save : saves)
    {
        SCOPED_TRACE(save.typed);
        click(e().saveAsButton);
        typeName(save.typed);
        click(e().saveAsButton);
        EXPECT_EQ(nameIn(save.file), juce::String(save.typed) + "/8");
    }
    EXPECT_EQ(nameIn(0), "Old 0/8");
    EXPECT_EQ(nameIn(3), "Old 3/8");
    EXPECT_TRUE(e().catalogue.deletedPresetIndices.empty());
    EXPECT_EQ(e().catalogue.userPresetCount, 5);
}

TEST_F(PresetBrowserTest, SaveFactoryPresetWritesOnlyTheSelectedFactoryPresetsSource)
{
    const juce::TemporaryFile checkout;
    checkout.getFile().createDirectory();
    const auto sinWave = checkout.getFile().getChildFile("016 Sin Wave.txt");
    ASSERT_TRUE(sinWave.replaceWithText("old"));
    setFactoryPresetSourceFolder(checkout.getFile());
    writeUserPreset(0, "Mine", 9);
    rebuild();
    e().keyPressed(juce::KeyPress(ZimlaAudioProcessorEditor::developerShortcutKey,
                                  juce::ModifierKeys::shiftModifier | juce::ModifierKeys::commandModifier, 0),
                   &e());
    ASSERT_TRUE(e().saveFactoryPresetButton.isVisible());

    // A user preset selected, then nothing selected (an empty category shown): nothing written,
    // the sound still the factory preset it was.
    const std::function<void()> selections[] = {
        [this]
        {
            chooseCategory(9);
            e().presetBox.setText("Mine", juce::dontSendNotification);
        },
        [this]
        {
            e().catalogue.presetLists[7].clear();
            e().categoryBox.setSelectedItemIndex(7, juce::dontSendNotification);
            e().buildPresetBox(juce::dontSendNotification);
        },
    };
    for (const auto& select : selections)
    {
        select();
        click(e().saveFactoryPresetButton);
        EXPECT_EQ(sinWave.loadFileAsString(), "old");
        EXPECT_TRUE(s.sound.identity().factory);
        EXPECT_EQ(s.sound.identity().name, "Sin Wave");
    }

    // The factory preset itself selected: its source is written.
    chooseCategory(9);
    choosePreset("Sin Wave");
    click(e().saveFactoryPresetButton);
    EXPECT_TRUE(sinWave.loadFileAsString().startsWith("PGNM \"Sin Wave\""));
    EXPECT_FALSE(s.sound.identity().factory);
    setFactoryPresetSourceFolder({});
    checkout.getFile().deleteRecursively();
}
