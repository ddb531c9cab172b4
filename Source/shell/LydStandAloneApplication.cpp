// Start-up and shutdown of the application, in the order each step relies on.
#include "shell/LydStandAloneApplication.h"

#include "engine/SoundController.h"
#include "shell/LydMainWindow.h"
#include "shell/LydSettings.h"
#include "shell/MainComponent.h"

LydStandAloneApplication::LydStandAloneApplication() = default;

LydStandAloneApplication::~LydStandAloneApplication()
{
    releaseInOrder();
}

void LydStandAloneApplication::initialise(const juce::String&)
{
    appProperties = std::make_unique<juce::ApplicationProperties>();
    appProperties->setStorageParameters(LydSettings::options(getApplicationName()));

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

    createLydProcessor();
    if (auto* p = GetAudioProcessorWithMidiInFilter())
        SoundController(*p).setMidiInFilter(LydSettings::readMidiInFilter(*settings()));
    createMainWindow();

    registeredMidiReceiver = midiReceiver();
    deviceManager->addMidiInputDeviceCallback({}, registeredMidiReceiver);

    if (mainWindow != nullptr)
        mainWindow->setApplicationCommandManagerToWatch(this);
    registerAllCommandsForTarget(mainWindow.get());
    getKeyMappings()->resetToDefaultMappings();

    deviceManager->addChangeListener(&deviceWatcher);
    audioDeviceChanged();
}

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
    if (auto* p = GetAudioProcessorWithMidiInFilter())
        LydSettings::writeMidiInFilter(*settings(), SoundController(*p).midiInFilter());
    const auto deviceState = deviceManager->createStateXml();
    LydSettings::writeAudioDeviceState(*settings(), deviceState.get());
    settings()->saveIfNeeded();
    releaseInOrder();
}

void LydStandAloneApplication::releaseInOrder()
{
    if (deviceManager != nullptr)
    {
        // No MIDI may reach the main content once it starts to go.
        deviceManager->removeChangeListener(&deviceWatcher);
        deviceManager->removeMidiInputDeviceCallback({}, registeredMidiReceiver);
        jackMidiInput.close();
    }
    registeredMidiReceiver = nullptr;
    mainWindow.reset();
    deviceManager.reset(); // closes the device: no audio callback runs after this
    player.reset();
    appProperties.reset();
}

void LydStandAloneApplication::systemRequestedQuit()
{
    quit();
}

juce::ApplicationCommandTarget* LydStandAloneApplication::getNextCommandTarget()
{
    return mainWindow.get();
}

juce::String LydStandAloneApplication::windowTitle()
{
    auto title = getApplicationName();
    if (deviceManager == nullptr || deviceManager->getCurrentAudioDevice() == nullptr)
        title << " - silent: no audio device (choose one in Audio & MIDI Settings)";
    return title;
}

void LydStandAloneApplication::audioDeviceChanged()
{
    if (mainWindow != nullptr)
        mainWindow->setName(windowTitle());

    auto* device = deviceManager->getCurrentAudioDevice();
    const bool playingThroughJack = device != nullptr && device->getTypeName() == "JACK";
    if (playingThroughJack && !jackMidiInput.isOpen() && registeredMidiReceiver != nullptr)
        jackMidiInput.open(getApplicationName(), *registeredMidiReceiver);
    else if (!playingThroughJack && jackMidiInput.isOpen())
        jackMidiInput.close();
}
