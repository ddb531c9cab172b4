// The synthesizer's application: the processor with its editor, the sound it starts with (the
// one that was playing at the last quit), the main window with the editor above an on-screen
// keyboard, and the sound documents loaded and saved from the menu.
#pragma once

#include "common/SoundTypes.h"
#include "shell/LydMainWindow.h"

#include <optional>

class ZimlaStandAloneApplication : public LydStandAloneApplication
{
public:
    class ZimlaMainWindow;

    /** The settings key of the sound current at quit. */
    static constexpr const char* programRef = "program";
    /** The settings key of the editor's zoom in percent, once the user chose one. */
    static constexpr const char* zoomRef = "zoom";
    /** The sound of a first run, and of a start after a quit with no sound loaded. */
    static constexpr const char* firstRunPreset = startSoundName;

    ZimlaStandAloneApplication();
    ~ZimlaStandAloneApplication() override;

    void shutdown() override;
    /** With unsaved edits: asks "Save changes to ...?" (Save, Discard, Cancel) and answers true;
        the answer quits, or not. Save writes the sound over its user preset as "SAVE" does, or,
        for a sound that has none, starts the naming of a new one and the quit waits. */
    bool quitNeedsAnAnswerFirst() override;
    /** Unsaved edits go into the recovery file, which the next start resumes. */
    void keepUnsavedWork() override;
    /** The edited sound a SIGTERM left, beside the settings file. */
    juce::File recoveryFile() const;
    /** The question open while a quit waits for its answer, or null. */
    juce::Component::SafePointer<juce::AlertWindow> quitQuestion;

    void createLydProcessor() override;
    void createMainWindow() override;

    // In a session (NSM): the sound as a document in the session's folder, beside the settings.
    /** The session's sound document. */
    juce::File sessionSoundFile() const { return sessionFolder.getChildFile("Zimla sound.zmv"); }
    bool saveSession(juce::String& message) override;
    void openSessionState() override;
    bool sessionIsDirty() override;
    /** The program and the zoom, besides the layer below's values. */
    void writeSettings() override;
    juce::AudioProcessor* GetAudioProcessorWithMidiInFilter() override { return processor.get(); }
    /** The tuning, unless twelve-tone equal, and "MPE" while it is on. */
    juce::String titleDetail() override;

    /** The preset a start looks for: the factory presets first, then the user presets, each
        from index 0 up to the first index that cannot be read. Exact name; a deleted user
        preset never matches. Message thread. */
    static std::optional<PresetAddress> findStartPreset(const juce::String& name);

    std::unique_ptr<juce::AudioProcessor> processor;

private:
    /** The "Save" answer: true when the sound is safe on disk and the quit may go on. */
    bool saveBeforeQuitting();
    /** The sound as the session last opened or saved it. */
    juce::MemoryBlock sessionSound;
};

class ZimlaStandAloneApplication::ZimlaMainWindow : public LydStandAloneApplication::MainWindow
{
public:
    class ZmvFile; // ZmvFile.h

    /** `sound` is the application's processor, which the documents load and save. */
    ZimlaMainWindow(const juce::String& title, ZimlaStandAloneApplication& application,
                    juce::AudioProcessor& sound);
    ~ZimlaMainWindow() override;

    /** "Load Synth's Settings...", "Save Synth's Current Settings..." and "Scope", which works
        the editor's "scope" switch (its key, Ctrl+K, is the editor's own). */
    void addSpecificsItems(juce::PopupMenu& menu) override;
    void menuItemSelected(int menuItemID, int topLevelMenuIndex) override;

    /** The "Tuning" menu's loads after their file dialog: a Scala scale (.scl) or keyboard map
        (.kbm) becomes the instance's tuning; a file that is refused leaves the tuning as it
        was and says why, naming the line, in a message over the window. */
    bool loadTuningFile(const juce::File& file, bool keyboardMap);
    /** The message of the last load that was refused, as shown. */
    juce::String tuningRefusal;
    /** Zoom In (Ctrl+Plus), Zoom Out (Ctrl+Minus), Actual Size (Ctrl+0): the editor's steps;
        the window follows the editor's size. */
    enum ZoomCommands
    {
        commandZoomIn = 20,
        commandZoomOut = 21,
        commandZoomReset = 22
    };
    void getAllCommands(juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform(const InvocationInfo& info) override;

    std::unique_ptr<ZmvFile> document;

private:
    juce::AudioProcessor& sound;
    std::unique_ptr<juce::FileChooser> tuningChooser;
    void chooseTuningFile(bool keyboardMap);
};
