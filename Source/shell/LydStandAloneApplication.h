// The application layer that knows nothing of the synthesizer: the settings file, the audio
// device, the player that drives the processor, the MIDI inputs, the main window's plumbing,
// and the order of start-up and shutdown. The synthesizer's layer supplies the processor and
// the main window (ZimlaStandAloneApplication).
#pragma once

#include "shell/JackMidiInput.h"
#include "shell/MyAudioProcessorPlayer.h"
#include "shell/NsmClient.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

class LydStandAloneApplication : public juce::JUCEApplication, public juce::ApplicationCommandManager
{
public:
    class MainWindow; // LydMainWindow.h

    LydStandAloneApplication();
    ~LydStandAloneApplication() override;

    const juce::String getApplicationName() override { return "Zimla"; }
    const juce::String getApplicationVersion() override { return "3.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted(const juce::String&) override {}
    /** Quits unless quitNeedsAnAnswerFirst() holds it up. The main window's close button and
        its "Exit" item come here too. */
    void systemRequestedQuit() override;
    /** The system's request to end the program (SIGTERM, as at logout): no question can be
        answered any more, so unsaved work is kept as it is (keepUnsavedWork), then the
        application quits. */
    void systemRequestedTermination();
    /** True when the quit waits for the user (a question is shown, whose answer quits or not). */
    virtual bool quitNeedsAnAnswerFirst() { return false; }
    /** Keeps what would be lost by a quit without asking; nothing here. */
    virtual void keepUnsavedWork() {}
    /** Ends the event loop; JUCE then calls shutdown(). */
    virtual void quitApplication() { quit(); }

    /** Creates the processor and hands it to the player. */
    virtual void createLydProcessor() = 0;
    /** Creates mainWindow, shown, with its content and menu. */
    virtual void createMainWindow() = 0;
    /** Output channels opened on the audio device. */
    virtual int GetNumOutputs() { return 2; }
    /** The processor whose MIDI-in filter the settings fill; null before createLydProcessor. */
    virtual juce::AudioProcessor* GetAudioProcessorWithMidiInFilter() = 0;

    /** Commands the application does not handle go to the main window, so its key presses
        work whatever has the keyboard focus. */
    juce::ApplicationCommandTarget* getNextCommandTarget() override;

    /** The main window's title: the application's name, and a note while no audio device is
        open, or while the open one no longer plays (the application then runs silent until
        one is chosen in the audio settings, or plays again). */
    juce::String windowTitle();
    /** What the synthesizer adds to the title (its tuning, say); nothing here. */
    virtual juce::String titleDetail() { return {}; }

    // ---- A session manager (NSM), when NSM_URL names one ---------------------------------
    /** The folder the session manager gave, none without one: the settings live there instead
        of the user's settings file, and the synthesizer's layer keeps its sound there. */
    juce::File sessionFolder;
    std::unique_ptr<NsmClient> sessionManager;
    /** What a session keeps, written on the manager's request: the settings here. False with
        why. */
    virtual bool saveSession(juce::String& message);
    /** After start-up in a session: what the session holds beyond the settings. */
    virtual void openSessionState() {}
    /** Changes since the session was opened or saved, which the manager shows. */
    virtual bool sessionIsDirty() { return false; }
    /** Puts the values the application keeps into the settings (without writing the file). */
    virtual void writeSettings();

    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<juce::AudioDeviceManager> deviceManager;
    std::unique_ptr<MyAudioProcessorPlayer> player;
    std::unique_ptr<juce::ApplicationProperties> appProperties;

    /** While the audio device is a JACK one: the JACK MIDI port, whose events the processor
        places in its blocks itself. */
    JackMidiInput jackMidiInput;

protected:
    juce::PropertiesFile* settings() const { return appProperties->getUserSettings(); }
    /** Deletes the main window, the device manager (so no audio callback runs any more), the
        player and the settings, in this order, after cutting the main content off from MIDI. */
    void releaseInOrder();

private:
    /** Announces the application to the manager NSM_URL names and waits for the session's
        folder; without an answer it runs on its own. */
    void joinSession();
    /** Tells the manager whether there are unsaved changes, twice a second. */
    struct SessionWatcher : juce::Timer
    {
        explicit SessionWatcher(LydStandAloneApplication& a) : app(a) {}
        void timerCallback() override;
        LydStandAloneApplication& app;
    } sessionWatcher{*this};

    /** Where device MIDI goes: the main content's receiver, or the player. */
    juce::MidiInputCallback* midiReceiver() const;
    /** After any change of the audio device: the title, and the JACK MIDI port opened or
        closed with a JACK device. Message thread. */
    void audioDeviceChanged();
    /** Opens the JACK MIDI port and hands it to the processor, or takes it back and closes
        it. Message thread. */
    void openJackMidi();
    void closeJackMidi();
    /** The notes the JACK port brought, on the on-screen keyboard. Message thread, woken by
        the port. */
    void showJackNotes();

    /** The system's request to end the program (SIGTERM, as at logout) quits the application,
        so the settings are saved. JUCE itself turns SIGINT into a quit. */
    struct TerminationWatcher : juce::Timer
    {
        explicit TerminationWatcher(LydStandAloneApplication& a) : app(a) {}
        void start();
        void stop();
        void timerCallback() override;
        LydStandAloneApplication& app;
    } terminationWatcher{*this};

    /** Hears the device manager's changes, and looks at the player twice a second: a device
        that dies tells nobody but the player. */
    struct DeviceWatcher : juce::ChangeListener, juce::Timer
    {
        explicit DeviceWatcher(LydStandAloneApplication& a) : app(a) {}
        void changeListenerCallback(juce::ChangeBroadcaster*) override { app.audioDeviceChanged(); }
        void timerCallback() override { app.showSoundStateInTitle(); }
        LydStandAloneApplication& app;
    } deviceWatcher{*this};
    /** The title, when what it says changed. Message thread. */
    void showSoundStateInTitle();
    juce::MidiInputCallback* registeredMidiReceiver = nullptr;
};
