// Helpers of the tests that run Zimla against a JACK server with the dummy backend: programs in
// the background, the server itself under the test process's own name, short commands, JACK
// ports, and the pitch of a recording.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <optional>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>


namespace jack_test
{
// A program running in the background, its output in a log file; stopped when it goes. With
// `holdInput`, its standard input is a pipe that stays open while it runs, for programs that
// end when their input does.
class BackgroundProgram
{
public:
    BackgroundProgram(const juce::StringArray& arguments, const juce::File& logFile, bool holdInput = false)
        : log(logFile)
    {
        std::vector<std::string> strings;
        for (const auto& a : arguments)
            strings.push_back(a.toStdString());
        std::vector<char*> argv;
        for (auto& s : strings)
            argv.push_back(s.data());
        argv.push_back(nullptr);

        const std::string logPath = log.getFullPathName().toStdString();
        int input[2] = {-1, -1};
        if (holdInput && pipe2(input, O_CLOEXEC) == 0)
            inputEnd = input[1];
        // The child reports a failed exec through this pipe, which closes by itself on success.
        int execFailure[2] = {-1, -1};
        if (pipe2(execFailure, O_CLOEXEC) != 0)
            return;
        const pid_t parent = getpid();
        pid = fork();
        if (pid == 0)
        {
            // Only async-signal-safe calls from here on. The program dies with the test process,
            // so a test killed at its time limit leaves no JACK server behind to hold the next
            // one up.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(127);
            const int out = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (out < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0 || (input[0] >= 0 && dup2(input[0], 0) < 0))
                _exit(127);
            execvp(argv[0], argv.data());
            const int error = errno;
            [[maybe_unused]] const auto written = write(execFailure[1], &error, sizeof error);
            _exit(127);
        }
        close(execFailure[1]);
        int error = 0;
        spawned = pid > 0 && read(execFailure[0], &error, sizeof error) != (ssize_t)sizeof error;
        close(execFailure[0]);
        if (pid > 0 && !spawned)
            waitpid(pid, nullptr, 0);
        if (!spawned)
            pid = 0;
        if (input[0] >= 0)
            close(input[0]);
    }
    ~BackgroundProgram()
    {
        stop();
        if (inputEnd >= 0)
            close(inputEnd);
    }

    bool started() const { return spawned; }

    /** Writes to its held input (see holdInput). */
    bool send(const juce::String& text)
    {
        const auto bytes = (ssize_t)text.getNumBytesAsUTF8();
        return inputEnd >= 0 && write(inputEnd, text.toRawUTF8(), (size_t)bytes) == bytes;
    }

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

    /** Waits up to `timeoutMs` for it to end by itself; true when it has, with its exit code in
        `code` (-1 for a signal). */
    bool waitForEnd(int timeoutMs, int& code)
    {
        for (int waited = 0; pid > 0; waited += 10)
        {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
            {
                pid = 0;
                code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                describeEnd(status);
                return true;
            }
            if (waited >= timeoutMs)
                return false;
            juce::Thread::sleep(10);
        }
        return false;
    }

    /** SIGTERM, then SIGKILL if it has not ended within fifteen seconds (a busy machine can keep
        a program that closes its JACK client for seconds); true when it ended by itself with
        exit code 0. `ending()` says how it ended. */
    bool stop()
    {
        if (pid <= 0)
            return false;
        ::kill(pid, SIGTERM);
        int code = -1;
        if (waitForEnd(15000, code))
            return code == 0;
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = 0;
        ended = "it did not end within 15 s of SIGTERM and was killed";
        return false;
    }

    juce::String ending() const { return ended; }

    juce::String output() const { return log.loadFileAsString(); }

private:
    juce::File log;
    void describeEnd(int status)
    {
        if (WIFEXITED(status))
            ended = "it exited with code " + juce::String(WEXITSTATUS(status));
        else if (WIFSIGNALED(status))
            ended = "it was ended by signal " + juce::String(WTERMSIG(status)) + " (" +
                    juce::String(strsignal(WTERMSIG(status))) + ")";
    }

    pid_t pid = 0;
    bool spawned = false;
    int inputEnd = -1;
    juce::String ended;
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

// Runs a short command; its exit code and output. Its output goes to a file rather than a pipe,
// so that the time limit holds even for a command that hangs with its output open (a JACK
// client waiting on a server that does not answer).
inline std::pair<int, juce::String> run(const juce::StringArray& arguments, int timeoutMs = 10000)
{
    const juce::TemporaryFile log;
    BackgroundProgram command(arguments, log.getFile());
    if (!command.started())
        return {-1, "cannot start " + arguments[0]};
    int code = -1;
    if (!command.waitForEnd(timeoutMs, code))
    {
        command.stop();
        return {-1, command.output() + "\n(" + arguments[0] + " timed out after " +
                        juce::String(timeoutMs / 1000.0) + " s)"};
    }
    return {code, command.output()};
}

inline bool waitForPorts(const juce::StringArray& ports, int timeoutMs)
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
inline double pitchOf(const juce::AudioBuffer<float>& take, double rate, float& peak)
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
// The pitch of a recording whose waveform may cross zero more than once a period (a sound of
// detuned, filtered oscillators): the first lag between 0.5 and 20 ms, in the loudest 4096
// samples, whose autocorrelation comes within 10 % of the largest, refined between samples.
// 0 when nothing sounds.
inline double autocorrelationPitchOf(const juce::AudioBuffer<float>& take, double rate, float& peak)
{
    const float* x = take.getReadPointer(0);
    const int n = take.getNumSamples(), window = 4096;
    peak = take.getMagnitude(0, 0, n);
    if (peak < 1.0e-3f || n < window)
        return 0.0;
    int start = 0;
    float loudest = 0.0f;
    for (int s = 0; s + window <= n; s += 512)
        if (const float rms = take.getRMSLevel(0, s, window); rms > loudest)
        {
            loudest = rms;
            start = s;
        }
    const int shortest = (int)(rate / 2000.0), longest = (int)(rate / 50.0);
    std::vector<double> r((size_t)(longest + 2), 0.0);
    for (int lag = shortest - 1; lag <= longest + 1; ++lag)
    {
        double sum = 0.0;
        for (int i = 0; i + lag < window; ++i)
            sum += (double)x[start + i] * x[start + i + lag];
        r[(size_t)lag] = sum / (window - lag);
    }
    const double largest = *std::max_element(r.begin() + shortest, r.begin() + longest + 1);
    for (int lag = shortest; lag <= longest; ++lag)
        if (r[(size_t)lag] >= 0.9 * largest && r[(size_t)lag] >= r[(size_t)lag - 1] &&
            r[(size_t)lag] >= r[(size_t)lag + 1])
        {
            const double a = r[(size_t)lag - 1], b = r[(size_t)lag], c = r[(size_t)lag + 1];
            const double curve = a - 2.0 * b + c;
            return rate / (lag + (curve != 0.0 ? 0.5 * (a - c) / curve : 0.0));
        }
    return 0.0;
}

// jackd with the dummy backend (44.1 kHz, 512-frame periods unless asked otherwise), under the
// server name the test process chose (JACK_DEFAULT_SERVER); `up` is false, and `why` says why,
// where it cannot start. A `synchronous` server waits for every client in each cycle, so that a
// client slowed down by a busy machine or a sanitizer loses no cycle.
struct JackServer
{
    explicit JackServer(const juce::File& work, int rate = 44100, int period = 512, bool synchronous = false)
        : server(arguments(rate, period, synchronous), work.getChildFile("jackd.log"))
    {
        up = juce::String(std::getenv("JACK_DEFAULT_SERVER")).isNotEmpty() &&
             run({"jack_wait", "-w", "-t", "10"}).first == 0 && server.isRunning();
        if (!up)
            why = server.started() ? "\n" + server.output() : juce::String("jackd is not installed");
    }

    static juce::StringArray arguments(int rate, int period, bool synchronous)
    {
        juce::StringArray a{"jackd", "-n", juce::String(std::getenv("JACK_DEFAULT_SERVER")), "--no-realtime"};
        if (synchronous)
            a.add("-S");
        a.addArray(juce::StringArray{"-d", "dummy", "-r", juce::String(rate), "-p", juce::String(period)});
        return a;
    }

    BackgroundProgram server;
    bool up = false;
    juce::String why;
};

// A recording of jack_rec, one channel per recorded port, or nothing when it cannot be read.
struct Take
{
    explicit Take(const juce::File& file)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader(
            wav.createReaderFor(new juce::FileInputStream(file), true));
        if (reader == nullptr)
            return;
        rate = reader->sampleRate;
        samples.setSize((int)reader->numChannels, (int)reader->lengthInSamples);
        reader->read(&samples, 0, samples.getNumSamples(), 0, true, true);
    }

    juce::AudioBuffer<float> samples;
    double rate = 0.0;
};
} // namespace jack_test
