// zimla-cli: drives Zimla's engine from the command line.
//
//   zimla-cli render --factory NAME --notes LIST --out FILE.wav [--rate HZ] [--block N]
//                    [--tail S] [--seed N] [--multithread] [--stats FILE|-]
//   zimla-cli check [--slot wvfm|freq|reso] FORMULA   compile a formula, print its type or message
//   zimla-cli info [RATE BLOCK]                        prepare the engine and print its rates
#include "engine/ZimlaAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace
{
int usage()
{
    std::fprintf(
        stderr, "usage: zimla-cli render --factory NAME --notes LIST --out FILE.wav [--rate HZ] [--block N]\n"
                "                        [--tail S] [--seed N] [--multithread] [--stats FILE|-]\n"
                "       zimla-cli check [--slot wvfm|freq|reso] FORMULA\n"
                "       zimla-cli info [RATE BLOCK]\n");
    return 2;
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "zimla-cli: %s\n", message.c_str());
    return 2;
}

struct Note
{
    int note;
    double start, end;
    int velocity;
};

/** Parses "NOTE:START-END[:VELOCITY],..." with times in seconds. */
bool parseNotes(const juce::String& spec, std::vector<Note>& notes)
{
    for (const auto& item : juce::StringArray::fromTokens(spec, ",", ""))
    {
        const auto parts = juce::StringArray::fromTokens(item.trim(), ":", "");
        if (parts.size() < 2 || parts.size() > 3 || !parts[0].containsOnly("0123456789") ||
            !parts[1].containsChar('-'))
            return false;
        const auto start = parts[1].upToFirstOccurrenceOf("-", false, false);
        const auto end = parts[1].fromFirstOccurrenceOf("-", false, false);
        if (!start.containsOnly("0123456789.") || !end.containsOnly("0123456789.") || start.isEmpty() ||
            end.isEmpty())
            return false;
        Note n{parts[0].getIntValue(), start.getDoubleValue(), end.getDoubleValue(),
               parts.size() == 3 ? parts[2].getIntValue() : 100};
        if (n.note > 127 || n.end < n.start || n.velocity < 1 || n.velocity > 127 ||
            (parts.size() == 3 && !parts[2].containsOnly("0123456789")))
            return false;
        notes.push_back(n);
    }
    return !notes.empty();
}

int render(int argc, char** argv)
{
    juce::String factory, presetPath, noteList, outPath, statsPath;
    double rate = 44100.0, tail = 3.0;
    int block = 512;
    juce::int64 seed = 1;
    bool threaded = false;
    for (int i = 2; i < argc; ++i)
    {
        const juce::String a = argv[i];
        auto value = [&]() -> juce::String
        { return i + 1 < argc ? juce::String(argv[++i]) : juce::String(); };
        if (a == "--factory")
            factory = value();
        else if (a == "--preset")
            presetPath = value();
        else if (a == "--notes")
            noteList = value();
        else if (a == "--out")
            outPath = value();
        else if (a == "--rate")
            rate = value().getDoubleValue();
        else if (a == "--block")
            block = value().getIntValue();
        else if (a == "--tail")
            tail = value().getDoubleValue();
        else if (a == "--seed")
            seed = value().getLargeIntValue();
        else if (a == "--stats")
            statsPath = value();
        else if (a == "--multithread")
            threaded = true;
        else
            return fail("unknown option \"" + a.toStdString() + "\"");
    }
    std::vector<Note> notes;
    if (factory.isEmpty() == presetPath.isEmpty() || outPath.isEmpty())
        return usage();
    if (!parseNotes(noteList, notes))
        return fail("malformed --notes \"" + noteList.toStdString() +
                    "\" (expected NOTE:START-END[:VELOCITY],...)");
    if (!(rate >= 8000.0 && rate <= 768000.0) || block < 1 || block > 65536 ||
        !(tail >= 0.0 && tail < 3600.0))
        return fail("--rate, --block or --tail out of range");

    juce::ScopedJuceInitialiser_GUI juceInit;
    ZimlaAudioProcessor p;
    juce::MemoryBlock presetBytes;
    if (presetPath.isNotEmpty() &&
        !juce::File::getCurrentWorkingDirectory().getChildFile(presetPath).loadFileAsData(presetBytes))
        return fail("cannot read \"" + presetPath.toStdString() + "\"");
    int index = -1;
    for (int i = 0; i < ZimlaAudioProcessor::numFactoryPresets && index < 0 && factory.isNotEmpty(); ++i)
    {
        juce::String name;
        int category = 0;
        if (ZimlaAudioProcessor::getNameAndCategory(true, i, name, category) && name == factory)
            index = i;
    }
    if (index < 0 && factory.isNotEmpty())
        return fail("no factory preset named \"" + factory.toStdString() + "\"");
    p.setRandomSeed((uint64_t)seed);
    if (index >= 0)
        p.load(true, index);
    else
        p.setStateInformation(presetBytes.getData(), (int)presetBytes.getSize());
    p.prepareToPlay(rate, block);
    {
        const juce::ScopedLock engineLock(p);
        p.multiThread = threaded;
    }

    double lastEnd = 0.0;
    for (const auto& n : notes)
        lastEnd = std::max(lastEnd, n.end);
    const int total = (int)std::ceil((lastEnd + tail) * rate);
    juce::AudioBuffer<float> all(2, std::max(1, total)), buffer(2, block);
    juce::MidiBuffer midi;
    const std::clock_t cpuStart = std::clock();
    for (int start = 0; start < total; start += block)
    {
        const int n = std::min(block, total - start);
        buffer.setSize(2, n, false, false, true);
        buffer.clear();
        midi.clear();
        for (const auto& note : notes)
        {
            const int on = (int)(note.start * rate), off = (int)(note.end * rate);
            if (on >= start && on < start + n)
                midi.addEvent(juce::MidiMessage::noteOn(1, note.note, (juce::uint8)note.velocity),
                              on - start);
            if (off >= start && off < start + n)
                midi.addEvent(juce::MidiMessage::noteOff(1, note.note), off - start);
        }
        p.processBlock(buffer, midi);
        for (int c = 0; c < 2; ++c)
            all.copyFrom(c, start, buffer, c, 0, n);
    }
    const double cpu = (double)(std::clock() - cpuStart) / CLOCKS_PER_SEC;

    // Written beside the target and moved over it only when complete.
    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile(outPath);
    juce::TemporaryFile temporary(out);
    {
        juce::WavAudioFormat wav;
        auto stream = temporary.getFile().createOutputStream();
        if (stream == nullptr)
            return fail("cannot write \"" + outPath.toStdString() + "\"");
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(stream.get(), rate, 2, 32, {}, 0));
        if (writer == nullptr)
            return fail("cannot write \"" + outPath.toStdString() + "\"");
        stream.release(); // the writer owns it now
        if (!writer->writeFromAudioSampleBuffer(all, 0, total))
            return fail("cannot write \"" + outPath.toStdString() + "\"");
    }
    if (!temporary.overwriteTargetFileWithTemporary())
        return fail("cannot write \"" + outPath.toStdString() + "\"");

    double peak = 0.0, sum = 0.0;
    for (int i = 0; i < total; ++i)
    {
        const double x = all.getSample(0, i);
        peak = std::max(peak, std::abs(x));
        sum += x * x;
    }
    const double seconds = total / rate;
    const juce::String stats =
        "{\"seconds\": " + juce::String(seconds, 3) + ", \"samples\": " + juce::String(total) +
        ", \"peak\": " + juce::String(peak, 6) +
        ", \"rms\": " + juce::String(std::sqrt(sum / std::max(1, total)), 6) +
        ", \"nonFinite\": " + juce::String((juce::int64)p.nonFiniteSamples.load()) +
        ", \"saturations\": " + juce::String((juce::int64)p.saturatedSamples.load()) +
        ", \"cpuSeconds\": " + juce::String(cpu, 3) +
        ", \"realtimeFactor\": " + juce::String(cpu > 0 ? seconds / cpu : 0.0, 1) + "}";
    if (statsPath == "-")
        std::printf("%s\n", stats.toRawUTF8());
    else if (statsPath.isNotEmpty() &&
             !juce::File::getCurrentWorkingDirectory().getChildFile(statsPath).replaceWithText(stats + "\n"))
        return fail("cannot write \"" + statsPath.toStdString() + "\"");
    return 0;
}

std::string flagNames(int flags)
{
    static const char* names[] = {"Valid", "S1", "HighFreq", "Integer", "PositiveOrNull", "Positive"};
    std::string s;
    for (int b = 0; b < 6; ++b)
        if (flags & (1 << b))
            s += (s.empty() ? "" : " ") + std::string(names[b]);
    return s;
}

int check(int argc, char** argv)
{
    const char* slot = "wvfm";
    int i = 2;
    if (i + 1 < argc && std::strcmp(argv[i], "--slot") == 0)
    {
        slot = argv[i + 1];
        i += 2;
    }
    if (i + 1 != argc)
        return usage();
    if (std::strcmp(slot, "wvfm") != 0 && std::strcmp(slot, "freq") != 0 && std::strcmp(slot, "reso") != 0)
    {
        std::fprintf(stderr, "zimla-cli: unknown slot \"%s\"\n", slot);
        return 2;
    }
    ZimlaAudioProcessor processor;
    Anal anal(argv[i], &processor);
    if (anal.typeFlags == 0)
    {
        std::printf("%s\n", anal.errorText);
        return 1;
    }
    std::printf("ok %s\n", flagNames(anal.typeFlags).c_str());
    return 0;
}

int info(int argc, char** argv)
{
    const double rate = argc > 2 ? std::atof(argv[2]) : 44100.0;
    const int block = argc > 3 ? std::atoi(argv[3]) : 512;
    juce::ScopedJuceInitialiser_GUI juce;
    ZimlaAudioProcessor processor;
    processor.prepareToPlay(rate, block);
    if (!processor.isPrepared())
    {
        std::fprintf(stderr, "zimla-cli: cannot play at %g Hz with blocks of %d samples\n", rate, block);
        return 2;
    }
    std::printf(
        "Zimla %s\nhost rate %g Hz, block %d\ninternal rate %g Hz, block %d\nwave levels %d:", ZIMLA_VERSION,
        rate, block, (double)processor.internalRate, processor.blockSize, (int)processor.waveLevels.size());
    for (const auto& l : processor.waveLevels)
        std::printf(" %.2f Hz/%d", l.step, l.harmonics);
    std::printf("\n");
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    if (std::strcmp(argv[1], "render") == 0)
        return render(argc, argv);
    if (std::strcmp(argv[1], "check") == 0)
        return check(argc, argv);
    if (std::strcmp(argv[1], "info") == 0)
        return info(argc, argv);
    return usage();
}
