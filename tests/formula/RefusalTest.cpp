// A refused formula told where the user typed it: the message quotes the blamed part as typed
// and counts its position in the typed text's characters, through any g and h expansion.
#include "formula/Anal.h"
#include "formula/CompiledFormula.h"
#include "formula/FormulaRefusal.h"

#include <gtest/gtest.h>

namespace
{
struct Case
{
    const char* typed;
    const char* patternG;
    const char* message; // as shown; the position is its " at character N"
    int position;        // from 0; -1 when no part is to blame
    int length;
};

const Case cases[] = {
    // Rows of what users type, without patterns.
    {"f * 2,5", "", "\",5\" is not understood: decimals take a point at character 6", 5, 2},
    {"f ** 2", "", "\"*\" has nothing on its left at character 4", 3, 1},
    {"max(f)", "", "\"max\" needs two arguments, separated by a comma at character 1", 0, 3},
    {"  2 + foo", "", "syntax error : \" foo\" not recognized at character 7", 6, 3},
    {"f / vel", "", "syntax error : Sorry, can only divide by positive real numbers at character 5: \"vel\"",
     4, 3},
    {"sin(f", "", "close parenthesis missing at character 1: \"sin(f\"", 0, 5},
    {"VCO1 * 0.5", "",
     "syntax error : cannot multiplicate S1 valued numbers with non integer number at character 8: \"0.5\"",
     7, 3},
    {"", "", "Please enter a formula", -1, 0},
    // Positions count characters, not bytes: the argument dropped here holds a two-byte one.
    {"g(\xc3\xa9) * 2,5", "", "\",5\" is not understood: decimals take a point at character 9", 8, 2},
    // An argument of g is quoted and placed where it was typed, not where the expansion put it.
    {"sin(g(f)) * g(foo)", "x * 2", "syntax error : \"foo\" not recognized at character 15", 14, 3},
    // A fault inside the body: the call that brought it is blamed.
    {"sin(f) * g(2)", "x + foo",
     "syntax error : \"g(2)\" not recognized at character 10 (in what g stands for)", 9, 4},
    // A comma between a call's arguments separates them.
    {"g(2,5) * 2,5", "x + y", "\",5\" is not understood: decimals take a point at character 11", 10, 2},
};
} // namespace

TEST(Refusal, TheBlamedPartIsQuotedAndPlacedInTheTypedText)
{
    PreparedProcessor prepared;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        const ParseRefusal r = describeRefusal(juce::String::fromUTF8(c.typed), c.patternG, {}, &prepared.p);
        EXPECT_EQ(r.message, juce::String::fromUTF8(c.message));
        EXPECT_EQ(r.position, c.position);
        EXPECT_EQ(r.length, c.length);
    }
}

TEST(Refusal, ATextThatCompilesIsNoRefusal)
{
    PreparedProcessor prepared;
    const ParseRefusal r = describeRefusal("g(f) * 2", "sin(x)", {}, &prepared.p);
    EXPECT_TRUE(r.compilerMessage.isEmpty());
    EXPECT_TRUE(r.message.isEmpty());
    EXPECT_EQ(r.position, -1);
}

TEST(Refusal, ALongPartIsCutInTheMessage)
{
    PreparedProcessor prepared;
    const juce::String name = juce::String::repeatedString("q", 300);
    const ParseRefusal r = describeRefusal("f + " + name, {}, {}, &prepared.p);
    EXPECT_EQ(r.position, 4);
    EXPECT_EQ(r.length, 300);
    EXPECT_LT(r.message.length(), 100);
    EXPECT_TRUE(r.message.startsWith("syntax error : \" qqq")) << r.message;
}

TEST(Refusal, AMessageCutInsideACharacterLeavesThatCharacterOff)
{
    // The compiler's message buffer ends in the middle of the first two-byte character.
    PreparedProcessor prepared;
    const juce::String tail = juce::String::fromUTF8("\xc3\xa9\xc3\xa9");
    const juce::String typed = "f + " + juce::String::repeatedString("q", 981) + tail;
    const ParseRefusal r = describeRefusal(typed, {}, {}, &prepared.p);
    EXPECT_EQ(r.compilerMessage.length(), Anal::errorTextSize - 2);
    EXPECT_TRUE(r.compilerMessage.endsWith("qqq")) << r.compilerMessage.getLastCharacters(5);
    EXPECT_EQ(r.position, 4);
    EXPECT_EQ(r.length, 983);
}
