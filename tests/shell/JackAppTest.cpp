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
#include "TimedJackClient.h"

#include "shell/MainComponentWithKeyboard.h"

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
    EXPECT_TRUE(app.stop()) << app.ending() << "\n" << app.output();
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

// A sequencer on JACK (48 kHz, 256-frame periods) plays a short A3 every 9600 frames, each at
// an exact frame, into the application's MIDI port, and records its output in the same cycles:
// every note sounds the same number of frames after the frame it was sent at, so the notes keep
// their spacing to the sample. A port read on the clock of the machine instead places each note
// where the block that plays it happens to begin, hundreds of frames apart from note to note.
TEST(JackApp, NotesFromJackSoundAtTheirFramesWithOneLatency)
{
    TemporaryHome home;
    const juce::File work = home.folder.getChildFile("jack-test");
    work.createDirectory();
    {
        auto settings = readSettings(home);
        settings->setValue("program", "Sin Wave");
        settings->setValue("audioDeviceState",
                           "<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" "
                           "audioInputDeviceName=\"\"/>");
        ASSERT_TRUE(settings->save());
    }
    JackServer jackd(work, 48000, 256, true);
    if (!jackd.up)
        GTEST_SKIP() << "jackd cannot start here: " << jackd.why;

    const juce::File suppressions = work.getChildFile("thread-sanitizer.supp");
    suppressions.replaceWithText("race:juce_linux_JackAudio.cpp\n");
    const EnvironmentAddition noLeakCheck("ASAN_OPTIONS", "detect_leaks=0");
    const EnvironmentAddition jucesJackRace("TSAN_OPTIONS", "suppressions=" + suppressions.getFullPathName());
    BackgroundProgram app({ZIMLA_APP_PATH}, work.getChildFile("app.log"));
    ASSERT_TRUE(waitForPorts({"Zimla:out_1", "Zimla-MIDI:in"}, 30000)) << app.output();

    TimedJackClient sequencer("timing");
    ASSERT_TRUE(sequencer.isOpen()) << sequencer.why;
    ASSERT_TRUE(sequencer.connect("timing:out", "Zimla-MIDI:in"));
    ASSERT_TRUE(sequencer.connect("Zimla:out_1", "timing:in"));
    ASSERT_EQ(sequencer.sampleRate(), 48000u);
    ASSERT_EQ(sequencer.period(), 256u);

    // Twelve notes of 50 ms; the first begins 100 frames into a cycle, and with 37.5 periods
    // between notes every other one begins in the middle of its cycle.
    constexpr int notes = 12;
    constexpr std::uint32_t spacing = 9600;
    sequencer.play(notes, 69, spacing, 2400, 100);
    for (int waited = 0; !sequencer.finished() && waited < 30000; waited += 50)
        juce::Thread::sleep(50);
    ASSERT_TRUE(sequencer.finished()) << "the recording did not complete\n" << app.output();
    EXPECT_TRUE(app.stop()) << app.ending() << "\n" << app.output();

    // A note's onset: where its level, measured over one period of A3 (109 samples), first
    // reaches a quarter of the loudest; the recording must be quiet just before each note.
    // Lower down the attack the level wavers with the phases inside the sound. Each note
    // starts its oscillator where the one before left it (its silent release frees the voice
    // for the next note), so the onset moves by up to a fifth of a period from note to note:
    // a spread of 24 frames (half a millisecond) allows for that, and a port read on the
    // machine's clock is still caught, hundreds of frames out.
    const auto& take = sequencer.recording();
    float peak = 0.0f;
    for (const float x : take)
        peak = std::max(peak, std::abs(x));
    ASSERT_GT(peak, 0.01f) << "nothing sounded\n" << app.output();
    constexpr std::int64_t window = 109;
    const double onsetPower = window * 0.5 * (0.25 * peak) * (0.25 * peak);
    std::vector<std::int64_t> latencies, starts; // from each note's frame
    for (const auto frame : sequencer.noteFrames())
    {
        const auto at = (std::int64_t)(frame - sequencer.recordStart());
        float before = 0.0f;
        double power = 0.0;
        for (auto i = at - window; i < at; ++i)
        {
            before = std::max(before, std::abs(take[(size_t)i]));
            power += take[(size_t)i] * take[(size_t)i];
        }
        EXPECT_LT(before, 0.05f * peak) << "the note before still sounded at frame " << frame;
        auto i = at;
        for (; i < at + (std::int64_t)spacing && power < onsetPower; ++i)
            power +=
                take[(size_t)i] * take[(size_t)i] - take[(size_t)(i - window)] * take[(size_t)(i - window)];
        ASSERT_LT(i, at + (std::int64_t)spacing) << "the note of frame " << frame << " did not sound";
        latencies.push_back(i - at);
        auto start = at;
        while (start < i && std::abs(take[(size_t)start]) < 0.01f * peak)
            ++start;
        starts.push_back(start - at);
    }

    const auto [shortest, longest] = std::minmax_element(latencies.begin(), latencies.end());
    std::cout << "frames from each note's frame to the first sound:";
    for (const auto l : starts)
        std::cout << " " << l;
    std::cout << "\nand to its onset (a quarter of the level):";
    for (const auto l : latencies)
        std::cout << " " << l;
    std::cout << "\n  " << *shortest / 48.0 << " to " << *longest / 48.0 << " ms, spread "
              << (*longest - *shortest) << " frames (" << (*longest - *shortest) / 48.0 << " ms)"
              << std::endl;
    for (size_t k = 1; k < latencies.size(); ++k)
    {
        const auto onsetSpacing = (std::int64_t)spacing + latencies[k] - latencies[k - 1];
        EXPECT_NEAR((double)onsetSpacing, (double)spacing, 24.0) << "between notes " << k - 1 << " and " << k;
    }
    EXPECT_LE(*longest - *shortest, 24);
}

// The application in this process on JACK: a note held on the JACK port lights its key on the
// on-screen keyboard while it plays, and the key goes up with the note-off.
TEST(JackApp, NotesFromJackShowOnTheKeyboard)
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
    JackServer jackd(work, 48000, 256);
    if (!jackd.up)
        GTEST_SKIP() << "jackd cannot start here: " << jackd.why;

    TestApplication app;
    app.initialise({});
    ASSERT_TRUE(app.jackMidiInput.isOpen());
    auto* content = dynamic_cast<MainComponentWithKeyboard*>(app.window().getContentComponent());
    ASSERT_NE(content, nullptr);

    {
        TimedJackClient sequencer("keys");
        ASSERT_TRUE(sequencer.isOpen()) << sequencer.why;
        ASSERT_TRUE(sequencer.connect("keys:out", app.jackMidiInput.portName()));
        // E3 (64) for a second and a half: long enough to be seen by a message loop that a busy
        // machine holds back for a moment.
        sequencer.play(1, 64, 96000, 72000, 0);
        EXPECT_TRUE(runMessagesUntil([&] { return content->keyboardState.isNoteOn(1, 64); }));
        runMessagesUntil([] { return false; }, 200); // the keyboard repaints at its own pace
        const auto keys = content->getKeyboardComponent().createComponentSnapshot(
            content->getKeyboardComponent().getLocalBounds());
        const auto file = juce::File(ZIMLA_SCREENSHOT_DIR).getChildFile("app-jack-note-on-keyboard.png");
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out(file);
        EXPECT_TRUE(out.openedOk() && juce::PNGImageFormat().writeImageToStream(keys, out));
        EXPECT_TRUE(runMessagesUntil([&] { return !content->keyboardState.isNoteOn(1, 64); }));
        EXPECT_TRUE(runMessagesUntil([&] { return sequencer.finished(); }));
    }
    app.shutdown();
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
