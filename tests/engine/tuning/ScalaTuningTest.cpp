// The Scala reader: scales and keyboard maps read into the frequency of every key, and damaged
// files refused with the line that is wrong.
#include "common/ScalaTuning.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Scale and keyboard map texts go through the two readers, and tuneKeys turns the results into a
// frequency and a sounding flag for each of the 128 MIDI keys. The helpers here build the input
// texts and run that path, and expected frequencies are worked out separately from the ratios or
// cents. Further tests check that a refused text names its line and leaves the caller's scale or
// map as it was, and that InstanceTuning keeps its last accepted tuning.
const char* const twelveEqual = "! 12-EDO.scl\n!\n12 tone equal\n 12\n!\n"
                                " 100.0\n 200.\n 300.0\n 400.0\n 500.0\n 600.0\n"
                                " 700.0\n 800.0\n 900.0\n 1000.0\n 1100.0\n 2/1\n";

// Writes steps 1 to n - 1 in cents and closes with 2/1. std::to_string prints a double with six
// decimals, so each step carries the point that marks it as cents: for n = 19 the first is
// 63.157895. That rounding shifts a frequency by about 3e-10 of its value at most, which stays
// inside the 1e-9 tolerance of the tests.
std::string equalScale(int n)
{
    std::string text = "! equal division\n" + std::to_string(n) + "-EDO\n" + std::to_string(n) + "\n";
    for (int i = 1; i < n; ++i)
        text += std::to_string(1200.0 * i / n) + "\n";
    return text + "2/1\n";
}

// The 1/1 is implied and not listed, so degree 1 is 9/8 and degree 7 is the period. The last line,
// a bare 2, also checks that a whole number is read as a ratio and not as cents.
const char* const justMajor = "Just major, ratios\n7\n9/8\n5/4\n4/3\n3/2\n5/3\n15/8\n2\n";

/** The diatonic scale on the white keys, the black keys silent, A above middle C at 440 Hz. */
const char* const whiteKeys = "! white keys\n12\n0\n127\n60\n69\n440.0\n7\n"
                              "0\nx\n1\nx\n2\n3\nx\n4\nx\n5\nx\n6\n";

// An empty text skips its reader, so the scale stays twelve-tone equal or the map stays as
// default-constructed. Failures are reported with the reader's message, but the helper still
// returns keys because EXPECT does not stop it.
KeyTuning tune(const std::string& scl, const std::string& kbm)
{
    ScalaScale scale = twelveToneEqualScale();
    KeyboardMapping map;
    std::string error;
    EXPECT_TRUE(scl.empty() || readScalaScale(scl, scale, error)) << error;
    EXPECT_TRUE(kbm.empty() || readKeyboardMapping(kbm, map, error)) << error;
    KeyTuning keys;
    EXPECT_TRUE(tuneKeys(scale, map, keys, error)) << error;
    return keys;
}
} // namespace

TEST(ScalaTuning, TwelveToneEqualScaleIsTodaysEqualTemperament)
{
    // The parsed file and the built-in scale, chosen by the empty string, must give the same
    // result.
    for (const std::string& scl : {std::string(twelveEqual), std::string()})
    {
        const KeyTuning keys = tune(scl, "");
        for (int k = 0; k < 128; ++k)
        {
            // Key 69 is A at 440 Hz and twelve keys double the frequency, so key 60 gives 440 *
            // 2^(-9/12), about 261.63 Hz.
            const double expected = 440.0 * std::exp2((k - 69) / 12.0);
            ASSERT_TRUE(keys.sounds[(size_t)k]);
            EXPECT_NEAR(keys.frequency[(size_t)k] / expected, 1.0, 1e-9) << "key " << k;
        }
    }
}

TEST(ScalaTuning, ScalesAndMapsGiveTheirFrequencies)
{
    // Middle C in equal temperament with A at 440 Hz. Without a map, key 60 plays the 1/1 at this
    // frequency, whatever the scale.
    const double c4 = 261.62556530059862;
    // Without a map each key moves one degree, so the period need not fall on twelve keys: in
    // 19-EDO key 79 is 19 steps above 60 and doubles it, and in the seven-note scale key 59 is
    // 15/8 of the C below. With whiteKeys, key 69 is entry 9, which is degree 5 or 5/3; 440 Hz
    // there puts key 60 at 440 * 3/5 = 264 Hz. Key 30 lies 30 below the middle, which wraps to
    // entry 6, an x, and is silent.
    const struct
    {
        const char* what;
        std::string scl, kbm;
        int key;
        double hz; // 0: silent
    } cases[] = {
        {"19-EDO, the 1/1", equalScale(19), "", 60, c4},
        {"19-EDO, one step", equalScale(19), "", 61, c4 * std::exp2(1.0 / 19.0)},
        {"19-EDO, a period up", equalScale(19), "", 79, 2.0 * c4},
        {"19-EDO, below the 1/1", equalScale(19), "", 40, c4 * std::exp2(-20.0 / 19.0)},
        {"ratios", justMajor, "", 62, c4 * 5.0 / 4.0},
        {"ratios, the period", justMajor, "", 67, 2.0 * c4},
        {"ratios, below", justMajor, "", 59, c4 / 2.0 * 15.0 / 8.0},
        {"comments and blank lines",
         "! name.scl\n!\nThree\n\n 3 ! degrees\n!\n 3/2 fifth\n\n 701.955\n   \n 2/1\n", "", 61, c4 * 1.5},
        {"comments and blank lines, cents", "Three\n 3\n 3/2\n\n!\n 701.955\n 2/1\n", "", 62,
         c4 * std::exp2(701.955 / 1200.0)},
        {"white keys, the reference", justMajor, whiteKeys, 69, 440.0},
        {"white keys, C from A", justMajor, whiteKeys, 60, 440.0 * 3.0 / 5.0},
        {"white keys, the next C", justMajor, whiteKeys, 72, 440.0 * 6.0 / 5.0},
        {"white keys, an octave down", justMajor, whiteKeys, 57, 220.0},
        {"white keys, a black key", justMajor, whiteKeys, 61, 0.0},
        {"white keys, a black key below", justMajor, whiteKeys, 30, 0.0},
        {"a map on equal temperament", "", "0\n0\n127\n60\n69\n432.0\n0\n", 81, 864.0},
        {"a key range", "", "0\n36\n96\n60\n60\n261.6255653\n0\n", 97, 0.0},
        {"a key range, inside", "", "0\n36\n96\n60\n60\n261.6255653\n0\n", 96, 261.6255653 * 8.0},
        {"a map with CRLF lines", "", "0\r\n0\r\n127\r\n60\r\n69\r\n440.0\r\n0\r\n", 57, 220.0},
    };
    for (const auto& c : cases)
    {
        const KeyTuning keys = tune(c.scl, c.kbm);
        EXPECT_EQ(keys.sounds[(size_t)c.key], c.hz > 0.0) << c.what;
        // The tolerance is relative, so for a silent key it is zero and the frequency must be
        // exactly 0.
        EXPECT_NEAR(keys.frequency[(size_t)c.key], c.hz, c.hz * 1e-9) << c.what;
    }
}

TEST(ScalaTuning, DamagedFilesAreRefusedNamingTheLine)
{
    const struct
    {
        const char* what;
        bool isMap;
        const char* text;
        const char* message; // what the message must hold
    } cases[] = {
        {"empty scale", false, "", "empty"},
        {"no degree count", false, "! c\nDescription only\n", "line 3: the number of degrees is missing"},
        {"a word for the count", false, "Desc\n!\ntwelve\n100.0\n",
         "line 3: the number of degrees is missing"},
        {"no degrees", false, "Desc\n0\n", "line 2: a scale has 1 to"},
        {"neither cents nor ratio", false, "Desc\n2\n100.0\nfifth\n",
         "line 4: \"fifth\" is neither cents nor a ratio"},
        {"two slashes", false, "Desc\n1\n3/2/1\n", "line 3: \"3/2/1\" is neither"},
        {"infinite cents", false, "Desc\n1\ninf.\n", "line 3: \"inf.\" is neither"},
        {"negative ratio", false, "Desc\n2\n3/2\n-2/1\n", "line 4: the ratio \"-2/1\" is not positive"},
        {"zero ratio", false, "Desc\n1\n0/1\n", "line 3: the ratio \"0/1\" is not positive"},
        {"zero denominator", false, "Desc\n1\n3/0\n", "line 3: the ratio \"3/0\" is not positive"},
        {"fewer degrees than counted", false, "Desc\n3\n100.0\n200.0\n",
         "line 5: the scale ends after 2 of its 3"},
        {"map larger than its lines", true, "12\n0\n127\n60\n69\n440.0\n12\n0\n1\n",
         "line 10: the map has 12 keys but its lines end after 2"},
        {"map without a frequency", true, "0\n0\n127\n60\n69\n",
         "line 6: the reference frequency is missing"},
        {"negative frequency", true, "0\n0\n127\n60\n69\n-440.0\n0\n",
         "line 6: the reference frequency must be"},
        {"note beyond MIDI", true, "0\n0\n127\n60\n128\n440.0\n0\n", "line 5: the reference note must be"},
        {"a degree that is a word", true, "1\n0\n127\n60\n60\n440.0\n0\nsome\n", "line 8: a key's degree"},
    };
    for (const auto& c : cases)
    {
        std::string error;
        bool read;
        if (c.isMap)
        {
            KeyboardMapping map;
            // A value no text here contains, so a reader that fills the map before it has accepted
            // the whole text would be noticed.
            map.size = 99;
            read = readKeyboardMapping(c.text, map, error);
            EXPECT_EQ(map.size, 99) << c.what; // untouched
        }
        else
        {
            ScalaScale scale;
            scale.description = "before";
            read = readScalaScale(c.text, scale, error);
            EXPECT_EQ(scale.description, "before") << c.what;
        }
        EXPECT_FALSE(read) << c.what;
        // Only a part of the message is compared, so the wording around it may change without
        // breaking the test.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

TEST(ScalaTuning, TheInstanceKeepsItsTuningWhenATextIsRefused)
{
    InstanceTuning tuning;
    std::string error;
    EXPECT_TRUE(tuning.isEqualTemperament());
    EXPECT_EQ(tuning.name(), "12-tone equal temperament");

    ASSERT_TRUE(tuning.setScale(equalScale(19), error)) << error;
    EXPECT_EQ(tuning.name(), "19-EDO");
    // Key 61 is one 19-EDO step above middle C and differs from equal temperament, so an unwanted
    // reset or a half-applied text shows up in it.
    const double step = tuning.keys().frequency[61];

    EXPECT_FALSE(tuning.setKeyboardMap("12\n0\n127\n60\n69\n440.0\n12\n0\n", error));
    EXPECT_NE(error.find("Keyboard map refused, line 9"), std::string::npos) << error;
    EXPECT_FALSE(tuning.setScale("broken\n2\n100.0\n", error));
    // Exact equality is intended: a refusal must leave the table as it was, not recompute
    // something close.
    EXPECT_EQ(tuning.keys().frequency[61], step);
    EXPECT_EQ(tuning.name(), "19-EDO");

    // A map whose reference key plays no degree, or whose octave lies beyond the scale.
    EXPECT_FALSE(
        tuning.set(justMajor, "12\n0\n127\n60\n61\n440.0\n7\n0\nx\n1\nx\n2\n3\nx\n4\nx\n5\nx\n6\n", error));
    // Both texts are well formed on their own and fail only when combined. Key 61 is one above the
    // middle note 60, so it falls on entry 1 of the map, an x, and there is no degree to which 440
    // Hz could be tied.
    EXPECT_NE(error.find("reference note 61 plays no degree"), std::string::npos) << error;
    EXPECT_FALSE(tuning.set(justMajor, "1\n0\n127\n60\n60\n440.0\n8\n0\n", error));
    // The scale has seven degrees, so an octave degree of 8 has no pitch to repeat at.
    EXPECT_NE(error.find("octave degree 8"), std::string::npos) << error;

    ASSERT_TRUE(tuning.set(justMajor, whiteKeys, error)) << error;
    EXPECT_EQ(tuning.name(), "Just major, ratios (keyboard map)");
    // Key 61 is silent under this map, so its sounding again below shows that the return to equal
    // temperament drops the map as well as the scale.
    EXPECT_FALSE(tuning.keys().sounds[61]);
    tuning.setEqualTemperament();
    EXPECT_TRUE(tuning.isEqualTemperament());
    EXPECT_TRUE(tuning.keys().sounds[61]);
}
