// Helpers of the application's tests: a home folder of their own (settings file and user
// presets inside), the application with its quit request counted instead of ending the event
// loop, and presets written into the user store.
#pragma once

#include "plugin/EngineAccess.h"
#include "shell/ZimlaStandAloneApplication.h"
#include "UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>

namespace juce
{
// JUCE's own step of its event loop on Linux: one message, or false when none waits.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace shell_test
{
// HOME (and the XDG folders, which would override it) point to a fresh folder while it lives.
class TemporaryHome
{
public:
    TemporaryHome() : folder(uniqueTempFolder("zimla-home"))
    {
        folder.createDirectory();
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            if (const char* value = std::getenv(name))
                saved.set(name, value);
            else
                saved.set(name, {});
        setenv("HOME", folder.getFullPathName().toRawUTF8(), 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
    }
    ~TemporaryHome()
    {
        for (const auto& key : saved.getAllKeys())
            if (const auto value = saved[key]; value.isNotEmpty())
                setenv(key.toRawUTF8(), value.toRawUTF8(), 1);
            else
                unsetenv(key.toRawUTF8());
        folder.deleteRecursively();
    }
    /** Where the application keeps its settings, as JUCE derives it on Linux. */
    juce::File settingsFile() const { return folder.getChildFile(".Zimla/Zimla.settings"); }

    juce::File folder;

private:
    juce::StringPairArray saved;
};

// The application as JUCE would run it, except that a quit is only counted instead of ending
// the event loop: the tests call shutdown() themselves.
class TestApplication : public ZimlaStandAloneApplication
{
public:
    void quitApplication() override { ++quitRequests; }
    int quitRequests = 0;

    SoundController sound() { return doorOf(*processor); }
    MainWindow& window() { return *mainWindow; }
};

// Runs the event loop, as the running application does between the user's actions, until
// `done` holds (true) or `patienceMs` passed (false).
inline bool runMessagesUntil(const std::function<bool()>& done, int patienceMs = 5000)
{
    const auto giveUp = juce::Time::getMillisecondCounter() + (juce::uint32)patienceMs;
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > giveUp)
            return false;
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(2);
    }
    return true;
}

// Runs the event loop for a moment: what is waiting now (focus callbacks, asynchronous
// updates) and what that sends in turn. The application's timers keep it from ever going quiet.
inline void runWaitingMessages()
{
    const auto until = juce::Time::getMillisecondCounter() + 150;
    while (juce::Time::getMillisecondCounter() < until)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(2);
}

inline int factoryIndex(const juce::String& name)
{
    for (int i = 0;; ++i)
    {
        juce::String n;
        int category = 0;
        if (!SoundController::presetNameAndCategory({true, i}, n, category))
            return -1;
        if (n == name)
            return i;
    }
}

// Writes user preset `index`: the sound of factory preset `factoryName` under another identity.
inline void writeUserPreset(int index, const juce::String& name, int category,
                            const juce::String& factoryName = "Sin Wave")
{
    auto engine = SoundController::createEngine();
    SoundController sound(*engine);
    sound.loadPreset({true, factoryIndex(factoryName)});
    sound.setIdentity(name, category, false);
    ASSERT_TRUE(SoundController::writeUserPreset(sound.snapshot(true, true), index)) << name;
}

// The settings file as written at quit, key by key.
inline std::unique_ptr<juce::PropertiesFile> readSettings(const TemporaryHome& home)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return std::make_unique<juce::PropertiesFile>(home.settingsFile(), options);
}
} // namespace shell_test
