// zimla-cli render, run as a program: where the notes land in the WAV file, MIDI files with
// their tempo maps and controllers, the three ways of naming a sound, host parameters, the
// stats and reproducible renders.
#include "CliTestSupport.h"
#include "engine/ZimlaEngine.h"
#include "presets/PresetText.h"

#include "presets/PresetFiles.h"

namespace
{
constexpr int sinWave = 16;

/** Upward zero crossings per second over [from, to) seconds. */
double frequencyOver(const std::vector<float>& x, double rate, double from, double to)
{
    int crossings = 0;
    for (auto i = (size_t)(from * rate) + 1; i < (size_t)(to * rate); ++i)
        crossings += x[i - 1] < 0.0f && x[i] >= 0.0f;
    return crossings / (to - from);
}

float peakOver(const std::vector<float>& x, double rate, double from, double to)
{
    float peak = 0.0f;
    for (auto i = (size_t)(from * rate); i < (size_t)(to * rate) && i < x.size(); ++i)
        peak = std::max(peak, std::abs(x[i]));
    return peak;
}
} // namespace

TEST_F(CliTest, RenderPlaysEachNoteFromItsSampleIntoAStereoFloatWav)
{
    // Blocks of 100 samples put the note-ons in the middle of host blocks.
    const auto r = run({"render", "--factory", "Sin Wave", "--notes", "69:0.25-0.5, 72:0.375-0.5:90",
                        "--tail", "0.25", "--rate", "48000", "--block", "100", "--out", "notes.wav"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const Wav wav = readWav(file("notes.wav"));
    EXPECT_EQ(wav.rate, 48000.0);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.bits, 32);
    EXPECT_TRUE(wav.isFloat);
    ASSERT_EQ(wav.left.size(), 36000u); // last note-off at 0.5 s, then the 0.25 s tail
    EXPECT_EQ(wav.left, wav.right);

    const int onset = firstSoundAt(wav.left, 0.0f);
    EXPECT_GE(onset, 12000);
    EXPECT_LE(onset, 12000 + 8);
    // The second note adds a second frequency from its own sample on.
    EXPECT_LT(peakOver(wav.left, 48000, 0.27, 0.37), peakOver(wav.left, 48000, 0.38, 0.49));
}

TEST_F(CliTest, RenderPlaysANoteOnAnOddSampleAt192kHzWithOneSampleBlocks)
{
    // Every other one-sample block holds no internal sample at this rate; a note-on there
    // waits for the next one, and the sound goes on across the empty blocks. The time is
    // written with an exponent, as another program would print it.
    const auto r = run({"render", "--factory", "Sin Wave", "--notes", "60:1.5625e-05-0.05", "--tail", "0",
                        "--rate", "192000", "--block", "1", "--out", "odd.wav"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Wav wav = readWav(file("odd.wav"));
    const int onset = firstSoundAt(wav.left, 0.0f);
    EXPECT_GE(onset, 3);
    EXPECT_LE(onset, 8);
    EXPECT_GT(peakOver(wav.left, 192000, 0.0, 0.05), 0.04f);
}

TEST_F(CliTest, RenderPlaysAMidiFileWithItsTempoMapAndControllers)
{
    // A sound silent until the modulation wheel moves, with the default pitch-bendable VCO1, at
    // full level while held and gone three columns into its release.
    zimla_presets::Bytes preset;
    zimla_presets::TextError error;
    ASSERT_TRUE(zimla_presets::textToBlock("PGNM \"Wheel\"\nCATG 8\nWVFM \"sin(VCO1) * mdw * ENV1\"\nFTYP 4\n"
                                           "VCO1 \"f * 1.1225 ^ ptb\"\nENV1 (0, 0) (172, 0)\n"
                                           "REL1 (0, 0) (3, 94) (37, 94)\n",
                                           preset, error))
        << error.message;
    ASSERT_TRUE(file("wheel.zmv").replaceWithData(preset.data(), preset.size()));

    // 96 ticks a quarter: the first quarter at 240 bpm (0.25 s), then 120 bpm (0.5 s a quarter).
    // The tempo map and the notes are in different tracks; the notes use channel 3.
    juce::MidiMessageSequence tempo, notes;
    tempo.addEvent(juce::MidiMessage::tempoMetaEvent(250000), 0);
    tempo.addEvent(juce::MidiMessage::tempoMetaEvent(500000), 96);
    notes.addEvent(juce::MidiMessage::noteOn(3, 69, (juce::uint8)100), 96); // 0.25 s
    notes.addEvent(juce::MidiMessage::controllerEvent(3, 1, 127), 144);     // 0.5 s
    notes.addEvent(juce::MidiMessage::pitchWheel(3, 16383), 192);           // 0.75 s
    notes.addEvent(juce::MidiMessage::controllerEvent(3, 64, 127), 216);    // 0.875 s
    notes.addEvent(juce::MidiMessage::noteOff(3, 69), 240);                 // 1 s
    notes.addEvent(juce::MidiMessage::controllerEvent(3, 64, 0), 288);      // 1.25 s
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote(96);
    midi.addTrack(tempo);
    midi.addTrack(notes);
    {
        juce::FileOutputStream stream(file("phrase.mid"));
        ASSERT_TRUE(stream.openedOk());
        ASSERT_TRUE(midi.writeTo(stream));
    }

    const auto r = run(
        {"render", "--preset", "wheel.zmv", "--midi", "phrase.mid", "--tail", "0.25", "--out", "midi.wav"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Wav wav = readWav(file("midi.wav"));
    ASSERT_EQ(wav.left.size(), 66150u); // the last event, the pedal at 1.25 s, then the tail

    // The wheel at 0.5 s (0.75 s if the tempo change were missed) lets the sound out.
    const int onset = firstSoundAt(wav.left, 0.0f);
    EXPECT_GE(onset, 22050);
    EXPECT_LE(onset, 22050 + 8);
    // The full bend raises the note by a whole tone.
    EXPECT_NEAR(frequencyOver(wav.left, 44100, 0.55, 0.74), 440.0, 10.0);
    EXPECT_NEAR(frequencyOver(wav.left, 44100, 0.78, 0.99), 440.0 * 1.1225, 10.0);
    // The pedal holds the note past its note-off until it is lifted (a voice plays a full-scale
    // formula at 0.05).
    EXPECT_GT(peakOver(wav.left, 44100, 1.05, 1.24), 0.045f);
    EXPECT_LT(peakOver(wav.left, 44100, 1.35, 1.5), 1e-3f);
}

TEST_F(CliTest, RenderPlaysTheSameSoundFromAFactoryNameAPresetFileOrAUserIndex)
{
    const auto block = factoryPresetBlock(sinWave);
    ASSERT_TRUE(file("sin.zmv").replaceWithData(block.getData(), block.getSize()));
    ASSERT_TRUE(userStore().createDirectory());
    ASSERT_TRUE(userStore().getChildFile("user0.zmv").replaceWithData(block.getData(), block.getSize()));

    const std::vector<std::string> phrase = {"--notes", "60:0-0.2,67:0.1-0.3:70", "--tail", "0.2"};
    auto withPhrase = [&](std::vector<std::string> args)
    {
        args.insert(args.begin(), "render");
        args.insert(args.end(), phrase.begin(), phrase.end());
        return run(args);
    };
    ASSERT_EQ(withPhrase({"--factory", "Sin Wave", "--out", "factory.wav"}).exitCode, 0);
    ASSERT_EQ(withPhrase({"--preset", "sin.zmv", "--out", "file.wav"}).exitCode, 0);
    ASSERT_EQ(withPhrase({"--user", "0", "--out", "user.wav"}).exitCode, 0);
    ASSERT_EQ(withPhrase({"--factory", "Space Invaders Lead", "--out", "other.wav"}).exitCode, 0);

    EXPECT_GT(firstSoundAt(readWav(file("factory.wav")).left), -1);
    EXPECT_EQ(bytesOf(file("factory.wav")), bytesOf(file("file.wav")));
    EXPECT_EQ(bytesOf(file("factory.wav")), bytesOf(file("user.wav")));
    EXPECT_NE(bytesOf(file("factory.wav")), bytesOf(file("other.wav")));
}

TEST_F(CliTest, RenderSaysWhichFormulaOfThePresetWasRefused)
{
    // Y2 reads the lower Y1 (fine) and Y3, which is then refused for reading Y2 back: the sound
    // plays with Y3 at its default, and stderr says why. (EXP1 comes last: only reading Y2
    // brings in slot Y1.)
    ASSERT_TRUE(file("loop.txt")
                    .replaceWithText("PGNM \"Loop\"\nCATG 9\nWVFM \"Y2 * 0.1\"\nFTYP 4\nPOLY 1\n"
                                     "EXP2 \"Y3 + Y1\"\nEXP3 \"Y2 * 2\"\nEXP1 \"2\"\n"));
    ASSERT_EQ(run({"pack", "loop.txt", "-o", "loop.zmv"}).exitCode, 0);
    const auto r = run({"render", "--preset", "loop.zmv", "--notes", "60:0-0.05", "--tail", "0", "--quality",
                        "classic", "--out", "loop.wav"}); // classic: the level is exact, no DC blocker
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err,
              "zimla-cli: Y3 \"Y2 * 2\": Please, no \"Y3\" that reads itself, directly or through other "
              "slots\n");
    EXPECT_NEAR(readWav(file("loop.wav")).left[100], 0.3 * 0.05, 1e-6); // Y2 = 1 + 2
}

TEST_F(CliTest, RenderNamesTheSlotThatProducedANonNumber)
{
    // Y1 turns negative under the logarithm 0.1 s into each note: both notes' voices are
    // silenced, the slot is named once, with the first voice, and the count follows.
    ASSERT_TRUE(file("bad.txt").replaceWithText("PGNM \"Bad\"\nCATG 9\nWVFM \"sin(VCO1) * 0.3 + Y1 * 0.01\"\n"
                                                "FTYP 0\nPOLY 1\nEXP1 \"log(0.1 - t0)\"\n"));
    ASSERT_EQ(run({"pack", "bad.txt", "-o", "bad.zmv"}).exitCode, 0);
    const auto r = run({"render", "--preset", "bad.zmv", "--notes", "60:0-0.5, 64:0.2-0.5", "--tail", "0",
                        "--out", "bad.wav"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "zimla-cli: Y1 produced a non-number (voice 1, MIDI 60)\n"
                     "zimla-cli: 2 voices were silenced for non-numbers\n");
    for (float x : readWav(file("bad.wav")).left)
        ASSERT_TRUE(std::isfinite(x) && std::abs(x) < 0.5f);
}

TEST_F(CliTest, SetChangesHostParametersAfterThePresetIsLoaded)
{
    const std::vector<std::string> base = {
        "render", "--factory", "Space Invaders Lead", "--notes", "57:0-0.3", "--tail", "0.1"};
    auto render = [&](const std::vector<std::string>& extra, const char* out)
    {
        auto args = base;
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), {"--out", out});
        const auto r = run(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return readWav(file(out)).left;
    };
    const auto plain = render({}, "plain.wav");
    const auto half = render({"--set", "volume=0.5"}, "half.wav");
    const auto filtered = render({"--set", "X1=0.9", "--set", "X2=0"}, "filtered.wav");

    ASSERT_EQ(plain.size(), half.size());
    ASSERT_GT(firstSoundAt(plain), -1);
    // The volume scales the clipped mix: every sample exactly halves.
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(half[i], plain[i] * 0.5f) << i;
    // X1 and X2 drive the preset's filter.
    EXPECT_NE(filtered, plain);
}

TEST_F(CliTest, StatsDescribeTheSamplesWritten)
{
    // A sine at twenty times full scale saturates; the volume comes after the saturation mark,
    // so saturations are counted though the output stays at half scale.
    zimla_presets::Bytes loud;
    zimla_presets::TextError error;
    ASSERT_TRUE(zimla_presets::textToBlock(
        "PGNM \"Loud\"\nCATG 8\nWVFM \"sin(VCO1) * 20\"\nFTYP 4\nVCO1 \"f\"\n", loud, error))
        << error.message;
    ASSERT_TRUE(file("loud.zmv").replaceWithData(loud.data(), loud.size()));
    const auto r =
        run({"render", "--preset", "loud.zmv", "--notes", "69:0-0.3", "--tail", "0.1", "--rate", "22050",
             "--set", "volume=0.5", "--quality", "classic", "--out", "s.wav", "--stats", "stats.json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const Wav wav = readWav(file("s.wav"));
    const juce::var stats = juce::JSON::parse(file("stats.json"));
    ASSERT_TRUE(stats.isObject()) << file("stats.json").loadFileAsString();

    double peak = 0.0, sum = 0.0;
    for (float x : wav.left)
    {
        peak = std::max(peak, (double)std::abs(x));
        sum += (double)x * x;
    }
    EXPECT_EQ((int)stats["samples"], (int)wav.left.size());
    EXPECT_EQ((int)wav.left.size(), 8820);
    EXPECT_DOUBLE_EQ((double)stats["seconds"], 0.4);
    EXPECT_NEAR((double)stats["peak"], peak, 1e-6);
    EXPECT_GT(peak, 0.45);
    EXPECT_LE(peak, 0.5);
    EXPECT_NEAR((double)stats["rms"], std::sqrt(sum / (double)wav.left.size()), 1e-6);
    EXPECT_EQ((int)stats["nonFinite"], 0);
    EXPECT_GT((int)stats["saturations"], 0);
    EXPECT_GE((double)stats["cpuSeconds"], 0.0);
    EXPECT_GE((double)stats["realtimeFactor"], 0.0);
    EXPECT_TRUE(stats.hasProperty("realtimeFactor"));

    // "-" prints the same object on standard output.
    const auto toStdout = run({"render", "--preset", "loud.zmv", "--notes", "69:0-0.3", "--tail", "0.1",
                               "--rate", "22050", "--quality", "classic", "--out", "s.wav", "--stats", "-"});
    ASSERT_EQ(toStdout.exitCode, 0) << toStdout.err;
    const juce::var printed = juce::JSON::parse(juce::String(toStdout.out));
    EXPECT_EQ((int)printed["samples"], 8820);
}

TEST_F(CliTest, RendersAreReproducibleBySeedAndTheSameOnVoiceThreads)
{
    // Randomatic draws a random filter range for every note; a chord spreads over voices.
    auto render = [&](std::vector<std::string> extra, const char* out)
    {
        std::vector<std::string> args = {
            "render", "--factory", "Randomatic", "--notes", "48:0-0.4,55:0.05-0.4,60:0.1-0.5,64:0.1-0.5:60",
            "--tail", "0.2",       "--block",    "256",     "--out",
            out};
        args.insert(args.end(), extra.begin(), extra.end());
        const auto r = run(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return bytesOf(file(out));
    };
    const auto first = render({"--seed", "7"}, "a.wav");
    EXPECT_EQ(render({"--seed", "7"}, "b.wav"), first);
    EXPECT_EQ(render({"--seed", "7", "--multithread"}, "threaded.wav"), first);
    EXPECT_NE(render({"--seed", "8"}, "other.wav"), first);
    // No seed means one fixed seed.
    EXPECT_EQ(render({}, "c.wav"), render({}, "d.wav"));
}

TEST_F(CliTest, QualityChoosesTheOutputStageAndCleanIsTheDefault)
{
    auto render = [&](std::vector<std::string> quality, const std::string& out)
    {
        std::vector<std::string> args = {"render", "--factory", "Sin Wave", "--notes", "93:0-0.2",
                                         "--tail", "0",         "--out",    out};
        args.insert(args.end(), quality.begin(), quality.end());
        return run(args);
    };
    const auto plain = render({}, "default.wav");
    const auto clean = render({"--quality", "clean"}, "clean.wav");
    const auto classic = render({"--quality", "classic"}, "classic.wav");
    for (const auto* r : {&plain, &clean, &classic})
        ASSERT_EQ(r->exitCode, 0) << r->err;
    EXPECT_EQ(readWav(file("default.wav")).left, readWav(file("clean.wav")).left);
    EXPECT_NE(readWav(file("classic.wav")).left, readWav(file("clean.wav")).left);

    const auto bad = render({"--quality", "loud"}, "bad.wav");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_EQ(bad.err, "zimla-cli: bad value \"loud\" for --quality: expected classic or clean\n");
    EXPECT_FALSE(file("bad.wav").exists());
}

TEST_F(CliTest, SclAndKbmPlayTheNotesInTheScaleAndADamagedFileIsRefusedByLine)
{
    // A 19-tone equal scale with the map's A above middle C at 440 Hz: key 79, nineteen steps up
    // from key 60, sounds an octave above it.
    std::string scale = "19-EDO\n19\n";
    for (int i = 1; i < 19; ++i)
        scale += std::to_string(1200.0 * i / 19.0) + "\n";
    scale += "2/1\n";
    ASSERT_TRUE(file("19.scl").replaceWithText(scale));
    ASSERT_TRUE(file("a440.kbm").replaceWithText("0\n0\n127\n60\n69\n440.0\n0\n"));
    const auto r = run({"render", "--factory", "Sin Wave", "--notes", "69:0-0.5", "--tail", "0", "--scl",
                        "19.scl", "--kbm", "a440.kbm", "--out", "a.wav"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto equal = run({"render", "--factory", "Sin Wave", "--notes", "78:0-0.5", "--tail", "0", "--scl",
                            "19.scl", "--kbm", "a440.kbm", "--out", "b.wav"});
    ASSERT_EQ(equal.exitCode, 0) << equal.err;
    // Key 69 at 440 Hz, key 78 nine steps of 19 higher.
    EXPECT_NEAR(frequencyOver(readWav(file("a.wav")).left, 44100, 0.05, 0.3), 440.0, 8.0);
    EXPECT_NEAR(frequencyOver(readWav(file("b.wav")).left, 44100, 0.05, 0.3), 440.0 * std::exp2(9.0 / 19.0),
                8.0);

    ASSERT_TRUE(file("bad.scl").replaceWithText("Broken\n3\n100.0\nthird\n1200.0\n"));
    const auto bad = run(
        {"render", "--factory", "Sin Wave", "--notes", "60:0-0.5", "--scl", "bad.scl", "--out", "bad.wav"});
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_EQ(bad.err,
              "zimla-cli: \"bad.scl\": Scale refused, line 4: \"third\" is neither cents nor a ratio\n");
    EXPECT_FALSE(file("bad.wav").exists());
}
