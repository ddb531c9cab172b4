// The preset stores: user files in a folder (enumeration, tombstones, slot reuse, writes that
// never lose the old preset) and the 86 compiled-in factory presets.
#include "engine/RenderTestUtil.h"
#include "presets/PresetFiles.h"
#include "presets/PresetStores.h"
#include "presets/PresetTestSupport.h"
#include "UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>

using namespace std::string_literals;

namespace
{
/** A user store in a fresh temporary folder, never the user's own. */
struct UserStore : ::testing::Test
{
    // Only a path is chosen here; nothing is created on disk, which is what lets the first test
    // see the folder appear on first use. The override set by setUserPresetFolder() lies outside
    // the fixture, so it outlives a test unless it is undone.
    UserStore()
    {
        folder = uniqueTempFolder("zimla-user-store");
        setUserPresetFolder(folder);
    }
    // The override goes first, then the files. An empty File selects the default folder again, so
    // code that runs after this test is not left pointing at a folder that has been deleted.
    ~UserStore() override
    {
        setUserPresetFolder({});
        folder.deleteRecursively();
    }

    // Builds the block through a real engine instead of by hand, so it holds what the engine
    // itself writes, including a waveform formula that the load test can look for afterwards.
    // factoryFlag lets a user preset claim to be a factory one.
    static juce::MemoryBlock preset(const juce::String& name, int category, bool factoryFlag = false)
    {
        ZimlaEngine q;
        q.document().presetName = name;
        q.document().presetCategory = category;
        q.document().isFactoryPreset = factoryFlag;
        q.setFormula(q.sound().waveform(), -1, "sin(VCO1) * ENV1");
        return stateOf(q, true, false);
    }

    /** The user presets an enumeration lists: (index, name) until the first failure, without
        deleted slots. */
    static std::vector<std::pair<int, juce::String>> listed()
    {
        std::vector<std::pair<int, juce::String>> result;
        juce::String name;
        int category = 0;
        // A deleted slot still reads successfully, but with a category that is not below
        // numPresetCategories. It is therefore skipped and the loop goes on; only a failed read
        // ends it. With a deleted slot 1 between presets 0 and 2, the result holds indices 0 and
        // 2.
        for (int i = 0; readPresetNameAndCategory(false, i, name, category); ++i)
            if (category < numPresetCategories)
                result.emplace_back(i, name);
        return result;
    }

    // The same folder the store is pointed at, so tests can look at the files directly, without
    // going through the store.
    juce::File folder;
};

using Listed = std::vector<std::pair<int, juce::String>>;
} // namespace

TEST_F(UserStore, FolderIsCreatedOnFirstUseAndStartsEmpty)
{
    // This check has to come before userPresetFile(): asking for a file's path is already enough
    // to create the folder, as the isDirectory() check after it shows.
    EXPECT_FALSE(folder.exists());
    EXPECT_EQ(userPresetFile(3), folder.getChildFile("user3.zmv"));
    EXPECT_TRUE(folder.isDirectory());
    EXPECT_TRUE(listed().empty());

    setUserPresetFolder({});
    EXPECT_EQ(userPresetFolder(),
              juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory).getChildFile("Zimla"));
    // Back to the temporary folder at once, so the default folder is in force only for the path
    // comparison above and no preset is written there.
    setUserPresetFolder(folder);
}

// The list has no notion of gaps. Preset 2 is on disk from the start, but stays unlisted until
// slot 1 holds a complete preset; then 1 and 2 both appear.
TEST_F(UserStore, EnumerationStopsAtTheFirstMissingOrNamelessFile)
{
    ASSERT_TRUE(writeUserPreset(preset("Zero", 0), 0));
    ASSERT_TRUE(writeUserPreset(preset("Two", 2), 2));
    EXPECT_EQ(listed(), (Listed{{0, "Zero"}}));

    // A file whose name is not followed by a category ends the list too, its name still read.
    ASSERT_TRUE(writeUserPreset(BlockBuilder().text("PGNM", "One").block, 1));
    EXPECT_EQ(listed(), (Listed{{0, "Zero"}}));
    juce::String name;
    // A value no preset here uses, so the check below can tell "left alone" from "read as zero".
    // The name is already filled in when the read fails, so a caller must go by the return value
    // and not by a non-empty name.
    int category = -1;
    EXPECT_FALSE(readPresetNameAndCategory(false, 1, name, category));
    EXPECT_EQ(name, "One");
    EXPECT_EQ(category, -1);

    ASSERT_TRUE(writeUserPreset(preset("One", 1), 1));
    EXPECT_EQ(listed(), (Listed{{0, "Zero"}, {1, "One"}, {2, "Two"}}));
}

TEST_F(UserStore, ANewPresetClaimsTheFirstFreeNumberOfTheFolderAsItIsNow)
{
    // Each claim reads the folder again: a deleted slot first, then the number after the last
    // file; a file that cannot be read is nobody's free slot.
    ASSERT_TRUE(writeUserPreset(preset("Zero", 0), 0));
    // Sets up the three kinds of slot a claim can meet: 0 is taken, 1 is deleted and 2 is a file
    // that does not parse.
    ASSERT_TRUE(writeUserPreset(makeDeletedPresetBlock(), 1));
    ASSERT_TRUE(folder.getChildFile("user2.zmv").replaceWithText("not a preset"));
    const struct
    {
        const char* name;
        int number;
    } claims[] = {{"First", 1}, {"Second", 3}, {"Third", 4}};
    // The claims depend on each other, as each one writes its file. "First" takes the deleted slot
    // 1; "Second" finds 0 and 1 in use, passes over the unreadable 2 and gets 3; "Third" then gets
    // 4.
    for (const auto& claim : claims)
        EXPECT_EQ(writeNewUserPreset(preset(claim.name, 2)), claim.number) << claim.name;
    EXPECT_EQ(folder.getChildFile("user2.zmv").loadFileAsString(), "not a preset");
    juce::String name;
    int category = 0;
    ASSERT_TRUE(readPresetNameAndCategory(false, 1, name, category));
    EXPECT_EQ(name, "First");
    // Existence is a matter of the file, not of its content: slot 2 counts although it cannot be
    // read as a preset. Slot 5 is the first number that none of the claims reached.
    EXPECT_TRUE(userPresetFileExists(2));
    EXPECT_FALSE(userPresetFileExists(5));
    // Nothing is left behind: no temporary file, no tombstone moved aside.
    EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, false, ".*").size(), 0);

    // An overwrite replaces only the preset it names.
    EXPECT_FALSE(overwriteUserPreset(preset("Other", 2), 1, "Zero"));
    // The last argument is the name the slot is expected to hold. Slot 1 holds "First" at this
    // point, so the call naming "Zero" was refused and this one goes through. The name guards
    // against replacing a preset that has changed since the caller last looked.
    EXPECT_TRUE(overwriteUserPreset(preset("First again", 2), 1, "First"));
    ASSERT_TRUE(readPresetNameAndCategory(false, 1, name, category));
    EXPECT_EQ(name, "First again");
}

TEST_F(UserStore, DeletedPresetIsATombstoneWhoseSlotIsReused)
{
    // Three presets, so that the deleted one lies in the middle and the list has to carry on past
    // it.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(writeUserPreset(preset("P" + juce::String(i), 4), i));
    ASSERT_TRUE(writeUserPreset(makeDeletedPresetBlock(), 1));

    juce::MemoryBlock stored;
    ASSERT_TRUE(folder.getChildFile("user1.zmv").loadFileAsData(stored));
    // Spelled out byte by byte instead of calling makeDeletedPresetBlock() again, so a change in
    // what that function makes, and not only in how it is stored, fails the comparison.
    const unsigned char tombstone[] = {'P', 'G', 'N', 'M', 15,  0,   0,   0,   'D', 'E', 'L',
                                       'E', 'T', 'E', 'D', ' ', 'P', 'R', 'E', 'S', 'E', 'T',
                                       0,   'C', 'A', 'T', 'G', 10,  0,   0,   0};
    EXPECT_EQ(stored, juce::MemoryBlock(tombstone, sizeof tombstone));
    // The presets after a deleted slot keep their numbers: "P2" is still 2 and does not move down
    // to 1.
    EXPECT_EQ(listed(), (Listed{{0, "P0"}, {2, "P2"}}));

    ASSERT_TRUE(writeUserPreset(preset("New", 5), 1));
    EXPECT_EQ(listed(), (Listed{{0, "P0"}, {1, "New"}, {2, "P2"}}));
}

TEST_F(UserStore, LoadMarksWhereThePresetCameFrom)
{
    ASSERT_TRUE(writeUserPreset(preset("Mine", 2, true), 0)); // says FACT 1
    ZimlaEngine p;
    p.load(false, 0);
    EXPECT_EQ(p.document().presetName, "Mine");
    EXPECT_EQ(p.sound().waveform()->text, "sin(VCO1) * ENV1");
    // The origin comes from the first argument of load(), not from the block. This preset was
    // stored with the factory flag set and still counts as a user preset; the factory preset below
    // has no flag and still counts as factory.
    EXPECT_FALSE(p.document().isFactoryPreset);

    p.load(true, 16); // "Sin Wave" carries no FACT chunk at all
    EXPECT_EQ(p.document().presetName, "Sin Wave");
    EXPECT_TRUE(p.document().isFactoryPreset);

    // Nothing to read: the sound stays.
    for (auto [factory, index] :
         {std::pair{false, 1}, std::pair{false, -1}, std::pair{true, 86}, std::pair{true, -1}})
    {
        // The four pairs are a user number without a file, a factory number one past the last
        // (they run from 0 to 85), and -1 for both stores. In each case the "Sin Wave" loaded
        // above must survive, along with its factory mark.
        p.load(factory, index);
        EXPECT_EQ(p.document().presetName, "Sin Wave");
        EXPECT_TRUE(p.document().isFactoryPreset);
        // Unlike the file with a name but no category in the enumeration test, there is nothing to
        // read here at all, so even the name must keep its old value.
        juce::String name = "untouched";
        int category = -1;
        EXPECT_FALSE(readPresetNameAndCategory(factory, index, name, category));
        EXPECT_EQ(name, "untouched");
    }
}

TEST_F(UserStore, FailedWriteLeavesTheOldPresetIntact)
{
    const auto old = preset("Old", 1);
    ASSERT_TRUE(writeUserPreset(old, 0));

    // No file may grow any more: the new content cannot be written in full.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the file size limit raises SIGXFSZ, whose default action ends the process. With
    // the signal ignored, the write call returns an error instead, and that error is what the
    // store has to handle.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved;
    // Only the soft limit is lowered. The hard limit keeps its value, because a process without
    // privileges could not raise it again afterwards.
    tight.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    // The result is kept and checked only after the limit is lifted. A failing assertion here
    // would leave the test early with the limit still in force, and test output going to a file
    // would be cut off as well.
    const bool written = writeUserPreset(preset("New but lost", 1), 0);
    // The limit is restored before the signal handler, so there is no moment at which a write
    // could still hit the limit with the default action back in place.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    juce::MemoryBlock stored;
    ASSERT_TRUE(folder.getChildFile("user0.zmv").loadFileAsData(stored));
    EXPECT_EQ(stored, old);
    // The one entry is user0.zmv itself, so the failed write has left no second visible file next
    // to it.
    EXPECT_EQ(
        folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories + juce::File::ignoreHiddenFiles), 1);

    EXPECT_FALSE(writeUserPreset(old, -1));

    // A store that cannot be a folder takes nothing.
    folder.deleteRecursively();
    // A plain file now occupies the folder's path, so the store can neither use it as a folder nor
    // create one there.
    ASSERT_TRUE(folder.replaceWithText("not a folder"));
    EXPECT_FALSE(writeUserPreset(old, 0));
    EXPECT_TRUE(listed().empty());
    folder.deleteFile();
}

TEST(PresetFiles, CreateFileBufferReadsWholeFilesOnly)
{
    const auto dir = uniqueTempFolder("zimla-buffer");
    ASSERT_TRUE(dir.createDirectory());
    const auto file = dir.getChildFile("a.zmv");
    ASSERT_TRUE(file.replaceWithText("PGNM"));

    // Starts at a value that no file size can have, so the 4 below must have come from the call.
    int size = -1;
    auto buffer = createFileBuffer(file, size);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(std::memcmp(buffer.get(), "PGNM", 4), 0);

    // Set once for the three failing calls and checked after the last of them: an empty path, a
    // directory and a missing file each give a null buffer and must not touch the size.
    size = -1;
    EXPECT_EQ(createFileBuffer({}, size), nullptr);
    EXPECT_EQ(createFileBuffer(dir, size), nullptr);
    EXPECT_EQ(createFileBuffer(dir.getChildFile("missing.zmv"), size), nullptr);
    EXPECT_EQ(size, -1);
    dir.deleteRecursively();
}

//==============================================================================
// Factory presets

namespace
{
// One row of expected values. The index is written out instead of being taken from the row's
// position, and it is the number passed to the store.
struct FactoryEntry
{
    int index;
    const char* name;
    // Position in presetCategoryNames, for example 4 for "Keyboards" and 9 for "Templates".
    int category;
};

// Every factory preset by index, with its name and category.
const FactoryEntry factoryPresets[] = {
    {0, "Growl Bass FM", 0},
    {1, "Violin", 5},
    {2, "Taurus", 3},
    {3, "Lunar Orbit", 1},
    {4, "Space Invaders Lead", 1},
    {5, "Theremin", 1},
    {6, "Whistlers", 8},
    {7, "Funky Fun Man", 4},
    {8, "Gangnam Style", 1},
    {9, "I Like The Electronics", 1},
    {10, "Aluminium Lead", 1},
    {11, "Lonely Pad", 2},
    {12, "Nexus", 2},
    {13, "Icy Underground City", 4},
    {14, "Harp", 5},
    {15, "Kick", 6},
    {16, "Sin Wave", 9},
    {17, "Cellophone", 5},
    {18, "Bright Brass", 3},
    {19, "Frequency Modulation", 9},
    {20, "Jump", 4},
    {21, "Frost Keys", 4},
    {22, "B3 Organ", 4},
    {23, "TurboPhiliOrgan", 4},
    {24, "Piano", 4},
    {25, "E.Piano", 4},
    {26, "Wurlitzer", 4},
    {27, "Majestic Keyboard", 4},
    {28, "Arctique Keys", 4},
    {29, "Clavieristitude", 4},
    {30, "Despicable Me", 4},
    {31, "Shooting Star", 4},
    {32, "Square Garden", 3},
    {33, "Guitar2", 5},
    {34, "Bass Guitar", 0},
    {35, "Long Warm Bass", 0},
    {36, "Big Blue Bass", 0},
    {37, "Fat Smooth Bass", 0},
    {38, "Growl Bass", 0},
    {39, "FM superboost", 0},
    {40, "FM Motor", 7},
    {41, "FM Synthesis", 9},
    {42, "DistoLP", 8},
    {43, "DistoHP", 8},
    {44, "Ring Modulator", 9},
    {45, "Annoying Frog", 7},
    {46, "Weeping Willows", 7},
    {47, "Clean Brass", 3},
    {48, "Ice Age", 8},
    {49, "R2D2", 7},
    {50, "Hi Hat", 6},
    {51, "Randomatic", 8},
    {52, "FM Lead", 1},
    {53, "Royale Deluxe", 8},
    {54, "Empty", 9},
    {55, "Fourier from Sawtooth to Triangle with Fake Filter", 9},
    {56, "Fourier Sawtooth", 9},
    {57, "Fourier Pulse with Fake Filter", 9},
    {58, "Fourier Triangle", 9},
    {59, "Fourier Pulse", 9},
    {60, "Fourier from Sawtooth to Triangle", 9},
    {61, "Fourier Sawtooth with Fake Filter", 9},
    {62, "Fourier Square with Fake Filter", 9},
    {63, "Fourier Triangle with Fake Filter", 9},
    {64, "Fourier Square", 9},
    {65, "Heavy Bass Guitar", 0},
    {66, "Guitar Chorus", 5},
    {67, "November Rain", 1},
    {68, "Sultans of Swing", 1},
    {69, "No Name2", 4},
    {70, "No Name6", 3},
    {71, "Flute", 1},
    {72, "Xylo", 4},
    {73, "Baby Keyboard", 4},
    {74, "No Name7", 1},
    {75, "No Name8", 1},
    {76, "Echo", 4},
    {77, "No Name5", 4},
    {78, "No Name3", 4},
    {79, "No Name4", 1},
    {80, "Quartz drop", 8},
    {81, "Ghost", 4},
    {82, "FM Adventure", 8},
    {83, "Vortex Lead", 1},
    {84, "No Name1", 4},
    {85, "Chinese Lead", 1},
};

} // namespace

TEST(FactoryPresets, EveryIndexHasItsNameAndCategory)
{
    // Ties the table to the compiled-in count: a preset added without a row here fails at once.
    // The tests below that loop over the table rely on this for covering all presets.
    ASSERT_EQ(std::size(factoryPresets), (size_t)factoryPresetCount);
    for (const auto& e : factoryPresets)
    {
        juce::String name;
        int category = -1;
        ASSERT_TRUE(readPresetNameAndCategory(true, e.index, name, category)) << e.index;
        EXPECT_EQ(name, e.name);
        EXPECT_EQ(category, e.category) << e.name;
    }
    juce::String name;
    int category;
    // The last row has index 85, so 86 is the first number out of range. Only the return value is
    // looked at, which is why category can stay without an initial value.
    EXPECT_FALSE(readPresetNameAndCategory(true, 86, name, category));
    EXPECT_EQ(presetCategoryNames[4], juce::String("Keyboards"));
    EXPECT_EQ(presetCategoryNames[9], juce::String("Templates"));
}

TEST(FactoryPresets, EveryPresetLoadsCompiledAndWritesBackItsOwnChunks)
{
    ZimlaEngine p;
    p.prepareToPlay(44100.0, 256);
    int older = 0;
    for (const auto& e : factoryPresets)
    {
        SCOPED_TRACE(e.name);
        const auto block = factoryPresetBlock(e.index);
        p.load(true, e.index);
        EXPECT_EQ(p.document().presetName, e.name);
        EXPECT_EQ(p.document().pendingMessage, "");
        p.sound().forEachSlotInOrder(
            [](CFormulEdit& slot)
            {
                // Inside a lambda a failed ASSERT returns from the lambda only. It protects the
                // next line from a null pointer for this slot, while the loop over the other slots
                // and presets goes on.
                ASSERT_NE(slot.anal, nullptr);
                EXPECT_NE(slot.anal->typeFlags, 0) << slot.text;
                EXPECT_EQ(slot.text, slot.savedText);
            });

        // Factory blocks are older blocks: never patterns, retrigger or volume; some also
        // lack the factory flag and the other three switches. Everything else they carry is
        // exactly what the loaded sound writes, so no chunk names a slot or curve that the
        // formulas do not bring in, and none is missing.
        auto stored = chunksOf(block);
        const bool isOlder =
            std::none_of(stored.begin(), stored.end(), [](auto& c) { return c.first == "FACT"; });
        older += isOlder ? 1 : 0;
        // The loaded sound is written out again and compared with the stored chunks. Chunk kinds
        // that factory blocks do not have are first removed from the written side; the stored side
        // is never altered, so an unexpected chunk there still shows up.
        auto written = chunksOf(stateOf(p, true, false));
        std::erase_if(written,
                      [isOlder](auto& c)
                      {
                          return c.first == "PTNG" || c.first == "PTNH" || c.first == "RTRG" ||
                                 (isOlder && (c.first == "FACT" || c.first == "SPMN" || c.first == "RELP" ||
                                              c.first == "POLS"));
                      });
        EXPECT_EQ(stored, written);
    }
    // Pins how many blocks take the shorter form: 22 of the 86, which leaves 64 with their own
    // FACT chunk. Without this count, a block that lost its FACT chunk would just be treated as an
    // older one and could pass.
    EXPECT_EQ(older, 22);
}

TEST(FactoryPresets, EmptyAndSpaceInvadersLeadAreAsListed)
{
    ZimlaEngine p;
    p.load(true, 54);
    EXPECT_EQ(p.sound().waveform()->text, "0");
    EXPECT_EQ(p.sound().frequency()->text, "0");
    EXPECT_EQ(p.sound().resonance()->text, "0");
    // Visits the slots the sound has and accepts only these three, so a leftover oscillator or
    // other formula would fail here.
    p.sound().forEachSlotInOrder(
        [&p](CFormulEdit& slot)
        {
            EXPECT_TRUE(&slot == p.sound().waveform() || &slot == p.sound().frequency() ||
                        &slot == p.sound().resonance());
        });
    for (int k = 0; k < ZimlaEngine::numSlots; ++k)
        EXPECT_TRUE(!p.curves().waveCurves[k] && !p.curves().gCurves[k] && !p.curves().envCurves[k] &&
                    !p.curves().relCurves[k]);
    EXPECT_EQ(p.settings().filterType, 4);
    EXPECT_EQ(p.voicePool().mode(), 1);
    EXPECT_EQ(p.settings().portamento, 0.0);
    // The values are float literals, so the stored values are converted to float before an exact
    // comparison; 0.37 as a double would not equal 0.37f.
    const float sliders[] = {0.37f, 0.42f, 0.5f, 0.42f, 1, 1, 1, 0.5f, 0.5f};
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ((float)p.settings().sliderValues[k], sliders[k]);

    // Shows the rule that a block carries just the curves its formulas name. They use WAVE1,
    // WAVE2, ENV2, ENV3 and ENV5, so there are WAV1, WAV2 and those three envelopes, each with its
    // REL curve, but nothing for ENV1 or ENV4. The sliders are all present, used or not.
    const auto expected =
        BlockBuilder()
            .text("PGNM", "Space Invaders Lead")
            .integer("CATG", 1)
            .integer("FACT", 1)
            .text("WVFM", "(WAVE1(VCO3) + WAVE1(VCO2) + WAVE1(VCO1)) * ENV2 * (1 + WAVE2(t * 8) * ENV3)")
            .text("FREQ", "(X1 + ENV5) * 20000")
            .text("RESO", "X2")
            .text("HELP", "")
            .integer("FTYP", 0)
            .integer("POLY", 2)
            .real("PORT", 0.0f)
            .integer("SPMN", 1)
            .integer("RELP", 1)
            .real("POLS", 0.5f)
            .text("VCO1", "f * 1.1225^ptb")
            .text("VCO2", "f * 1.1225^ptb * 0.999")
            .text("VCO3", "f * 1.1225^ptb * 1.001")
            .real("SLD1", 0.16f)
            .curve("WAV1", {{0, 0}, {224, 198}})
            .real("SLD2", 0.5f)
            .curve("WAV2", {{0, 100}, {41, 0}, {81, 100}, {224, 100}})
            .curve("ENV2", {{0, 0}, {61, 26}, {172, 26}})
            .curve("REL2", {{0, 0}, {17, 94}, {37, 94}})
            .real("SLD3", 0.5f)
            .curve("ENV3", {{0, 94}, {76, 94}, {172, 42}})
            .curve("REL3", {{0, 0}, {2, 94}, {37, 94}})
            .real("SLD4", 0.5f)
            .real("SLD5", 0.5f)
            .curve("ENV5", {{0, 48}, {51, 39}, {74, 46}, {172, 29}})
            .curve("REL5", {{0, 0}, {5, 94}, {37, 94}})
            .real("SLD6", 0.5f)
            .real("SLD7", 0.5f)
            .real("SLD8", 0.5f)
            .real("SLD9", 0.5f)
            .block;
    // Whole blocks are compared, so the order of the chunks counts as much as their content.
    EXPECT_EQ(factoryPresetBlock(4), expected);
}

TEST(FactoryPresets, ConverterTurnsEveryBlockIntoTextAndBackUnchanged)
{
    // The factory blocks and a damaged block, through text and back, with the converter the
    // build uses.
    const auto dir = uniqueTempFolder("zimla-presetconv");
    ASSERT_TRUE(dir.createDirectory());
    std::vector<juce::MemoryBlock> blocks;
    for (int i = 0; i < factoryPresetCount; ++i)
        blocks.push_back(factoryPresetBlock(i));
    // Content that is hard to carry through text: quotes, a backslash, a non-ASCII letter, a line
    // break and zero bytes inside the data. The s suffix makes std::string literals, which keep
    // bytes after a zero. Some literals are split because a hex escape takes in every hex digit
    // that follows: "\x00" joined directly to "b" would be read as one escape.
    blocks.push_back(BlockBuilder()
                         .text("PGNM", juce::String::fromUTF8("\"quoted\" \\ é\n"))
                         .raw("HELP\x03\x00\x00\x00"
                              "a\x00"
                              "b"s)
                         .raw("PORT\x00\x00\xC0\x7F"s)
                         .raw("ENV1\x05\x00\x00\x00"
                              "12345"s)
                         .raw("ZZZZ\x01\x02"s)
                         .block);

    for (size_t i = 0; i < blocks.size(); ++i)
    {
        // The trace gives the position in blocks: 0 to 85 are the factory presets, 86 is the
        // damaged block built above.
        SCOPED_TRACE(i);
        const auto zmv = dir.getChildFile("in.zmv"), text = dir.getChildFile("in.txt"),
                   back = dir.getChildFile("back.zmv");
        ASSERT_TRUE(zmv.replaceWithData(blocks[i].getData(), blocks[i].getSize()));
        juce::ChildProcess toText, toZmv;
        ASSERT_TRUE(toText.start(
            juce::StringArray{ZIMLA_PRESETCONV, "to-text", zmv.getFullPathName(), text.getFullPathName()}));
        toText.waitForProcessToFinish(10000);
        // The exit code is checked before the next step, so a failed conversion is reported at the
        // step where it happened and not as a difference in the final bytes.
        ASSERT_EQ(toText.getExitCode(), 0u);
        ASSERT_TRUE(toZmv.start(
            juce::StringArray{ZIMLA_PRESETCONV, "to-zmv", text.getFullPathName(), back.getFullPathName()}));
        toZmv.waitForProcessToFinish(10000);
        ASSERT_EQ(toZmv.getExitCode(), 0u);
        juce::MemoryBlock result;
        ASSERT_TRUE(back.loadFileAsData(result));
        EXPECT_EQ(result, blocks[i]);
    }
    dir.deleteRecursively();
}

TEST(FactoryPresets, HostStateRestoredIntoAFreshProcessorPlaysTheSameSamples)
{
    // What a host does with a session: save the state of a processor that loaded the preset,
    // restore it into a new processor, and play. Same seed, same phrase: same samples.
    const std::vector<HostNote> phrase = {{60, 0.0, 0.25, 100}, {64, 0.1, 0.35, 70}, {67, 0.3, 0.45, 120}};
    int sounding = 0;
    for (const auto& e : factoryPresets)
    {
        SCOPED_TRACE(e.name);
        ZimlaEngine original;
        original.prepareToPlay(44100.0, 256);
        original.load(true, e.index);
        juce::MemoryBlock hostState;
        original.getStateInformation(hostState);

        ZimlaEngine restored;
        // Both processors are prepared with the same rate and block size before they get their
        // sound, so the only difference between them is load() against setStateInformation().
        restored.prepareToPlay(44100.0, 256);
        restored.setStateInformation(hostState.getData(), (int)hostState.getSize());

        const auto a = renderNotes(original, phrase, 0.6, 44100.0, 256);
        const auto b = renderNotes(restored, phrase, 0.6, 44100.0, 256);
        // Exact equality without a tolerance: a parameter that came back only approximately could
        // already change a sample and fail the test.
        ASSERT_EQ(a, b);
        // Two silent renders would also be equal, so the presets that can be heard are counted.
        // Looking at one render is enough, as both are known to be equal here. "Empty" has the
        // waveform formula "0", which leaves 85 of 86.
        sounding += std::any_of(a.begin(), a.end(), [](float s) { return std::abs(s) > 1e-3f; }) ? 1 : 0;
    }
    EXPECT_EQ(sounding, factoryPresetCount - 1); // all but "Empty"
}
