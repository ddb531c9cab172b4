// Sound documents: a saved sound loads back whole, under the current preset's name, category
// and volume; a file that cannot be read leaves the sound alone; a save that fails leaves the
// old file as it was.
#include "ShellTestSupport.h"

#include "editor/ZimlaAudioProcessorEditor.h"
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
    SoundController sound{*engine};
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
    EXPECT_EQ(document.getLastDocumentOpened(), juce::File());
    document.setLastDocumentOpened(folder);
    EXPECT_EQ(document.getLastDocumentOpened(), juce::File());
    EXPECT_FALSE(document.hasChangedSinceSaved());
}

TEST_F(Document, ALoadedDocumentLeavesTheEditorsHistory)
{
    // Only a preset chosen in the editor starts the history anew.
    folder.createDirectory();
    const auto file = folder.getChildFile("a sound.zmv");
    load("Sin Wave");
    ASSERT_TRUE(document.saveDocument(file).wasOk());

    load("Space Invaders Lead");
    const auto before = sound.snapshot(true, true);
    auto step = editor->openUndoStep();
    sound.setSlider(0, 0.9f);
    editor->PerformUndoableActionWithAfterStateHere(std::move(step));

    ASSERT_TRUE(document.loadFrom(file, false).wasOk());
    EXPECT_TRUE(editor->canUndo());
    EXPECT_TRUE(editor->undoButton.isEnabled());
    ASSERT_TRUE(editor->undo());
    EXPECT_EQ(sound.snapshot(true, true), before);
}
