// zimla-cli render: plays a sound with MIDI into a WAV file, driving the processor as a host
// does (prepareToPlay, then processBlock with each block's MIDI at its sample positions).
#include "CliSupport.h"
#include "Commands.h"
#include "engine/SoundController.h"
#include "EventSchedule.h"
#include "Progress.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>
#include <set>
#include <unistd.h>

namespace zimla_cli
{
namespace
{
// One --set option. Parsing checks that the value is a finite number; applySettings checks the
// name and the range once the sound is there.
struct ParameterSetting
{
    std::string name;
    double value;
};

// An empty optional means the option was not given. After parseOptions succeeds, exactly one sound
// source and one of midiFile and noteList are set, and so is out; loadSound and render dereference
// them on that promise.
struct RenderOptions
{
    std::optional<std::string> presetFile, factoryName, midiFile, noteList, out, stats, scaleFile, mapFile;
    std::optional<int> userIndex;
    double rate = 44100.0, tail = 3.0;
    int block = 512;
    uint64_t seed = 1;
    bool multithread = false, mpe = false;
    OutputQuality quality = OutputQuality::clean;
    std::vector<ParameterSetting> settings;
};

// Bounds both --tail and the whole render. At the highest rate a day is 86400 * 768000 =
// 66,355,200,000 samples, more than an int holds, hence the 64-bit sample counts in render.
constexpr double maxRenderSeconds = 24.0 * 3600.0;

/** The options whose value is read as a number or a setting, with what they expect. */
const char* expectedValueOf(const std::string& option)
{
    // Also serves as the list of options that readValue handles: parseOptions takes a null result
    // for an unknown option. A new option with a parsed value needs an entry here and a branch in
    // readValue, whose last branch treats whatever reaches it as --set.
    static const char* const expected[][2] = {
        {"--user", "a user preset index 0, 1, 2, ..."},
        {"--rate", "a whole number of hertz from 8000 to 768000"},
        {"--block", "a whole number of samples from 1 to 65536"},
        {"--tail", "a number of seconds, 0 or more"},
        {"--seed", "a whole number from 0 to 18446744073709551615"},
        {"--set", "NAME=VALUE"},
        {"--quality", "classic or clean"},
    };
    for (const auto& e : expected)
        if (option == e[0])
            return e[1];
    return nullptr;
}

/** Reads the value of one of the options expectedValueOf knows; false when it is malformed. */
bool readValue(const std::string& option, const std::string& value, RenderOptions& o)
{
    long long integer = 0;
    // The upper limits all fit an int, so the casts below lose nothing.
    if (option == "--user" || option == "--rate" || option == "--block")
    {
        // Whole numbers only; for the rate because a WAV header holds whole hertz.
        const bool ok = option == "--user"   ? parseInteger(value, 0, 1'000'000'000, integer)
                        : option == "--rate" ? parseInteger(value, 8000, 768000, integer)
                                             : parseInteger(value, 1, 65536, integer);
        if (ok && option == "--user")
            o.userIndex = (int)integer;
        else if (ok && option == "--rate")
            o.rate = (double)integer;
        else if (ok)
            o.block = (int)integer;
        return ok;
    }
    // May store a value that is then found out of range; the false result ends the command before
    // it is used.
    if (option == "--tail")
        return parseFiniteNumber(value, o.tail) && o.tail >= 0.0 && o.tail <= maxRenderSeconds;
    if (option == "--seed")
        return parseUnsigned64(value, o.seed);
    if (option == "--quality")
    {
        if (value != "classic" && value != "clean")
            return false;
        o.quality = value == "classic" ? OutputQuality::classic : OutputQuality::clean;
        return true;
    }
    // Splits at the first equals sign, so in "A=0.5=1" the value would be "0.5=1", which is
    // refused as no number.
    const size_t equals = value.find('='); // --set
    double v = 0.0;
    if (equals == std::string::npos || !parseFiniteNumber(value.substr(equals + 1), v))
        return false;
    o.settings.push_back({value.substr(0, equals), v});
    return true;
}

// Reads every option first and checks the combinations afterwards, so their order on the command
// line does not matter. The error string must be empty on entry, since the result is whether it
// still is at the end.
bool parseOptions(Arguments& args, RenderOptions& o, std::string& error)
{
    std::vector<std::string> seen;
    while (!args.atEnd())
    {
        const std::string option = args.take();
        // --set may be repeated, even for one name: the settings are applied in order, so the last
        // one holds.
        if (option != "--set" && std::find(seen.begin(), seen.end(), option) != seen.end())
        {
            error = option + " given twice";
            return false;
        }
        seen.push_back(option);

        if (option == "--multithread" || option == "--mpe")
        {
            (option == "--mpe" ? o.mpe : o.multithread) = true;
            continue;
        }
        // Options whose value is kept as plain text share one path: the pointer says which field
        // receives it, and null means the option is of another kind or unknown.
        std::optional<std::string>* text = option == "--preset"    ? &o.presetFile
                                           : option == "--factory" ? &o.factoryName
                                           : option == "--midi"    ? &o.midiFile
                                           : option == "--notes"   ? &o.noteList
                                           : option == "--out"     ? &o.out
                                           : option == "--stats"   ? &o.stats
                                           : option == "--scl"     ? &o.scaleFile
                                           : option == "--kbm"     ? &o.mapFile
                                                                   : nullptr;
        // Past the check below, at least one of text and expected is not null, which is what lets
        // the error message further down append expected.
        const char* expected = expectedValueOf(option);
        if (text == nullptr && expected == nullptr)
        {
            error = "unknown option " + quote(option) + " for render";
            return false;
        }
        std::string value;
        if (!args.valueOf(option, value, error))
            return false;
        if (text != nullptr)
            *text = value;
        else if (!readValue(option, value, o))
        {
            error = "bad value " + quote(value) + " for " + option + ": expected " + expected;
            return false;
        }
    }

    if ((int)o.presetFile.has_value() + (int)o.factoryName.has_value() + (int)o.userIndex.has_value() != 1)
        error = "render takes exactly one of --preset FILE, --factory NAME or --user N";
    else if (o.midiFile.has_value() == o.noteList.has_value())
        error = "render takes exactly one of --midi FILE or --notes LIST";
    else if (!o.out.has_value())
        error = "render needs --out FILE.wav";
    return error.empty();
}

/** Loads the sound the options name, as a host restores a plug-in's state. */
bool loadSound(SoundController& sound, const RenderOptions& o, std::string& error)
{
    // The three sources are tried in turn; parseOptions has made sure that exactly one is set, so
    // reaching the end of the function means a factory name.
    if (o.presetFile)
    {
        const juce::File file = fileFromArgument(*o.presetFile);
        juce::MemoryBlock bytes;
        if (!file.existsAsFile() || !file.loadFileAsData(bytes))
        {
            error = "cannot read preset file " + quote(*o.presetFile);
            return false;
        }
        sound.restore(bytes);
        return true;
    }
    if (o.userIndex)
    {
        juce::String name;
        int category = 0;
        // The store's own rule: a user preset exists when its block names it and its category.
        // Without a store folder there is none, and asking the store would create the folder.
        if (!SoundController::userPresetFolder().isDirectory() ||
            !SoundController::presetNameAndCategory({false, *o.userIndex}, name, category))
        {
            error = "no user preset " + std::to_string(*o.userIndex) + " in " +
                    quote(SoundController::userPresetFolder().getFullPathName().toStdString());
            return false;
        }
        // A deleted preset still has its index and its block, so the lookup above finds it and it
        // has to be refused here.
        if (category == deletedPresetCategory)
        {
            error = "user preset " + std::to_string(*o.userIndex) + " was deleted";
            return false;
        }
        sound.loadPreset({false, *o.userIndex});
        return true;
    }
    juce::String name;
    int category = 0;
    // Walks the factory store until the first index that yields no preset. The name must match
    // exactly, case included, and the first match is loaded.
    for (int i = 0; SoundController::presetNameAndCategory({true, i}, name, category); ++i)
        if (name == textFromArgument(*o.factoryName))
        {
            sound.loadPreset({true, i});
            return true;
        }
    error = "no factory preset named " + quote(*o.factoryName) + " (zimla-cli list shows them)";
    return false;
}

/** The instance's tuning from a Scala scale and keyboard map, as the app's menu loads them. */
bool applyTuning(SoundController& sound, const RenderOptions& o, std::string& error)
{
    // Index 0 is the scale and 1 the keyboard map, in both arrays. A file that was not given
    // leaves its text empty, and setTuning receives both texts in one call.
    juce::String texts[2];
    const std::optional<std::string>* files[2] = {&o.scaleFile, &o.mapFile};
    for (int i = 0; i < 2; ++i)
        if (files[i]->has_value())
        {
            const juce::File file = fileFromArgument(**files[i]);
            if (!file.existsAsFile())
            {
                error = "cannot read " + std::string(i == 0 ? "scale" : "keyboard map") + " file " +
                        quote(**files[i]);
                return false;
            }
            texts[i] = file.loadFileAsString();
        }
    juce::String why;
    if (sound.setTuning(texts[0], texts[1], why))
        return true;
    // The message names the text it refused and the line; the file it came from goes first.
    const bool mapRefused = why.startsWith("Keyboard map");
    // With both files given, the start of the message decides which is named; with just a keyboard
    // map, that one is named whatever the message says.
    const auto& file = mapRefused || !o.scaleFile ? o.mapFile : o.scaleFile;
    error = (file ? quote(*file) + ": " : std::string()) + why.toStdString();
    return false;
}
/** Sets host parameters by name, as a host's automation does: the processor publishes them
    through the plain parameter calls, whose values a host sees normalised to 0..1. */
bool applySettings(SoundController& sound, const std::vector<ParameterSetting>& settings, std::string& error)
{
    for (const auto& s : settings)
    {
        // The loop does not stop at a match, because names must hold the full list for the error
        // message.
        int index = -1;
        juce::StringArray names;
        for (int i = 0; i < hostParameterCount; ++i)
        {
            names.add(SoundController::hostParameterName(HostParameter(i)));
            if (names[i] == juce::String(s.name))
                index = i;
        }
        if (index < 0)
        {
            error = "unknown parameter " + quote(s.name) + " for --set (one of " +
                    names.joinIntoString(", ").toStdString() + ")";
            return false;
        }
        // Written as a negated range test so that a value that is not a number would fail it too.
        if (!(s.value >= 0.0 && s.value <= 1.0))
        {
            error = "--set " + s.name + "=" + juce::String(s.value).toStdString() +
                    " is outside the parameter's range 0..1";
            return false;
        }
        sound.setHostParameter(HostParameter(index), (float)s.value);
    }
    return true;
}

// Running totals over the whole render, fed block by block, with both channels pooled into one
// peak and one RMS.
struct OutputStats
{
    double peak = 0.0, sumOfSquares = 0.0;
    juce::int64 values = 0;

    void add(const juce::AudioBuffer<float>& buffer, int channels, int n)
    {
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
            {
                const double x = buffer.getSample(c, i);
                peak = std::max(peak, std::abs(x));
                sumOfSquares += x * x;
            }
        // Counts values, not sample frames: a stereo block of 512 adds 1024, matching the number
        // of squares summed.
        values += (juce::int64)channels * n;
    }
    // For the values 0.5 and -0.5 the sum of squares is 0.5 over 2 values, so the RMS is 0.5.
    // Without any values it is 0 rather than a division by zero.
    double rms() const { return values > 0 ? std::sqrt(sumOfSquares / (double)values) : 0.0; }
};

// Here samples counts frames per channel, which is why dividing by rate gives seconds. The
// realtime factor is audio seconds per CPU second, so 10 seconds rendered in 2 gives 5.0; it is 0
// when the clock measured no time.
std::string statsJson(const EngineFacts& engine, const OutputStats& out, juce::int64 samples, double rate,
                      double cpu)
{
    // Nine significant digits give back every float sample exactly.
    const double seconds = (double)samples / rate;
    char text[512];
    std::snprintf(
        text, sizeof text,
        "{\"seconds\": %.10g, \"samples\": %lld, \"peak\": %.9g, \"rms\": %.9g, \"nonFinite\": %llu, "
        "\"saturations\": %llu, \"cpuSeconds\": %.6f, \"realtimeFactor\": %.1f}",
        seconds, (long long)samples, out.peak, out.rms(), (unsigned long long)engine.nonFiniteSamples,
        (unsigned long long)engine.saturatedSamples, cpu, cpu > 0.0 ? seconds / cpu : 0.0);
    return text;
}

// Also false when the path itself names a folder, which could not be replaced by a file.
bool folderExistsFor(const juce::File& file)
{
    return file.getParentDirectory().isDirectory() && !file.isDirectory();
}
} // namespace

// Checks all it can before the costly part: options, events, length and output folders come before
// the engine is created. From then on a failure returns early, and the target file stays untouched
// until the finished render is moved over it.
int render(int argc, char** argv, int first)
{
    Arguments args(argc, argv, first);
    RenderOptions o;
    std::string error;
    if (!parseOptions(args, o, error))
        return fail(error);

    EventSchedule events;
    if (o.noteList ? !parseNoteList(*o.noteList, events, error) : !readMidiFile(*o.midiFile, events, error))
        return fail(error);
    // A last event at 2 seconds with the default tail of 3 makes 5 seconds, which is 220500
    // samples at 44100 Hz. The ceiling below keeps a final fraction of a sample from being cut
    // off.
    const double seconds = lastEventTime(events) + o.tail;
    if (seconds > maxRenderSeconds)
        return fail("the render would last more than a day");
    const auto total = (juce::int64)std::ceil(seconds * o.rate);

    const juce::File out = fileFromArgument(*o.out);
    // A default File stands for no stats file, both when --stats is absent and when it is "-",
    // which sends the figures to stdout at the end.
    const juce::File statsFile = o.stats && *o.stats != "-" ? fileFromArgument(*o.stats) : juce::File();
    if (!folderExistsFor(out))
        return fail("cannot write " + quote(*o.out));
    if (statsFile != juce::File() && !folderExistsFor(statsFile))
        return fail("cannot write " + quote(*o.stats));

    juce::ScopedJuceInitialiser_GUI juceInit;
    const auto engine = SoundController::createEngine();
    SoundController sound(*engine);
    sound.setRandomSeed(o.seed);
    if (!loadSound(sound, o, error))
        return fail(error);
    // The sound plays without a formula it holds that did not compile: say which, and why.
    if (const juce::String message = sound.takeCompileMessage(); message.isNotEmpty())
        std::fprintf(stderr, "zimla-cli: %s\n", message.toRawUTF8());

    sound.setQuality(o.quality);
    if ((o.scaleFile || o.mapFile) && !applyTuning(sound, o, error))
        return fail(error);
    sound.setMpe(o.mpe);
    const int channels = 2;
    sound.prepareToPlay(o.rate, o.block);
    // The rate was read as a whole number, so the cast in this message drops nothing.
    if (!sound.isPrepared())
        return fail("the engine cannot play at " + std::to_string((int)o.rate) + " Hz with blocks of " +
                    std::to_string(o.block) + " samples");
    if (!applySettings(sound, o.settings, error))
        return fail(error);
    sound.setMultithreading(o.multithread);

    // Written beside the target and moved over it only when complete.
    juce::TemporaryFile temporary(out);
    // On an early return the writer, declared later, is destroyed first and closes the stream;
    // then the TemporaryFile deletes the partial file.
    auto stream = temporary.getFile().createOutputStream();
    juce::WavAudioFormat wav;
    // The writer takes over the stream only if it is created, so the stream keeps its owner until
    // the null check has passed. With 32 bits JUCE writes floating-point samples, so peaks above 1
    // are not clipped in the file.
    std::unique_ptr<juce::AudioFormatWriter> writer(
        stream != nullptr ? wav.createWriterFor(stream.get(), o.rate, 2, 32, {}, 0) : nullptr);
    if (writer == nullptr)
        return fail("cannot write " + quote(*o.out));
    stream.release(); // the writer owns it now

    juce::AudioBuffer<float> buffer(channels, o.block);
    juce::MidiBuffer midi;
    OutputStats stats;
    ProgressBar progress(isatty(STDERR_FILENO), total, o.rate);
    std::clock_t cpu = 0;
    // First event not yet handed over. It carries on from block to block, which works because the
    // schedule is sorted by time.
    size_t next = 0;
    // A voice silenced for a non-number: each slot is named once, with the first voice it hit.
    std::set<juce::String> slotsNamed;
    juce::uint64 silencedVoices = 0;
    for (juce::int64 start = 0; start < total; start += o.block)
    {
        // The last block may be shorter: 220500 samples in blocks of 512 make 430 full blocks and
        // one of 340.
        const int n = (int)std::min<juce::int64>(o.block, total - start);
        // The final flag lets the buffer shrink for that last block without a new allocation.
        buffer.setSize(channels, n, false, false, true);
        buffer.clear();
        midi.clear();
        for (; next < events.size(); ++next)
        {
            // Rounds to the nearest sample. An event at 0.5 seconds and 44100 Hz falls on sample
            // 22050, in the block that starts at 22016, so its offset is 34.
            const auto at = (juce::int64)std::llround(events[next].seconds * o.rate);
            if (at >= start + n)
                break;
            // Events before this block were taken by earlier ones, so the offset lies within
            // 0..n-1. MidiBuffer keeps the order of events added at one position, so a note-off
            // scheduled before a note-on at the same time still comes first.
            midi.addEvent(events[next].message, (int)(at - start));
        }
        // Times processBlock alone, leaving out statistics and file writing. std::clock measures
        // the processor time of the whole process, so with multithreading the work of all its
        // threads is added up.
        const std::clock_t before = std::clock();
        sound.processBlock(buffer, midi);
        cpu += std::clock() - before;
        // Takes the reported trips one by one until none is left, since a single block can silence
        // several voices.
        for (GuardTrip trip; sound.takeGuardTrip(trip);)
        {
            ++silencedVoices;
            // insert reports true the first time a name is added. Trips without a slot share the
            // empty name and so are also reported once.
            if (slotsNamed.insert(trip.slot ? slotName(*trip.slot) : juce::String()).second)
            {
                // Ends the bar's line first; otherwise the message would be appended to it.
                progress.interrupt();
                std::fprintf(stderr, "zimla-cli: %s\n", trip.message().toRawUTF8());
            }
        }

        stats.add(buffer, 2, n);
        if (!writer->writeFromAudioSampleBuffer(buffer, 0, n))
            return fail("cannot write " + quote(*o.out));
        progress.update(start + n);
    }
    // Must come before the move below: it also closes the temporary file.
    writer.reset(); // completes the header
    // Each slot named above accounts for one voice, so the total adds something only when it is
    // larger: three voices in two slots give two messages and this line.
    if (silencedVoices > slotsNamed.size())
        std::fprintf(stderr, "zimla-cli: %llu voices were silenced for non-numbers\n",
                     (unsigned long long)silencedVoices);

    const std::string json = statsJson(sound.facts(), stats, total, o.rate, (double)cpu / CLOCKS_PER_SEC);
    // Written before the sound is moved into place, so a failure here leaves an existing output
    // file as it was.
    if (statsFile != juce::File() && !statsFile.replaceWithText(json + "\n"))
        return fail("cannot write " + quote(*o.stats));
    if (!temporary.overwriteTargetFileWithTemporary())
        return fail("cannot write " + quote(*o.out));
    // Printed last, so figures on stdout mean that the WAV file is in place.
    if (o.stats && *o.stats == "-")
        std::printf("%s\n", json.c_str());
    return 0;
}
} // namespace zimla_cli
