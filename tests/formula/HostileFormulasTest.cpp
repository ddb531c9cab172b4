// Random and hostile formula texts through every slot: each gets a message or compiles, and
// whatever compiles renders bounded output without crashing. A bounded, repeatable stand-in
// for the long fuzzing runs.
#include "engine/RenderTestUtil.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
// The pieces are joined with nothing between them, so neighbours can merge into new tokens: "1"
// followed by "2.5" reads as 12.5, and "VCO" followed by "1" reads as VCO1. The closing
// parenthesis is listed twice and so comes up twice as often as the other pieces.
const char* const tokens[] = {
    "sin(", "cos(", "log(", "dec(", "int(",  "sign(",    "min(",  "max(",  "WAVE1(", "G2(", "VCO1", "VCO9",
    "Y1",   "Y5",   "ENV1", "ENV7", "X3",    "rdm2",     "f",     "t",     "t0",     "t1",  "LFO",  "vel",
    "aft",  "mdw",  "ktr",  "ptb",  "noise", "g(",       "h(",    "(",     ")",      ")",   ",",    " + ",
    " - ",  " * ",  " / ",  "^",    "0",     "1",        "2.5",   "1e308", "1e-3",   "0x",  ".",    " ",
    "VCO",  "WAVE", "G",    "x",    "\t",    "\xc3\xa9", "VCO10", "Y0"};

std::string randomText(std::mt19937& random)
{
    std::string s;
    // The inner draw picks the upper limit, so about half the texts have 1 to 4 pieces and the
    // rest 1 to 14. Short texts have a better chance of compiling, which the count at the end of
    // the test relies on.
    const int length = 1 + (int)(random() % (random() % 2 ? 4 : 14));
    for (int i = 0; i < length; ++i)
        s += tokens[random() % std::size(tokens)];
    return s;
}
} // namespace

TEST(HostileFormulas, EveryTextCompilesOrGivesAMessageAndRendersBounded)
{
    ZimlaEngine p;
    p.prepareToPlay(44100, 64);
    std::mt19937 random(1234);
    int compiled = 0;
    for (int i = 0; i < 3000; ++i)
    {
        const std::string text = randomText(random);
        const int which = (int)(random() % 21);
        // Values 0 to 2 pick the three named slots and 3 to 20 go to slotFor as 0 to 17; 7, for
        // instance, gives slotFor(4) with slotIndex 4. The named slots are passed with index -1.
        CFormulEdit* slot = which == 0   ? p.sound().waveform()
                            : which == 1 ? p.sound().frequency()
                            : which == 2 ? p.sound().resonance()
                                         : p.sound().slotFor(which - 3);
        const int slotIndex = which < 3 ? -1 : which - 3;
        if (slot == nullptr)
            continue;
        const juce::String before = slot->text;
        if (p.setFormula(slot, slotIndex, juce::String::fromUTF8(text.c_str())))
            ++compiled;
        else
        {
            EXPECT_FALSE(p.document().pendingMessage.isEmpty()) << text;
            // A refusal must leave the old text in place. An indexed slot is compared only while
            // slotFor still returns the same object for that index; the named slots are compared
            // every time.
            if (p.sound().slotFor(slotIndex) == slot || slotIndex < 0)
                EXPECT_EQ(slot->text, before) << text;
        }
        // One engine serves the whole loop, so each of these 300 renders plays the mixture of
        // formulas accepted so far, whether or not the latest text compiled.
        if (i % 10 == 0)
        {
            auto out = renderNotes(p, {{60, 0.0, 0.001}}, 0.003, 44100, 64);
            for (float x : out)
                ASSERT_TRUE(std::abs(x) <= 1.0f) << text; // clipped, NaN included
        }
    }
    EXPECT_GT(compiled, 50) << compiled; // the generator reaches compiling texts too
}

TEST(HostileFormulas, ExtremeButValidFormulasStayBounded)
{
    const char* cases[] = {"log(0)",        "1e300 * 1e300",         "2 ^ 2000",
                           "(0 - 1) ^ 0.5", "1 / (X1 * 0 + 1e-300)", "sin(VCO1 * 2147483647)",
                           "WAVE1(1e300)",  "G1(1e308 * 10)"};
    for (const char* text : cases)
    {
        SCOPED_TRACE(text);
        // A fresh engine for each text keeps an infinity or NaN remembered from one case out of
        // the next.
        ZimlaEngine p;
        p.prepareToPlay(44100, 64);
        setSound(p, text, 0, text, text);
        auto out = renderNotes(p, {{60, 0.0, 0.1}}, 0.2, 44100, 64);
        // A NaN compares false with everything, so it fails this check just as a value above 1
        // does.
        for (float x : out)
            ASSERT_TRUE(std::abs(x) <= 1.0f);
    }
}
