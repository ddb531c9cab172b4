// zimla-cli check, dump, pack and list, run as a program, and the failures every command
// reports the same way: one line on stderr, exit code 2, no output file touched.
#include "CliTestSupport.h"
#include "presets/PresetFiles.h"
#include "presets/PresetStores.h"
#include "presets/PresetText.h"

namespace
{
// Turns preset text into the binary block that a preset file holds. A text error is reported with
// EXPECT_TRUE, since ASSERT_TRUE cannot be used in a function that returns a value; the test then
// goes on but is already marked as failed.
juce::MemoryBlock blockFromText(const std::string& text)
{
    zimla_presets::Bytes bytes;
    zimla_presets::TextError error;
    EXPECT_TRUE(zimla_presets::textToBlock(text, bytes, error)) << error.message;
    // MemoryBlock copies the bytes, so the result stays valid after the local buffer is gone.
    return juce::MemoryBlock(bytes.data(), bytes.size());
}

// Splits output into its non-empty lines. The final newline adds no element, and blank lines do
// not count: "a\n\nb\n" gives two entries.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    for (const auto& l : juce::StringArray::fromLines(juce::String(text)))
        if (l.isNotEmpty())
            lines.push_back(l.toStdString());
    return lines;
}
} // namespace

// Runs the program once for each case. A verdict goes to standard output either way: exit code 0
// with "ok" and the properties found, or 1 with the refusal. Exit code 2 is kept for the failures
// tested at the end.
TEST_F(CliTest, CheckCompilesIntoTheSlotWithEverySlotRule)
{
    struct Case
    {
        const char* slot; // nullptr: the default, wvfm
        const char* formula;
        int exitCode;
        const char* output;
    };
    // The slot order rule, traced: slot y3 may read Y4 (4 > 3), but not Y2 (2 <= 3), and vco3 may
    // not read VCO3 (3 <= 3). It also holds across the two kinds, so Y9 may not read VCO1. In the
    // last case the three-byte sequence stands five times, and each of its 15 bytes shows as its
    // own U+FFFD.
    const Case cases[] = {
        {nullptr, "sin(VCO1) * ENV1", 0, "ok Valid HighFreq"},
        {nullptr, "2 + 3", 0, "ok Valid Integer PositiveOrNull Positive"},
        {nullptr, "VCO1", 1, "syntax error : Wave Form can not be a S1 valued number."},
        {nullptr, "2 + foo", 1, "syntax error : \" foo\" not recognized"},
        {"freq", "VCO1 * 2", 1, "syntax error : Frequency can not be a S1 valued number."},
        {"reso", "X2", 0, "ok Valid PositiveOrNull"},
        {"vco1", "VCO2 + 0.5", 1, "syntax error : VCO's frequencies can not be a S1 valued number."},
        {"vco3", "f * 2", 0, "ok Valid Positive"},
        {"vco3", "VCO3 * 2", 1, "Please, no \"Yj\" or \"VCOj\" in \"Yi\" or \"VCOi freq\" if j <= i"},
        {"y3", "Y2 * 2", 1, "Please, no \"Yj\" or \"VCOj\" in \"Yi\" or \"VCOi freq\" if j <= i"},
        {"y3", "Y4 * 2", 0, "ok Valid Integer PositiveOrNull Positive"},
        {"y1", "1 / Y5", 0, "ok Valid"},
        {"y2", "dec(t)", 0, "ok Valid S1"},
        {"vco2", "f * 2 ^ (sld - 0.5)", 0, "ok Valid"}, // the slide, controller 74
        {nullptr, "sin(VCO1) * sld * aft", 0, "ok Valid HighFreq"},
        {"Y9", "VCO1", 1, "Please, no \"Yj\" or \"VCOj\" in \"Yi\" or \"VCOi freq\" if j <= i"},
        // The message quotes the text as typed. Bytes that are not UTF-8 each show as U+FFFD;
        // overlong forms, as here, make a copy sized by decoding come out too small.
        {nullptr, "2 + \u00e9t\u00e9", 1, "syntax error : \" \u00e9t\u00e9\" not recognized"},
        {nullptr, "2 + \xE0\x97\x97\xE0\x97\x97\xE0\x97\x97\xE0\x97\x97\xE0\x97\x97", 1,
         "syntax error : \" \uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"
         "\uFFFD\uFFFD\uFFFD\" not recognized"},
    };
    for (const auto& c : cases)
    {
        // A null slot is replaced by its name here, because a std::string must not be built from a
        // null pointer.
        SCOPED_TRACE(std::string(c.slot ? c.slot : "wvfm") + " " + c.formula);
        std::vector<std::string> args = {"check"};
        // For a null slot the option is left out altogether, so the program has to choose the
        // default itself.
        if (c.slot != nullptr)
            args.insert(args.end(), {"--slot", c.slot});
        // The formula is one argument, spaces included, as if quoted in a shell.
        args.push_back(c.formula);
        const auto r = run(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        // The whole output is compared, so an extra line or a missing final newline fails too.
        EXPECT_EQ(r.out, std::string(c.output) + "\n");
    }
}

// Goes from block to text and back through two runs of the program. Each step needs the file
// written by the one before, hence the ASSERTs.
TEST_F(CliTest, DumpThenPackGivesBackTheFactoryBlockByteForByte)
{
    int size = 0;
    const char* bytes = factoryPresetBytes(4, size);
    ASSERT_NE(bytes, nullptr);
    ASSERT_TRUE(file("lead.zmv").replaceWithData(bytes, (size_t)size));

    const auto dumped = run({"dump", "lead.zmv"});
    ASSERT_EQ(dumped.exitCode, 0) << dumped.err;
    // The name must be the first chunk of the dump.
    EXPECT_EQ(linesOf(dumped.out).front(), "PGNM \"Space Invaders Lead\"");
    ASSERT_TRUE(file("lead.txt").replaceWithText(dumped.out));

    const auto packed = run({"pack", "lead.txt", "-o", "back.zmv"});
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    // Compares size and content, so a chunk that is lost, reordered or rounded on the way through
    // the text shows up here.
    EXPECT_EQ(bytesOf(file("back.zmv")), juce::MemoryBlock(bytes, (size_t)size));
}

// The user files have indexes 0, 1, 2 and 4. Index 1 is a deleted preset: it is left out, but the
// listing goes on and index 2 keeps its number. Index 3 has no file, which ends the listing, so
// index 4 never appears.
TEST_F(CliTest, ListShowsTheFactoryPresetsThenTheUserStoreUpToItsFirstGap)
{
    ASSERT_TRUE(userStore().createDirectory());
    // ASSERT_TRUE leaves only this lambda, not the test; a failed write still marks the test as
    // failed.
    auto writeUser = [&](int index, const juce::MemoryBlock& block)
    {
        ASSERT_TRUE(userStore()
                        .getChildFile("user" + juce::String(index) + ".zmv")
                        .replaceWithData(block.getData(), block.getSize()));
    };
    writeUser(0, blockFromText("PGNM \"My Pad\"\nCATG 2\nWVFM \"0\"\n"));
    writeUser(1, makeDeletedPresetBlock());
    writeUser(2, blockFromText("PGNM \"After The Gap Of A Deleted One\"\nCATG 6\n"));
    writeUser(4, blockFromText("PGNM \"Beyond A Missing Index\"\nCATG 1\n"));

    const auto r = run({"list"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto lines = linesOf(r.out);
    // Two user presets are expected after the factory ones. The size is asserted first because the
    // checks below index up to lines[87].
    ASSERT_EQ(lines.size(), (size_t)factoryPresetCount + 2);
    EXPECT_EQ(lines[0], "factory   0  Basses     Growl Bass FM");
    EXPECT_EQ(lines[4], "factory   4  Leads      Space Invaders Lead");
    EXPECT_EQ(lines[85], "factory  85  Leads      Chinese Lead");
    EXPECT_EQ(lines[86], "user      0  Pads       My Pad");
    EXPECT_EQ(lines[87], "user      2  Drums      After The Gap Of A Deleted One");
}

// Every command here must fail. The keep files exist beforehand, so a command that opens its
// output before it has checked its input would be caught emptying or replacing one.
TEST_F(CliTest, FailuresExitWithTwoAndOneLineAndLeaveOutputFilesAlone)
{
    ASSERT_TRUE(file("keep.wav").replaceWithText("an earlier render"));
    ASSERT_TRUE(file("keep.zmv").replaceWithText("an earlier preset"));
    ASSERT_TRUE(file("keep.json").replaceWithText("earlier stats"));
    ASSERT_TRUE(file("bad.txt").replaceWithText("PGNM \"Fine\"\nCATG nine\n"));
    ASSERT_TRUE(file("not-midi.mid").replaceWithText("MThd? no"));
    ASSERT_TRUE(file("empty.txt").create());
    ASSERT_TRUE(file("blank.txt").replaceWithText("\n\n"));

    using Args = std::vector<std::string>;
    // Each render built here aims at keep.wav, which puts an existing file at stake.
    auto render = [](Args extra)
    {
        Args args = {"render", "--out", "keep.wav"};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    // Valid halves of a command line. A case combines them with one mistake, so that the mistake
    // is what causes the failure.
    const Args sound = {"--factory", "Sin Wave"}, notes = {"--notes", "60:0-0.1"};
    // Takes the first list by value and appends the others, so sound and notes stay unchanged for
    // the next case.
    auto with = [](Args a, const Args& b, const Args& c = {})
    {
        a.insert(a.end(), b.begin(), b.end());
        a.insert(a.end(), c.begin(), c.end());
        return a;
    };
    const Args cases[] = {
        // Sources of sound and notes.
        render(with({"--preset", "missing.zmv"}, notes)),
        render(with({"--factory", "No Such Sound"}, notes)),
        render(with({"--user", "3"}, notes)),
        render(with(sound, {"--midi", "missing.mid"})),
        render(with(sound, {"--midi", "not-midi.mid"})),
        render(with(sound, {"--preset", "keep.zmv"}, notes)),
        render(notes),
        render(with(sound, {"--user", "0"}, notes)),
        render(with(sound, notes, {"--midi", "not-midi.mid"})),
        render(sound),
        // Malformed note lists.
        render(with(sound, {"--notes", "60:0.5-0.2"})),
        render(with(sound, {"--notes", "60:0-1:0"})),
        render(with(sound, {"--notes", "128:0-1"})),
        render(with(sound, {"--notes", "60:0-1:90:1"})),
        render(with(sound, {"--notes", "60:0-1,"})),
        render(with(sound, {"--notes", "60:-1-1"})),
        render(with(sound, {"--notes", "c4:0-1"})),
        render(with(sound, {"--notes", "60:0:1"})),
        // Options and numbers.
        render(with(sound, notes, {"--loud"})),
        render(with(sound, notes, {"--rate"})),
        render(with(sound, notes, {"--rate", "12abc"})),
        render(with(sound, notes, {"--rate", "44100.5"})),
        render(with(sound, notes, {"--block", "-1"})),
        render(with(sound, notes, {"--block", "0"})),
        render(with(sound, notes, {"--tail", "nan"})),
        render(with(sound, notes, {"--tail", "-1"})),
        render(with(sound, notes, {"--seed", "-3"})),
        render(with(sound, notes, {"--seed", " 3"})),
        render(with(sound, notes, {"--tail", "1", "--tail", "2"})),
        render(with(sound, notes, {"--stats"})),
        render(with(sound, notes, {"--stats", "no-such-folder/stats.json"})),
        Args{"render", "--factory", "Sin Wave", "--notes", "60:0-0.1", "--stats", "keep.json"},
        Args{"render", "--factory", "Sin Wave", "--notes", "60:0-0.1", "--out", "no-such-folder/x.wav"},
        // Host parameters.
        render(with(sound, notes, {"--set", "X10=0.5"})),
        render(with(sound, notes, {"--set", "volume=1.5"})),
        render(with(sound, notes, {"--set", "volume=-0.1"})),
        render(with(sound, notes, {"--set", "volume"})),
        render(with(sound, notes, {"--set", "Volume=0.5"})),
        // The other commands.
        Args{"check", "--slot", "vco0", "1"},
        Args{"check", "--slot", "wvfm"},
        Args{"check", "1", "2"},
        Args{"dump", "missing.zmv"},
        Args{"dump"},
        Args{"pack", "bad.txt", "-o", "keep.zmv"},
        Args{"pack", "missing.txt", "-o", "keep.zmv"},
        Args{"pack", "bad.txt"},
        Args{"pack", "bad.txt", "-o"},
        Args{"pack", "empty.txt", "-o", "keep.zmv"}, // no chunks: keep.zmv must not be emptied
        Args{"pack", "blank.txt", "-o", "keep.zmv"},
        Args{"list", "extra"},
        Args{"play"},
    };

    // Records the path and bytes of each file under the folder, so a new, missing or changed file
    // makes two snapshots differ.
    auto folderContent = [&]
    {
        // As text: comparing an empty MemoryBlock (empty.txt) hands memcmp a null pointer.
        std::vector<std::pair<juce::String, std::string>> content;
        for (const auto& f : dir.findChildFiles(juce::File::findFiles, true))
        {
            const auto bytes = bytesOf(f);
            content.emplace_back(
                f.getFullPathName(),
                bytes.isEmpty() ? std::string()
                                : std::string(static_cast<const char*>(bytes.getData()), bytes.getSize()));
        }
        return content;
    };
    // Taken after the input files are written and before the first run; a later snapshot would
    // hide changes.
    const auto before = folderContent();
    for (const auto& args : cases)
    {
        // Joins the arguments into one line, so a failure shows the command that caused it.
        SCOPED_TRACE(juce::StringArray(
                         [&]
                         {
                             juce::StringArray a;
                             for (const auto& s : args)
                                 a.add(s);
                             return a;
                         }())
                         .joinIntoString(" "));
        const auto r = run(args);
        EXPECT_EQ(r.exitCode, 2);
        // Errors must not mix with the output that another program may read.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(linesOf(r.err).size(), 1u) << r.err;
        // Searching backwards from position 0 can match only at the start, so 0 means the line
        // begins with the program's name.
        EXPECT_EQ(r.err.rfind("zimla-cli: ", 0), 0u) << r.err;
        // Checked separately because linesOf gives the same count with or without the final
        // newline.
        EXPECT_EQ(r.err.back(), '\n');
    }
    EXPECT_EQ(folderContent(), before);
}
