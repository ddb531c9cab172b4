// Sound documents: a saved sound loads back whole, under the current preset's name, category
// and volume; a file that cannot be read leaves the sound alone; a save that fails leaves the
// old file as it was.
#include "ShellTestSupport.h"

#include "editor/ZimlaAudioProcessorEditor.h"
#include "presets/readAndWriteDataChunk.h"
#include "shell/ZmvFile.h"

#include <csignal>
#include <sys/resource.h>

using namespace shell_test;
using ZmvFile = ZimlaStandAloneApplication::ZimlaMainWindow::ZmvFile;

namespace
{
struct Document : testing::Test
{
    Document()
    {
        engine->prepareToPlay(44100.0, 512);
        editor.reset(dynamic_cast<ZimlaAudioProcessorEditor*>(engine->createEditorIfNeeded()));
    }
    ~Document() override
    {
        editor.reset();
        engine->releaseResources();
        folder.deleteRecursively();
    }
    void load(const juce::String& preset) { sound.loadPreset({true, factoryIndex(preset)}); }

    std::unique_ptr<juce::AudioProcessor> engine{createPluginFilter()};
    SoundController sound{engineOf(*engine)};
    std::unique_ptr<ZimlaAudioProcessorEditor> editor;
    ZmvFile document{*engine};
    juce::File folder = uniqueTempFolder("zimla-documents");
};

// Every sound of the block but who it is and how loud it plays.
juce::MemoryBlock sonicContent(SoundController& sound)
{
    return sound.snapshot(false, false);
}

// Makes the process's writes fail beyond `bytes` while it lives, as a full disk would.
struct FileSizeLimit
{
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }
    rlimit saved{};
    void (*previousHandler)(int) = nullptr;
};
} // namespace

TEST_F(Document, ASavedSoundLoadsBackUnderTheCurrentNameCategoryAndVolume)
{
    ASSERT_NE(editor, nullptr);
    folder.createDirectory();
    const auto file = folder.getChildFile("my sound.zmv");

    load("Sin Wave");
    sound.setSlider(0, 0.8f);
    const auto saved = sonicContent(sound);
    ASSERT_TRUE(document.saveDocument(file).wasOk());
    EXPECT_EQ(file.getSize(), (juce::int64)saved.getSize());

    load("Space Invaders Lead");
    sound.setHostParameter(volumeParameter, 0.3f);
    sound.setIdentity("Mine", 4, false);
    editor->savedAs = PresetCell{"Mine", 4, 0, false}; // the sound is saved as a user preset
    const auto volume = sound.settings().volume;
    editor->saveButton.setEnabled(false);

    const auto result = document.loadFrom(file, false);
    ASSERT_TRUE(result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ(sonicContent(sound), saved);
    EXPECT_EQ(sound.identity().name, "Mine");
    EXPECT_EQ(sound.identity().category, 4);
    EXPECT_FALSE(sound.identity().factory);
    EXPECT_DOUBLE_EQ(sound.settings().volume, volume);

    // The editor shows the loaded sound and offers to save it.
    EXPECT_EQ(editor->waveFormLabel.getText(), sound.formulaText({FormulaSlot::waveform}));
    EXPECT_TRUE(editor->saveButton.isEnabled());
}

TEST_F(Document, AFileThatCannotBeReadWholeLeavesTheSoundAlone)
{
    folder.createDirectory();
    load("Sin Wave");
    const auto before = sound.snapshot(true, true);
    for (const auto& file : {folder.getChildFile("missing.zmv"), folder})
    {
        const auto result = document.loadDocument(file);
        EXPECT_TRUE(result.failed()) << file.getFullPathName();
        EXPECT_EQ(result.getErrorMessage(), "loading failed");
        EXPECT_TRUE(document.loadFrom(file, false).failed()); // as the menu loads it
        EXPECT_EQ(sound.snapshot(true, true), before);
    }
}

TEST_F(Document, AFailedSaveKeepsTheOldFile)
{
    folder.createDirectory();
    const auto file = folder.getChildFile("keep me.zmv");
    ASSERT_TRUE(file.replaceWithText("an older sound"));

    load("Space Invaders Lead");
    {
        const FileSizeLimit full(8); // the new block is far longer
        const auto result = document.saveDocument(file);
        EXPECT_TRUE(result.failed());
        EXPECT_EQ(result.getErrorMessage(), "saving failed");
    }
    EXPECT_EQ(file.loadFileAsString(), "an older sound");
    EXPECT_EQ(folder.getNumberOfChildFiles(
                  juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"),
              1);
    EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, false, ".*").size(), 0)
        << "a temporary file was left";

    // Nor may a save replace a folder, or write where no folder is.
    EXPECT_TRUE(document.saveDocument(folder).failed());
    EXPECT_TRUE(folder.isDirectory());
    EXPECT_TRUE(document.saveDocument(folder.getChildFile("no/such/place.zmv")).failed());
}

TEST_F(Document, DescribesItselfAsASoundDocument)
{
    EXPECT_EQ(document.getDocumentTitle(), "Settings");
    const auto start = document.getLastDocumentOpened();
    document.setLastDocumentOpened(folder);
    EXPECT_EQ(document.getLastDocumentOpened(), start); // nothing is remembered
    EXPECT_FALSE(document.hasChangedSinceSaved());
}

TEST_F(Document, TheDialogsStartInAFolderThatExists)
{
    // JUCE's save dialog proposes the last document's sibling, or a file in the documents
    // folder; the load dialog starts at the last document. Both must lie in a real folder.
    const TemporaryHome home;
    const auto documents = home.folder.getChildFile("Documents");
    for (const bool hasDocuments : {false, true})
    {
        SCOPED_TRACE(hasDocuments);
        if (hasDocuments)
            ASSERT_TRUE(documents.createDirectory());
        const auto expected = hasDocuments ? documents : home.folder;
        const auto start = document.getLastDocumentOpened();
        EXPECT_EQ(start.getParentDirectory(), expected);
        EXPECT_EQ(start.getFileName(), "Settings.zmv");
        const auto proposed = document.getSuggestedSaveAsFile(start.getSiblingFile("Settings"));
        EXPECT_EQ(proposed, expected.getChildFile("Settings.zmv"));
        // As JUCE proposes it when the documents folder is missing.
        EXPECT_EQ(document.getSuggestedSaveAsFile(documents.getChildFile("Settings")).getParentDirectory(),
                  expected);
        EXPECT_TRUE(document.saveDocument(proposed).wasOk());
        proposed.deleteFile();
    }
}

TEST_F(Document, AFileThatHoldsNoSoundIsRefusedAndChangesNothing)
{
    folder.createDirectory();
    load("Space Invaders Lead");
    const auto full = sound.snapshot(false, false);
    juce::MemoryBlock noise(600);
    juce::Random(11).fillBitsRandomly(noise.getData(), noise.getSize());
    juce::MemoryBlock nameOnly;
    writeDataChunkWithTextEdit(nameOnly, "PGNM", "just a name");
    const struct
    {
        const char* what;
        juce::MemoryBlock content;
    } files[] = {
        {"empty", {}},
        {"text", juce::MemoryBlock("a letter, not a sound\n", 22)},
        {"noise", noise},
        {"a save cut short", juce::MemoryBlock(full.getData(), 100)},
        {"a name and nothing else", nameOnly},
    };

    load("Sin Wave");
    sound.setIdentity("Mine", 4, false);
    auto step = editor->openUndoStep();
    sound.setSlider(0, 0.9f);
    editor->PerformUndoableActionWithAfterStateHere(std::move(step));
    const auto before = sound.snapshot(true, true);
    for (const auto& f : files)
    {
        SCOPED_TRACE(f.what);
        const auto file = folder.getChildFile(juce::String(f.what) + ".zmv");
        // JUCE deletes a file replaced with no data: the empty one is created instead.
        ASSERT_TRUE(f.content.isEmpty() ? file.create().wasOk()
                                        : file.replaceWithData(f.content.getData(), f.content.getSize()));
        const auto result = document.loadFrom(file, false);
        EXPECT_TRUE(result.failed());
        EXPECT_EQ(result.getErrorMessage(), "This file holds no Zimla sound");
        EXPECT_EQ(sound.snapshot(true, true), before);
        EXPECT_EQ(editor->getUndoDescriptions().size(), 1);
    }

    // A whole save cut after its first formula still holds a sound.
    const auto cut = folder.getChildFile("cut.zmv");
    ASSERT_TRUE(cut.replaceWithData(full.getData(), 150));
    EXPECT_TRUE(document.loadFrom(cut, false).wasOk());
}

TEST_F(Document, ALoadedDocumentIsAnUndoStep)
{
    // Only a preset chosen in the editor starts the history anew; a document adds a step.
    folder.createDirectory();
    const auto file = folder.getChildFile("a sound.zmv");
    load("Sin Wave");
    ASSERT_TRUE(document.saveDocument(file).wasOk());

    load("Space Invaders Lead");
    const auto before = sound.snapshot(true, true);
    auto step = editor->openUndoStep();
    sound.setSlider(0, 0.9f);
    editor->PerformUndoableActionWithAfterStateHere(std::move(step));
    const auto edited = sound.snapshot(true, true);

    ASSERT_TRUE(document.loadFrom(file, false).wasOk());
    EXPECT_EQ(editor->getUndoDescriptions().size(), 2);
    EXPECT_TRUE(editor->undoButton.isEnabled());
    EXPECT_TRUE(sound.isModified());
    editor->buttonClicked(&editor->undoButton); // the unsaved edit comes back
    EXPECT_EQ(sound.snapshot(true, true), edited);
    EXPECT_EQ(editor->waveFormLabel.getText(), sound.formulaText({FormulaSlot::waveform}));
    editor->buttonClicked(&editor->undoButton);
    EXPECT_EQ(sound.snapshot(true, true), before);
}
