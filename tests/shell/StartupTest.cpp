// Start-up and shutdown of the application: the settings file and its keys, the start sound,
// the MIDI-in filter carried over a quit, and where device MIDI goes.
#include "ShellTestSupport.h"

#include "shell/LydSettings.h"
#include "shell/MainComponentWithKeyboard.h"

using namespace shell_test;

namespace
{
// The file is loaded first and then saved with the given keys set, so keys not named here keep
// their values. A failed assertion returns from this helper only; the calling test goes on.
void writeSettings(const TemporaryHome& home, const juce::StringPairArray& values)
{
    auto settings = readSettings(home);
    for (const auto& key : values.getAllKeys())
        settings->setValue(key, values[key]);
    ASSERT_TRUE(settings->save());
}
} // namespace

TEST(Startup, FirstRunPlaysTheStartSoundWithTheFilterOff)
{
    // The home folder has to exist before the application starts, because the settings path is
    // derived from HOME. Declared first, it is also removed last, after the application is gone.
    TemporaryHome home;
    TestApplication app;
    app.initialise({});

    const auto identity = app.sound().identity();
    EXPECT_EQ(identity.name, "Space Invaders Lead");
    EXPECT_TRUE(identity.factory);
    const auto filter = app.sound().midiInFilter();
    EXPECT_FALSE(filter.filterChannel);
    EXPECT_EQ(filter.channel, 1);
    EXPECT_FALSE(filter.filterRange);
    EXPECT_EQ(filter.lowestNote, 0);
    EXPECT_EQ(filter.highestNote, 127);

    // The device, when this machine has one, opens two outputs and no inputs; without one the
    // application runs silent and its title says so.
    if (auto* device = app.deviceManager->getCurrentAudioDevice())
    {
        // Which branch runs depends on the machine, so the test holds with and without sound
        // hardware.
        EXPECT_EQ(device->getActiveOutputChannels().countNumberOfSetBits(), 2);
        EXPECT_EQ(device->getActiveInputChannels().countNumberOfSetBits(), 0);
        EXPECT_EQ(app.window().getName(), "Zimla");
    }
    else
        EXPECT_TRUE(app.window().getName().startsWith("Zimla - silent")) << app.window().getName();

    for (const auto& device : juce::MidiInput::getAvailableDevices())
        EXPECT_TRUE(app.deviceManager->isMidiInputDeviceEnabled(device.identifier)) << device.name;

    app.shutdown();
    EXPECT_TRUE(home.settingsFile().existsAsFile());
    // The start sound is written during shutdown, so the file is read only after it.
    EXPECT_EQ(readSettings(home)->getValue("program"), "Space Invaders Lead");
}

TEST(Startup, SettingsRoundTripThroughAQuit)
{
    TemporaryHome home;
    // Each field differs from the first run's value (filters off, channel 1, range 0..127), so a
    // field lost on the way would show up as its default.
    const MidiInFilterSettings edited{true, 3, true, 36, 60};
    {
        TestApplication app;
        app.initialise({});
        app.sound().loadPreset({true, factoryIndex("Sin Wave")});
        app.sound().setMidiInFilter(edited);
        EXPECT_EQ(app.sound().quality(), OutputQuality::clean); // the first run's
        app.sound().setQuality(OutputQuality::classic);
        juce::String error;
        // The scale has two steps, 600 cents and the octave; the map places note 60 at 300 Hz. The
        // scale's first line, "Two", comes back below as the tuning's name, with a remark that a
        // keyboard map is in use.
        EXPECT_TRUE(app.sound().setTuning("Two\n2\n600.0\n2/1\n", "0\n0\n127\n60\n60\n300.0\n0\n", error))
            << error;
        app.sound().setMpe(true, 12);
        // Shutdown writes the settings, and the end of the scope destroys this application before
        // its file is read and a second one starts in the same home.
        app.shutdown();
    }

    // The keys exactly as earlier versions spelt them.
    const auto file = readSettings(home);
    // The values are compared as stored text: a switch that is on is "1", the quality is a word,
    // and both tuning files are kept whole, line breaks included.
    const juce::StringPairArray expected = []
    {
        juce::StringPairArray values;
        values.set("program", "Sin Wave");
        values.set("filter_midi_chanel", "1");
        values.set("midi_chanel", "3");
        values.set("filter_midi_range", "1");
        values.set("lowest_note", "36");
        values.set("highest_note", "60");
        values.set("outputQuality", "classic");
        values.set("tuningScale", "Two\n2\n600.0\n2/1\n");
        values.set("tuningKeyboardMap", "0\n0\n127\n60\n60\n300.0\n0\n");
        values.set("mpe", "1");
        values.set("mpeBendRange", "12");
        return values;
    }();
    for (const auto& key : expected.getAllKeys())
        EXPECT_EQ(file->getValue(key), expected[key]) << key;
    EXPECT_TRUE(file->containsKey("audioDeviceState"));
    // The eleven keys above and the device state make twelve. A key added to the settings has to
    // be added here too, or this count fails.
    EXPECT_EQ(file->getAllProperties().size(), 12);

    TestApplication again;
    again.initialise({});
    EXPECT_EQ(again.sound().identity().name, "Sin Wave");
    const auto filter = again.sound().midiInFilter();
    EXPECT_EQ(filter.filterChannel, edited.filterChannel);
    EXPECT_EQ(filter.channel, edited.channel);
    EXPECT_EQ(filter.filterRange, edited.filterRange);
    EXPECT_EQ(filter.lowestNote, edited.lowestNote);
    EXPECT_EQ(filter.highestNote, edited.highestNote);
    EXPECT_EQ(again.sound().quality(), OutputQuality::classic);
    EXPECT_EQ(again.sound().tuningName(), "Two (keyboard map)");
    EXPECT_TRUE(again.sound().mpe());
    EXPECT_EQ(again.sound().mpeBendRange(), 12);
    again.shutdown();
}

TEST(Startup, AStartSoundThatExistsNowhereLoadsNothingAndTheNextStartLooksForTheFirstOne)
{
    TemporaryHome home;
    juce::StringPairArray values;
    values.set("program", "Renamed Long Ago");
    // The name has to be in the file before initialise() runs, which looks for the start sound.
    writeSettings(home, values);
    {
        TestApplication app;
        app.initialise({});
        EXPECT_EQ(app.sound().identity().name, ""); // the constructed defaults play
        app.shutdown();
    }
    // With no preset loaded, the sound's empty name is what the quit stores, replacing the name
    // that was not found.
    EXPECT_EQ(readSettings(home)->getValue("program"), "");

    TestApplication again;
    // An empty stored name counts like a missing one and brings the first run's sound, while a
    // name that is not found loads nothing.
    again.initialise({});
    EXPECT_EQ(again.sound().identity().name, "Space Invaders Lead");
    again.shutdown();
}

TEST(Startup, TheStartSoundIsSearchedInTheFactoryPresetsFirstThenTheUserPresets)
{
    TemporaryHome home;
    writeUserPreset(0, "Sin Wave", 1); // shadowed by the factory preset of that name
    writeUserPreset(1, "My Pad", 2);
    // The deleted preset still occupies slot 2, so it is no gap: it is only passed over by the
    // search.
    writeUserPreset(2, "Thrown Away", deletedPresetCategory);
    writeUserPreset(4, "Beyond A Gap", 3); // user 3 is missing: the search stops there

    // Names must match exactly, so "my pad" finds nothing. "Sin Wave" exists in both stores and
    // must give the factory address, whereas "My Pad" is found only in user slot 1. An empty name
    // is never a match.
    const struct
    {
        const char* wanted;
        std::optional<PresetAddress> found;
    } cases[] = {
        {"Space Invaders Lead", PresetAddress{true, factoryIndex("Space Invaders Lead")}},
        {"Sin Wave", PresetAddress{true, factoryIndex("Sin Wave")}},
        {"My Pad", PresetAddress{false, 1}},
        {"my pad", std::nullopt},
        {"Thrown Away", std::nullopt},
        {"Beyond A Gap", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
    {
        const auto found = ZimlaStandAloneApplication::findStartPreset(c.wanted);
        // Stops the test when only one side has a value, since the lines below read both.
        ASSERT_EQ(found.has_value(), c.found.has_value()) << c.wanted;
        if (found)
        {
            EXPECT_EQ(found->factory, c.found->factory) << c.wanted;
            EXPECT_EQ(found->index, c.found->index) << c.wanted;
        }
    }

    // And the application loads the one it finds.
    juce::StringPairArray values;
    values.set("program", "My Pad");
    writeSettings(home, values);
    TestApplication app;
    app.initialise({});
    EXPECT_EQ(app.sound().identity().name, "My Pad");
    EXPECT_FALSE(app.sound().identity().factory);
    app.shutdown();
}

TEST(Startup, StoredSettingsOfAnyShapeStartTheApplication)
{
    // Edited by hand or damaged: the filter takes what it is given, the device falls back.
    TemporaryHome home;
    // The filter keys that are not set here, the two switches, read as their defaults.
    juce::StringPairArray values;
    values.set("audioDeviceState", "<not xml");
    values.set("midi_chanel", "42");
    values.set("lowest_note", "100");
    values.set("highest_note", "10");
    writeSettings(home, values);

    TestApplication app;
    app.initialise({});
    const auto filter = app.sound().midiInFilter();
    // Nothing is clamped or swapped: channel 42 stays 42, and a lowest note of 100 stays above a
    // highest note of 10.
    EXPECT_EQ(filter.channel, 42);
    EXPECT_EQ(filter.lowestNote, 100);
    EXPECT_EQ(filter.highestNote, 10);
    app.shutdown();
}

TEST(Startup, DeviceMidiGoesThroughTheOnScreenKeyboard)
{
    TemporaryHome home;
    TestApplication app;
    app.initialise({});
    auto* content = dynamic_cast<MainComponentWithKeyboard*>(app.window().getContentComponent());
    ASSERT_NE(content, nullptr);
    auto* receiver = content->GetMidiInputCallbackIfAny();
    ASSERT_NE(receiver, nullptr);
    // Device messages must not go straight to the player, or the keys would not show them. The
    // cast compares both objects through the same base class.
    EXPECT_NE(receiver, static_cast<juce::MidiInputCallback*>(app.player.get()));
    // The float overload takes a velocity of 0 to 1, unlike the one for 0..127.
    receiver->handleIncomingMidiMessage(nullptr, juce::MidiMessage::noteOn(1, 69, 0.8f));
    EXPECT_TRUE(content->keyboardState.isNoteOn(1, 69));
    app.shutdown();
}

TEST(Startup, QuittingFromTheWindowAsksTheApplicationAsExitDoes)
{
    TemporaryHome home;
    TestApplication app;
    app.initialise({});
    // The window's close button and its Exit entry must both end in quitApplication(), which the
    // test class only counts. That is why the application is still there for the second request
    // and has to be shut down by hand.
    app.window().closeButtonPressed();
    EXPECT_EQ(app.quitRequests, 1);
    app.window().menuItemSelected(LydStandAloneApplication::MainWindow::menuExit, 0);
    EXPECT_EQ(app.quitRequests, 2);
    app.shutdown();
}

TEST(Settings, OptionsAndKeys)
{
    // Key names are case-sensitive, and changes are saved after a delay of three seconds.
    const auto options = LydSettings::options("Zimla");
    EXPECT_EQ(options.getDefaultFile().getFileName(), "Zimla.settings");
    EXPECT_EQ(options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_FALSE(options.ignoreCaseOfKeyNames);
    EXPECT_EQ(options.millisecondsBeforeSaving, 3000);

    // A missing key reads as the first run's value; a written one reads back.
    juce::PropertySet empty;
    // The functions work on a plain property set, so the rest of the test needs no file and no
    // home folder.
    const auto defaults = LydSettings::readMidiInFilter(empty);
    EXPECT_EQ(defaults.channel, 1);
    EXPECT_EQ(defaults.highestNote, 127);
    EXPECT_EQ(LydSettings::readAudioDeviceState(empty), nullptr);
    EXPECT_EQ(LydSettings::readOutputQuality(empty), OutputQuality::clean);
    // Only the exact word "classic" selects the classic quality. An empty value or another
    // spelling, such as "Classic", reads as clean.
    const struct
    {
        const char* stored;
        OutputQuality read;
    } qualities[] = {{"classic", OutputQuality::classic},
                     {"clean", OutputQuality::clean},
                     {"", OutputQuality::clean},
                     {"Classic", OutputQuality::clean}};
    for (const auto& q : qualities)
    {
        juce::PropertySet s;
        s.setValue("outputQuality", q.stored);
        EXPECT_EQ(LydSettings::readOutputQuality(s), q.read) << q.stored;
        // Writing replaces the stored text, so an unknown spelling becomes the proper word for the
        // quality it was read as.
        LydSettings::writeOutputQuality(s, q.read);
        EXPECT_EQ(LydSettings::readOutputQuality(s), q.read) << q.stored;
    }

    juce::PropertySet written;
    LydSettings::writeMidiInFilter(written, {true, 16, false, 12, 96});
    // A property set lists its keys in the order they were first set, so this fixes the order of
    // writing as well as the spelling: the highest note comes before the lowest.
    EXPECT_EQ(written.getAllProperties().getAllKeys().joinIntoString(","),
              "filter_midi_chanel,midi_chanel,filter_midi_range,highest_note,lowest_note");
    const auto back = LydSettings::readMidiInFilter(written);
    EXPECT_TRUE(back.filterChannel);
    EXPECT_EQ(back.channel, 16);
    EXPECT_EQ(back.lowestNote, 12);
    EXPECT_EQ(back.highestNote, 96);

    juce::XmlElement state("DEVICESETUP");
    state.setAttribute("deviceType", "JACK");
    // The state is stored as XML text under one key and parsed again on reading.
    LydSettings::writeAudioDeviceState(written, &state);
    EXPECT_EQ(LydSettings::readAudioDeviceState(written)->getStringAttribute("deviceType"), "JACK");
    // A null state empties the value but leaves the key in place; the empty text then reads back
    // as null, the same as a missing key.
    LydSettings::writeAudioDeviceState(written, nullptr);
    EXPECT_EQ(written.getValue("audioDeviceState"), "");
    EXPECT_EQ(LydSettings::readAudioDeviceState(written), nullptr);
}
