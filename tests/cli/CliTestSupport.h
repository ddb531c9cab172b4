// Test helpers for zimla-cli: runs the built program as a child process in a scratch folder
// with its own HOME (so the user preset store is the test's), and reads the WAV files it writes.
#pragma once

#include "UniqueTempFolder.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Each test works in a fresh folder that SetUp creates and TearDown deletes. run hands arguments
// and environment straight to posix_spawn, with no shell between, then gathers both output streams
// before it reaps the child. A test can then check the exit code and text, or pass a written file
// to readWav and search the resulting samples with firstSoundAt. The helpers share dir and home,
// so they depend on SetUp having run.
extern char** environ;

struct CliRun
{
    // Stays -1 when a pipe or the spawn fails, or when a signal ends the child; a real exit status
    // is 0 to 255.
    int exitCode = -1;
    std::string out, err;
};

struct Wav
{
    double rate = 0.0;
    int channels = 0, bits = 0;
    bool isFloat = false;
    // Both stay empty if no reader could be made, and right stays empty for mono.
    std::vector<float> left, right;
};

class CliTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = uniqueTempFolder("zimla-cli-test");
        ASSERT_TRUE(dir.createDirectory());
        home = dir.getChildFile("home");
        ASSERT_TRUE(home.createDirectory());
    }
    void TearDown() override { dir.deleteRecursively(); }

    juce::File file(const juce::String& name) const { return dir.getChildFile(name); }
    /** The user preset store of the child's HOME (JUCE's user application data on Linux). */
    juce::File userStore() const { return home.getChildFile(".config/Zimla"); }

    /** Runs zimla-cli with `args` in the scratch folder and collects its output. */
    CliRun run(const std::vector<std::string>& args) const
    {
        // The compared prefixes include the equals sign, so a variable such as HOMEPAGE is kept.
        // XDG_CONFIG_HOME is dropped because by convention it overrides the .config folder under
        // HOME, where userStore looks.
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp(*e, "HOME=", 5) != 0 && std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0)
                env.emplace_back(*e);
        env.push_back("HOME=" + home.getFullPathName().toStdString());

        std::vector<std::string> argv{ZIMLA_CLI_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        // These pointers borrow the strings' storage, so argv and env must not change until the
        // spawn is done. Both arrays need a closing null.
        std::vector<char*> argvPointers, envPointers;
        for (auto& a : argv)
            argvPointers.push_back(a.data());
        argvPointers.push_back(nullptr);
        for (auto& e : env)
            envPointers.push_back(e.data());
        envPointers.push_back(nullptr);

        int outPipe[2], errPipe[2];
        // Close-on-exec leaves the child only the duplicates on descriptors 1 and 2, which don't
        // inherit the flag.
        if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
            return {};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
        const std::string cwd = dir.getFullPathName().toStdString();
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
        pid_t pid = 0;
        const int spawned =
            posix_spawn(&pid, argvPointers[0], &actions, nullptr, argvPointers.data(), envPointers.data());
        posix_spawn_file_actions_destroy(&actions);
        // The parent must drop its write ends before reading, or end of file would never arrive
        // and the loop below would not finish.
        close(outPipe[1]);
        close(errPipe[1]);

        CliRun result;
        // Both pipes are drained together so that neither can fill up and stall the child.
        pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
        std::string* sinks[2] = {&result.out, &result.err};
        for (int open = 2; spawned == 0 && open > 0;)
        {
            // There is no timeout, so a child that hangs also hangs the test.
            if (poll(fds, 2, -1) < 0)
                break;
            for (int k = 0; k < 2; ++k)
                if (fds[k].fd >= 0 && fds[k].revents != 0)
                {
                    char buffer[4096];
                    const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
                    if (n > 0)
                        sinks[k]->append(buffer, (size_t)n);
                    else
                    {
                        // poll ignores negative descriptors; the real one remains in outPipe or
                        // errPipe for closing later.
                        fds[k].fd = -1;
                        --open;
                    }
                }
        }
        close(outPipe[0]);
        close(errPipe[0]);
        int status = 0;
        if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            result.exitCode = WEXITSTATUS(status);
        return result;
    }

    static Wav readWav(const juce::File& f)
    {
        Wav wav;
        juce::WavAudioFormat format;
        // The true argument has the stream deleted if no reader can be made; otherwise the reader
        // owns it.
        std::unique_ptr<juce::AudioFormatReader> reader(
            format.createReaderFor(new juce::FileInputStream(f), true));
        if (reader == nullptr)
            return wav;
        wav.rate = reader->sampleRate;
        wav.channels = (int)reader->numChannels;
        wav.bits = (int)reader->bitsPerSample;
        wav.isFloat = reader->usesFloatingPointData;
        // Reading into a float buffer also converts integer samples to floating point.
        juce::AudioBuffer<float> buffer((int)reader->numChannels, (int)reader->lengthInSamples);
        reader->read(&buffer, 0, (int)reader->lengthInSamples, 0, true, true);
        wav.left.assign(buffer.getReadPointer(0), buffer.getReadPointer(0) + buffer.getNumSamples());
        // Channels after the second are not kept.
        if (wav.channels > 1)
            wav.right.assign(buffer.getReadPointer(1), buffer.getReadPointer(1) + buffer.getNumSamples());
        return wav;
    }

    static juce::MemoryBlock bytesOf(const juce::File& f)
    {
        juce::MemoryBlock b;
        f.loadFileAsData(b);
        return b;
    }

    juce::File dir, home;
};

/** Index of the first sample whose magnitude exceeds `threshold` at or after `from`, or -1. */
inline int firstSoundAt(const std::vector<float>& x, float threshold = 1e-4f, size_t from = 0)
{
    // The comparison is strict and the index counts from the start of x: {0, 0.5, 0, -0.5} with
    // from = 2 gives 3.
    for (size_t i = from; i < x.size(); ++i)
        if (std::abs(x[i]) > threshold)
            return (int)i;
    return -1;
}
