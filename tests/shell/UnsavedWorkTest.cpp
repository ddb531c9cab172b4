// Quitting never loses an edited sound silently: a quit with unsaved edits asks whether to
// save them, and a termination by the system (SIGTERM, no one to ask) keeps them in a recovery
// file that the next start resumes.
#include "editor/EditorTestSupport.h"
#include "ShellTestSupport.h"

#include "shell/LydMainWindow.h"

#include <csignal>

using namespace shell_test;

namespace
{
ZimlaAudioProcessorEditor& editorOf(TestApplication& app)
{
    return *dynamic_cast<ZimlaAudioProcessorEditor*>(app.processor->getActiveEditor());
}

// An edit as the user makes one: another filter type.
int editFilter(TestApplication& app)
{
    const int other = app.sound().settings().filterType == filterBandPass ? filterHighPass : filterBandPass;
    editor_test::click(*editorOf(app).filterToggles[other]);
    EXPECT_TRUE(app.sound().isModified());
    return other;
}

juce::Button* buttonOf(juce::Component& window, const juce::String& text)
{
    for (auto* child : window.getChildren())
        if (auto* b = dynamic_cast<juce::Button*>(child); b != nullptr && b->getButtonText() == text)
            return b;
    return nullptr;
}

// Clicks an answer and lets the question go.
void answer(TestApplication& app, const juce::String& text)
{
    ASSERT_NE(app.quitQuestion, nullptr);
    auto* b = buttonOf(*app.quitQuestion, text);
    ASSERT_NE(b, nullptr) << text;
    b->triggerClick();
    EXPECT_TRUE(runMessagesUntil([&] { return app.quitQuestion == nullptr; })) << text;
}
} // namespace

TEST(UnsavedWork, AQuitWithUnsavedEditsAsksSaveDiscardOrCancel)
{
    TemporaryHome home;
    writeUserPreset(0, "Warm Pad", 2);
    {
        auto settings = readSettings(home);
        settings->setValue("program", "Warm Pad");
        ASSERT_TRUE(settings->save());
    }
    TestApplication app;
    app.initialise({});
    ASSERT_EQ(app.sound().identity().name, "Warm Pad");

    // Nothing edited: the quit goes on at once.
    app.systemRequestedQuit();
    EXPECT_EQ(app.quitRequests, 1);
    EXPECT_EQ(app.quitQuestion, nullptr);

    const int edited = editFilter(app);
    app.window().closeButtonPressed();
    ASSERT_NE(app.quitQuestion, nullptr);
    EXPECT_EQ(app.quitRequests, 1);
    for (const char* text : {"Save", "Discard", "Cancel"})
        EXPECT_NE(buttonOf(*app.quitQuestion, text), nullptr) << text;
    runWaitingMessages();
    EXPECT_TRUE(
        gui_test::writePng(app.quitQuestion->createComponentSnapshot(app.quitQuestion->getLocalBounds()),
                           "quit-with-unsaved-edits-asks-save-discard-cancel.png"));

    // Cancel: the application goes on, the edit with it.
    answer(app, "Cancel");
    EXPECT_EQ(app.quitRequests, 1);
    EXPECT_EQ(app.sound().settings().filterType, edited);

    // Discard: the quit goes on; nothing is written.
    app.window().menuItemSelected(LydStandAloneApplication::MainWindow::menuExit, 0);
    answer(app, "Discard");
    EXPECT_EQ(app.quitRequests, 2);

    // Save: the user preset holds the edit, then the quit goes on.
    app.systemRequestedQuit();
    answer(app, "Save");
    EXPECT_EQ(app.quitRequests, 3);
    EXPECT_FALSE(app.sound().isModified());
    {
        auto engine = SoundController::createEngine();
        SoundController stored(*engine);
        stored.loadPreset({false, 0});
        EXPECT_EQ(stored.identity().name, "Warm Pad");
        EXPECT_EQ(stored.settings().filterType, edited);
    }
    app.shutdown();
}

TEST(UnsavedWork, SavingAFactorySoundBeforeQuittingAsksForItsNameFirst)
{
    TemporaryHome home;
    TestApplication app;
    app.initialise({});
    ASSERT_TRUE(app.sound().identity().factory);
    editFilter(app);
    app.systemRequestedQuit();
    answer(app, "Save");
    EXPECT_EQ(app.quitRequests, 0) << "the quit waits for the new preset's name";
    EXPECT_TRUE(editorOf(app).saveAsInProgress);
    app.shutdown();
}

TEST(UnsavedWork, ATerminationKeepsTheEditsAndTheNextStartResumesThem)
{
    TemporaryHome home;
    int edited = 0;
    juce::String wave;
    {
        TestApplication app;
        app.initialise({});
        // Unedited, a termination leaves no recovery file.
        std::raise(SIGTERM);
        ASSERT_TRUE(runMessagesUntil([&] { return app.quitRequests == 1; }));
        EXPECT_FALSE(app.recoveryFile().exists());

        edited = editFilter(app);
        wave = app.sound().formulaText(FormulaSlot{FormulaSlot::waveform}) + " * 0.5";
        ASSERT_TRUE(app.sound().setFormula(FormulaSlot{FormulaSlot::waveform}, wave));
        std::raise(SIGTERM);
        ASSERT_TRUE(runMessagesUntil([&] { return app.quitRequests == 2; }));
        EXPECT_EQ(app.quitQuestion, nullptr) << "no one is asked";
        EXPECT_TRUE(app.recoveryFile().existsAsFile());
        EXPECT_EQ(app.recoveryFile().getParentDirectory(), home.settingsFile().getParentDirectory());
        app.shutdown();
    }
    TestApplication next;
    next.initialise({});
    EXPECT_EQ(next.sound().settings().filterType, edited);
    EXPECT_EQ(next.sound().formulaText(FormulaSlot{FormulaSlot::waveform}), wave);
    EXPECT_TRUE(next.sound().isModified()) << "still unsaved: the next quit asks again";
    EXPECT_FALSE(next.recoveryFile().exists()) << "resumed once";
    next.systemRequestedQuit();
    EXPECT_NE(next.quitQuestion, nullptr);
    next.shutdown();
}
