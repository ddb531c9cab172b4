// Start-up and shutdown of the application, in the order each step relies on.
#include "shell/LydStandAloneApplication.h"

#include "plugin/EngineAccess.h"
#include "shell/LydMainWindow.h"
#include "shell/LydSettings.h"
#include "shell/MainComponent.h"

#include <csignal>

namespace
{
// Written by the signal handler, then read and cleared by TerminationWatcher::timerCallback(). A
// volatile sig_atomic_t is a type that a handler may portably write.
volatile std::sig_atomic_t terminationRequested = 0;

// Only sets the flag, because a handler may interrupt code at any point and must not call into
// JUCE, allocate or lock. Several signals before the next timer tick count as one request.
void requestTermination(int)
{
    terminationRequested = 1;
}
} // namespace

LydStandAloneApplication::LydStandAloneApplication() = default;

LydStandAloneApplication::~LydStandAloneApplication()
{
    // After a normal shutdown() this second run finds null pointers and stopped timers, and does
    // nothing more. It matters when the object goes without shutdown() having released everything.
    releaseInOrder();
}

void LydStandAloneApplication::initialise(const juce::String&)
{
    // Must come first: the folder a session gives decides which settings file is opened below.
    joinSession();
    appProperties = std::make_unique<juce::ApplicationProperties>();
    auto options = LydSettings::options(getApplicationName());
    if (sessionFolder != juce::File())
        options.folderName = sessionFolder.getFullPathName(); // an absolute folder is taken as it is
    // settings() creates the file object from these parameters on first use, so they have to be
    // set before the audio device state is read.
    appProperties->setStorageParameters(options);

    // No inputs and a stereo output; a saved device that fails gives way to the default one,
    // and with no device at all the application runs silent until one is chosen.
    deviceManager = std::make_unique<juce::AudioDeviceManager>();
    const auto savedState = LydSettings::readAudioDeviceState(*settings());
    deviceManager->initialise(0, GetNumOutputs(), savedState.get(), true, {}, nullptr);

    player = std::make_unique<MyAudioProcessorPlayer>(false);
    deviceManager->addAudioCallback(player.get());

    // Devices plugged in later are enabled in the audio settings window.
    for (const auto& device : juce::MidiInput::getAvailableDevices())
        deviceManager->setMidiInputDeviceEnabled(device.identifier, true);

    // The processor has to exist before its settings can be applied and before the window's
    // content asks it for an editor.
    createLydProcessor();
    if (auto* p = GetAudioProcessorWithMidiInFilter())
    {
        // Applied before any MIDI receiver is registered, so the first incoming message already
        // meets the user's filter.
        doorOf(*p).setMidiInFilter(LydSettings::readMidiInFilter(*settings()));
        doorOf(*p).setQuality(LydSettings::readOutputQuality(*settings()));
    }
    createMainWindow();

    // Asked for only now, because without a main window midiReceiver() would answer with the
    // player. The pointer is kept since removal in releaseInOrder() must name the same receiver;
    // the empty identifier below stands for all enabled devices.
    registeredMidiReceiver = midiReceiver();
    deviceManager->addMidiInputDeviceCallback({}, registeredMidiReceiver);

    if (mainWindow != nullptr)
        mainWindow->setApplicationCommandManagerToWatch(this);
    registerAllCommandsForTarget(mainWindow.get());
    // The default key presses are taken from the registered commands, so this has to follow both
    // registrations.
    getKeyMappings()->resetToDefaultMappings();

    deviceManager->addChangeListener(&deviceWatcher);
    deviceWatcher.startTimer(500);
    // Called by hand because the device was opened before the listener was added. It needs
    // registeredMidiReceiver set, or a JACK device would get no MIDI port.
    audioDeviceChanged();
    terminationWatcher.start();

    if (sessionManager != nullptr)
    {
        // The state is loaded before the manager is told that the session is open, and the
        // unsaved-changes timer starts only after both.
        openSessionState();
        sessionManager->replyToOpen(true, "Opened " + sessionFolder.getFullPathName());
        sessionWatcher.startTimer(500);
    }
}

// The client stays local until the session's folder is usable. Every early return therefore leaves
// sessionManager null and sessionFolder empty, which the rest of the class takes as running
// without a session.
void LydStandAloneApplication::joinSession()
{
    const auto url = juce::SystemStats::getEnvironmentVariable("NSM_URL", {});
    if (url.isEmpty())
        return;
    auto client = std::make_unique<NsmClient>(url);
    if (!client->isConnected())
        return;
    client->announce(getApplicationName(), ":dirty:",
                     juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFileName());
    const auto session = client->waitForOpen(10000);
    if (!session)
        return;
    const juce::File folder(session->path);
    // A folder that already exists counts as success, so reopening a session passes here.
    if (!folder.createDirectory())
    {
        client->replyToOpen(false, "Cannot create the folder " + session->path);
        return;
    }
    sessionFolder = folder;
    // Capturing this is sound because the application owns the client and resets it near the start
    // of releaseInOrder(). The call is virtual, so a derived class's saveSession() runs.
    client->save = [this](juce::String& message) { return saveSession(message); };
    sessionManager = std::move(client);
}

bool LydStandAloneApplication::saveSession(juce::String& message)
{
    writeSettings();
    // save() writes even when nothing has changed, so its result tells the manager whether the
    // file can really be written.
    if (!settings()->save())
    {
        message = "Cannot write " + settings()->getFile().getFullPathName();
        return false;
    }
    message = "Saved";
    return true;
}

void LydStandAloneApplication::SessionWatcher::timerCallback()
{
    if (app.sessionManager != nullptr)
        app.sessionManager->setDirty(app.sessionIsDirty());
}

void LydStandAloneApplication::writeSettings()
{
    // Without a processor the filter and quality already in the settings are left as they are.
    if (auto* p = GetAudioProcessorWithMidiInFilter())
    {
        LydSettings::writeMidiInFilter(*settings(), doorOf(*p).midiInFilter());
        LydSettings::writeOutputQuality(*settings(), doorOf(*p).quality());
    }
    // Needs a live deviceManager, so this function must run before releaseInOrder(). The state may
    // be null, which is then stored as empty text.
    const auto deviceState = deviceManager->createStateXml();
    LydSettings::writeAudioDeviceState(*settings(), deviceState.get());
}

// The plain MainComponent offers no receiver, so the player gets the MIDI; the variant with a
// keyboard returns itself and passes the messages on.
juce::MidiInputCallback* LydStandAloneApplication::midiReceiver() const
{
    if (mainWindow != nullptr)
        if (auto* content = dynamic_cast<MainComponent*>(mainWindow->getContentComponent()))
            if (auto* callback = content->GetMidiInputCallbackIfAny())
                return callback;
    return player.get();
}

void LydStandAloneApplication::shutdown()
{
    if (appProperties == nullptr)
        return; // never started
    // In a session, the settings are written when the manager says save, and only then.
    if (sessionManager == nullptr)
    {
        writeSettings();
        // Writes a pending change at once instead of waiting for the 3000 ms delay, which would
        // not elapse before the settings are deleted.
        settings()->saveIfNeeded();
    }
    releaseInOrder();
}

void LydStandAloneApplication::releaseInOrder()
{
    // The session goes first, since its timer and its save callback reach into objects released
    // further down.
    sessionWatcher.stopTimer();
    sessionManager.reset();
    terminationWatcher.stop();
    if (deviceManager != nullptr)
    {
        // No MIDI may reach the main content once it starts to go.
        deviceManager->removeChangeListener(&deviceWatcher);
        deviceWatcher.stopTimer();
        deviceManager->removeMidiInputDeviceCallback({}, registeredMidiReceiver);
        // Done while the window and processor still exist: the port's notes are shown in the main
        // content, and the processor must let go of the port.
        closeJackMidi();
    }
    registeredMidiReceiver = nullptr;
    // Goes before the player, because a content with a keyboard holds a reference to the player's
    // MIDI collector.
    mainWindow.reset();
    deviceManager.reset(); // closes the device: no audio callback runs after this
    player.reset();
    appProperties.reset();
}

void LydStandAloneApplication::TerminationWatcher::start()
{
    // Clears a request left from before, so that a restarted watcher does not quit at its first
    // tick.
    terminationRequested = 0;
    struct sigaction action
    {
    };
    action.sa_handler = requestTermination;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    // The timer carries the request from the handler to the message thread, where quitting is
    // allowed, about a tenth of a second later at most when that thread is free.
    startTimer(100);
}

void LydStandAloneApplication::TerminationWatcher::stop()
{
    // A running timer shows that start() installed the handler; otherwise the process's SIGTERM
    // handling is left untouched.
    if (!isTimerRunning())
        return;
    stopTimer();
    std::signal(SIGTERM, SIG_DFL);
}

void LydStandAloneApplication::TerminationWatcher::timerCallback()
{
    if (terminationRequested == 0)
        return;
    // Cleared before acting, so one signal leads to one termination even if further ticks arrive
    // while the application quits.
    terminationRequested = 0;
    app.systemRequestedTermination();
}

void LydStandAloneApplication::systemRequestedQuit()
{
    if (!quitNeedsAnAnswerFirst())
        quitApplication();
}

void LydStandAloneApplication::systemRequestedTermination()
{
    keepUnsavedWork();
    quitApplication();
}

juce::ApplicationCommandTarget* LydStandAloneApplication::getNextCommandTarget()
{
    return mainWindow.get();
}

// Builds the title from up to three parts. With a detail of "X" and no open device it reads "Zimla
// - X - silent: no audio device (...)"; with a playing device it stops at "Zimla - X".
juce::String LydStandAloneApplication::windowTitle()
{
    auto title = getApplicationName();
    if (const auto detail = titleDetail(); detail.isNotEmpty())
        title << " - " << detail;
    auto* device = deviceManager != nullptr ? deviceManager->getCurrentAudioDevice() : nullptr;
    if (device == nullptr)
        title << " - silent: no audio device (choose one in Audio & MIDI Settings)";
    else if (player != nullptr && !player->isDevicePlaying())
        title << " - silent: audio device lost (" << device->getName()
              << "; choose one in Audio & MIDI Settings)";
    return title;
}

// Runs twice a second from DeviceWatcher, so the name is set only when the text differs.
void LydStandAloneApplication::showSoundStateInTitle()
{
    if (mainWindow != nullptr)
        if (const auto title = windowTitle(); mainWindow->getName() != title)
            mainWindow->setName(title);
}

void LydStandAloneApplication::audioDeviceChanged()
{
    showSoundStateInTitle();

    auto* device = deviceManager->getCurrentAudioDevice();
    const bool playingThroughJack = device != nullptr && device->getTypeName() == "JACK";
    // Acts only on a change between JACK and another type: moving from one JACK device to another
    // leaves the port open, and repeated notifications do nothing.
    if (playingThroughJack && !jackMidiInput.isOpen() && registeredMidiReceiver != nullptr)
        openJackMidi();
    else if (!playingThroughJack && jackMidiInput.isOpen())
        closeJackMidi();
}

void LydStandAloneApplication::openJackMidi()
{
    auto* processor = GetAudioProcessorWithMidiInFilter();
    if (processor == nullptr)
        return;
    // Without a keyboard to route them, channel messages go to channel 1, as device MIDI does.
    if (!jackMidiInput.open(getApplicationName(), registeredMidiReceiver == player.get()))
        return;
    // The processor gets the port only once it is open; closeJackMidi() takes it back before
    // closing.
    doorOf(*processor).setTimedMidiSource(&jackMidiInput);
    // A negative value means there is no descriptor to watch. JUCE calls back on the message
    // thread, as showJackNotes() needs to touch components.
    if (jackMidiInput.noteToShowSignal() >= 0)
        juce::LinuxEventLoop::registerFdCallback(jackMidiInput.noteToShowSignal(),
                                                 [this](int) { showJackNotes(); });
}

void LydStandAloneApplication::closeJackMidi()
{
    // Lets releaseInOrder() call this whether or not a JACK device was ever used.
    if (!jackMidiInput.isOpen())
        return;
    // The callback is removed while the descriptor is still valid, before close().
    if (jackMidiInput.noteToShowSignal() >= 0)
        juce::LinuxEventLoop::unregisterFdCallback(jackMidiInput.noteToShowSignal());
    if (auto* processor = GetAudioProcessorWithMidiInFilter())
        doorOf(*processor).setTimedMidiSource(nullptr);
    jackMidiInput.close();
}

void LydStandAloneApplication::showJackNotes()
{
    auto* content =
        mainWindow != nullptr ? dynamic_cast<MainComponent*>(mainWindow->getContentComponent()) : nullptr;
    // Takes notes until none is left, even without content to show them, so that old ones do not
    // pile up in the port.
    for (juce::MidiMessage note; jackMidiInput.takeNoteToShow(note);)
        if (content != nullptr)
            content->showNotePlayedElsewhere(note);
}
