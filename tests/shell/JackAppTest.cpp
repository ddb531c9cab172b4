// The application as a user runs it, against a JACK server with the dummy backend: a sequencer
// plays A3 into its JACK MIDI port, its output is recorded, and the recording has the note's
// pitch. Skipped only when jackd cannot start on this machine.
//
// The commands it runs, with NAME the server name of this test process:
//   jackd -n NAME --no-realtime -d dummy -r 44100 -p 512
//   Zimla                          (HOME in a fresh folder; its settings ask for JACK and "Sin Wave")
//   jack_midiseq seq 44100 0 69 22050
//   jack_connect seq:out Zimla-MIDI:in
//   jack_rec -f take.wav -d 2 Zimla:out_1
#include "JackTestSupport.h"
#include "ShellTestSupport.h"

using namespace shell_test;
using namespace jack_test;

#ifdef ZIMLA_APP_PATH
TEST(JackApp, PlaysANoteFromJackMidiAtItsPitch)
{
    TemporaryHome home;
    const juce::File work = home.folder.getChildFile("jack-test");
    work.createDirectory();

    // The first start plays "Sin Wave", through JACK.
    {
        auto settings = readSettings(home);
        settings->setValue("program", "Sin Wave");
        settings->setValue("audioDeviceState",
                           "<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" "
                           "audioInputDeviceName=\"\"/>");
        ASSERT_TRUE(settings->save());
    }

    JackServer jackd(work);
    if (!jackd.up)
        GTEST_SKIP() << "jackd cannot start here, so the application is not tried against JACK: "
                     << jackd.why;

    // Under the sanitizers: the X libraries that JUCE unloads at exit leave their caches
    // unreachable, which would be reported as the application's leaks (our own code's leaks are
    // looked for by the tests that run the same classes in their own process); and JUCE's JACK
    // device writes its active channels while its first callbacks read them, which is JUCE's
    // own race, not the application's.
    const juce::File suppressions = work.getChildFile("thread-sanitizer.supp");
    suppressions.replaceWithText("race:juce_linux_JackAudio.cpp\n");
    const EnvironmentAddition noLeakCheck("ASAN_OPTIONS", "detect_leaks=0");
    const EnvironmentAddition jucesJackRace("TSAN_OPTIONS", "suppressions=" + suppressions.getFullPathName());
    BackgroundProgram app({ZIMLA_APP_PATH}, work.getChildFile("app.log"));
    ASSERT_TRUE(waitForPorts({"Zimla:out_1", "Zimla:out_2", "Zimla-MIDI:in"}, 30000))
        << "the application's JACK ports did not appear:\n"
        << app.output() << "\n"
        << run({"jack_lsp"}).second;

    // A3 for half a second in every second; the recording then holds at least one whole note.
    BackgroundProgram sequencer({"jack_midiseq", "seq", "44100", "0", "69", "22050"},
                                work.getChildFile("seq.log"));
    ASSERT_TRUE(waitForPorts({"seq:out"}, 10000)) << sequencer.output();
    const auto connected = run({"jack_connect", "seq:out", "Zimla-MIDI:in"});
    ASSERT_EQ(connected.first, 0) << connected.second;

    const juce::File takeFile = work.getChildFile("take.wav");
    const auto recorded =
        run({"jack_rec", "-f", takeFile.getFullPathName(), "-d", "2", "Zimla:out_1"}, 20000);
    ASSERT_EQ(recorded.first, 0) << recorded.second;
    sequencer.stop();
    // Asked to end as at logout, the application quits as "Exit" does and keeps its settings.
    EXPECT_TRUE(app.stop()) << app.output();
    jackd.server.stop();
    const auto settings = readSettings(home);
    EXPECT_EQ(settings->getValue("program"), "Sin Wave");
    EXPECT_TRUE(settings->getValue("audioDeviceState").contains("deviceType=\"JACK\""))
        << settings->getValue("audioDeviceState");

    const Take take(takeFile);
    ASSERT_GT(take.rate, 0.0);
    float peak = 0.0f;
    const double pitch = pitchOf(take.samples, take.rate, peak);
    std::cout << "recorded " << take.samples.getNumSamples() / take.rate << " s at " << take.rate
              << " Hz: peak " << peak << ", pitch " << pitch << " Hz (A3 is 440 Hz)" << std::endl;
    EXPECT_GT(peak, 0.01f) << app.output();
    EXPECT_NEAR(pitch, 440.0, 440.0 * 0.005); // a twelfth of a semitone
}

// The application in this process on a JACK device whose server is then killed: the title says
// the sound stopped.
TEST(JackApp, TheTitleSaysTheSoundStoppedWhileTheServerIsGone)
{
    TemporaryHome home;
    const juce::File work = home.folder.getChildFile("jack-test");
    work.createDirectory();
    {
        auto settings = readSettings(home);
        settings->setValue("audioDeviceState",
                           "<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" "
                           "audioInputDeviceName=\"\"/>");
        ASSERT_TRUE(settings->save());
    }
    auto jackd = std::make_unique<JackServer>(work);
    if (!jackd->up)
        GTEST_SKIP() << "jackd cannot start here: " << jackd->why;

    TestApplication app;
    app.initialise({});
    auto* device = app.deviceManager->getCurrentAudioDevice();
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->getTypeName(), "JACK");
    EXPECT_TRUE(runMessagesUntil([&] { return app.window().getName() == "Zimla"; }))
        << app.window().getName();

    jackd->server.stop();
    EXPECT_TRUE(
        runMessagesUntil([&] { return app.window().getName().contains("silent: audio device lost"); }, 10000))
        << app.window().getName();

    // Reopening a JACK device in this process after its server died leaves libjack in a state
    // that crashes at the next close, so the return of the sound is left to the player's own
    // signal (a device that starts the player again clears the note).
    app.shutdown();
}
#endif
