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
#include "ShellTestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using namespace shell_test;

namespace
{
// A program running in the background, its output in a log file; stopped when it goes.
class BackgroundProgram
{
public:
    BackgroundProgram(const juce::StringArray& arguments, const juce::File& logFile) : log(logFile)
    {
        std::vector<std::string> strings;
        for (const auto& a : arguments)
            strings.push_back(a.toStdString());
        std::vector<char*> argv;
        for (auto& s : strings)
            argv.push_back(s.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.getFullPathName().toRawUTF8(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        if (!spawned)
            pid = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~BackgroundProgram() { stop(); }

    bool started() const { return spawned; }

    bool isRunning()
    {
        if (pid <= 0)
            return false;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
        {
            pid = 0;
            return false;
        }
        return true;
    }

    /** SIGTERM, then SIGKILL if it has not ended within five seconds; true when it ended by
        itself with exit code 0. */
    bool stop()
    {
        if (pid <= 0)
            return false;
        ::kill(pid, SIGTERM);
        for (int waited = 0; waited < 5000; waited += 20)
        {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
            {
                pid = 0;
                return WIFEXITED(status) && WEXITSTATUS(status) == 0;
            }
            juce::Thread::sleep(20);
        }
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = 0;
        return false;
    }

    juce::String output() const { return log.loadFileAsString(); }

private:
    juce::File log;
    pid_t pid = 0;
    bool spawned = false;
};

// Adds an option to a colon-separated variable of the environment while it lives, for the
// programs started meanwhile.
class EnvironmentAddition
{
public:
    EnvironmentAddition(const char* variable, const juce::String& option) : name(variable)
    {
        const char* value = std::getenv(name);
        hadValue = value != nullptr;
        before = hadValue ? value : "";
        setenv(name, (before.isEmpty() ? option : before + ":" + option).toRawUTF8(), 1);
    }
    ~EnvironmentAddition()
    {
        if (hadValue)
            setenv(name, before.toRawUTF8(), 1);
        else
            unsetenv(name);
    }

private:
    const char* name;
    bool hadValue = false;
    juce::String before;
};

// Runs a short command; its exit code and output.
std::pair<int, juce::String> run(const juce::StringArray& arguments, int timeoutMs = 10000)
{
    juce::ChildProcess process;
    if (!process.start(arguments))
        return {-1, "cannot start " + arguments[0]};
    const juce::String output = process.readAllProcessOutput();
    if (!process.waitForProcessToFinish(timeoutMs))
    {
        process.kill();
        return {-1, output + "\n(timed out)"};
    }
    return {(int)process.getExitCode(), output};
}

bool waitForPorts(const juce::StringArray& ports, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 100)
    {
        const auto listed = juce::StringArray::fromLines(run({"jack_lsp"}).second);
        bool all = true;
        for (const auto& port : ports)
            all = all && listed.contains(port);
        if (all)
            return true;
        juce::Thread::sleep(100);
    }
    return false;
}

// The pitch of the loud part of a recording, from its rising zero crossings with the crossing
// times interpolated between samples; 0 when nothing sounds.
double pitchOf(const juce::AudioBuffer<float>& take, double rate, float& peak)
{
    const float* x = take.getReadPointer(0);
    const int n = take.getNumSamples();
    peak = take.getMagnitude(0, 0, n);
    if (peak < 1.0e-3f)
        return 0.0;
    // Only where the note sounds: within the ring of a loud sample.
    const int ring = 64;
    std::vector<double> crossings;
    for (int i = ring; i < n - ring; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f && take.getMagnitude(0, i - ring, 2 * ring) > 0.2f * peak)
            crossings.push_back(i - 1 + x[i - 1] / (x[i - 1] - x[i]));
    // Periods between successive crossings; the note's are those of the most common length.
    std::vector<double> periods;
    for (size_t k = 1; k < crossings.size(); ++k)
        periods.push_back(crossings[k] - crossings[k - 1]);
    if (periods.size() < 20)
        return 0.0;
    std::sort(periods.begin(), periods.end());
    const double median = periods[periods.size() / 2];
    double sum = 0.0;
    int count = 0;
    for (const double p : periods)
        if (std::abs(p - median) < 0.05 * median)
        {
            sum += p;
            ++count;
        }
    return rate * count / sum;
}
} // namespace

#ifdef ZIMLA_APP_PATH
TEST(JackApp, PlaysANoteFromJackMidiAtItsPitch)
{
    TemporaryHome home;
    const juce::File work = home.folder.getChildFile("jack-test");
    work.createDirectory();
    const juce::String server = juce::String(std::getenv("JACK_DEFAULT_SERVER"));
    ASSERT_TRUE(server.isNotEmpty());

    // The first start plays "Sin Wave", through JACK.
    {
        auto settings = readSettings(home);
        settings->setValue("program", "Sin Wave");
        settings->setValue("audioDeviceState",
                           "<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" "
                           "audioInputDeviceName=\"\"/>");
        ASSERT_TRUE(settings->save());
    }

    BackgroundProgram jackd(
        {"jackd", "-n", server, "--no-realtime", "-d", "dummy", "-r", "44100", "-p", "512"},
        work.getChildFile("jackd.log"));
    const bool serverUp = run({"jack_wait", "-w", "-t", "10"}).first == 0 && jackd.isRunning();
    if (!serverUp)
        GTEST_SKIP() << "jackd cannot start here, so the application is not tried against JACK: "
                     << (jackd.started() ? "\n" + jackd.output() : juce::String("jackd is not installed"));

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
    jackd.stop();
    const auto settings = readSettings(home);
    EXPECT_EQ(settings->getValue("program"), "Sin Wave");
    EXPECT_TRUE(settings->getValue("audioDeviceState").contains("deviceType=\"JACK\""))
        << settings->getValue("audioDeviceState");

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(new juce::FileInputStream(takeFile), true));
    ASSERT_NE(reader, nullptr);
    juce::AudioBuffer<float> take(1, (int)reader->lengthInSamples);
    reader->read(&take, 0, take.getNumSamples(), 0, true, false);
    float peak = 0.0f;
    const double pitch = pitchOf(take, reader->sampleRate, peak);
    std::cout << "recorded " << take.getNumSamples() / reader->sampleRate << " s at " << reader->sampleRate
              << " Hz: peak " << peak << ", pitch " << pitch << " Hz (A3 is 440 Hz)" << std::endl;
    EXPECT_GT(peak, 0.01f) << app.output();
    EXPECT_NEAR(pitch, 440.0, 440.0 * 0.005); // a twelfth of a semitone
}
#endif
