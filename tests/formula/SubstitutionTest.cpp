// The g and h patterns: substitution, the upkeep rule and the pattern-change protocol.
#include "formula/CompiledFormula.h"
#include "formula/FormulaText.h"

#include <gtest/gtest.h>

TEST(Substitution, ExpandsCallsAsPlainText)
{
    const struct
    {
        const char* g;
        const char* text;
        const char* expanded;
    } cases[] = {
        {"x*x", "g(1+2)", "1+2*1+2"}, // a macro, not a function: no parentheses added
        {"(x)*(x)", "g(1+2)", "(1+2)*(1+2)"},
        {"max(x, 0)", "g(sin(VCO1))", "max(sin(VCO1), 0)"}, // the x of max survives
        {"1", "g2", "12"},
        {"x+1", "g", "x+1"},
        {"x+y", "g(a)", "a+y"},
        {"x", "g(a, b, c, d)", "a"},
        {"x-y*z", "g(a, b, c, d)", "a- b* c"}, // arguments keep their blanks
        {"x", "g(g(1))", "g(g(1))"},           // nested calls are not expanded
        {"g(x)", "g(1)", "g(1)"},              // nor bodies that call g
        {"x", "g((1+2)*3)", "(1+2)*3"},
        {"x+1", "g()", "+1"},
        {"", "g(5)", "1"}, // an empty body reads as 1
        {"x", "log(2) + sign(3)", "log(2) + sign(3)"},
        {"x", "g(1", "g(1"},
        {"x", "2 + g (", "2 + g ("},
        {"x*2", "g (3) + g(4)", "3*2 + 4*2"},
        {"x", "(g)", "(x)"},
    };
    ZimlaEngine p;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        p.sound().setPatternText(true, c.g);
        EXPECT_EQ(p.sound().InlineSubtititute(c.text), c.expanded);
    }

    p.sound().setPatternText(true, "x*2");
    p.sound().setPatternText(false, "x-1");
    EXPECT_EQ(p.sound().InlineSubtititute("h(3) + g(2)"), "3-1 + 2*2");
}

TEST(Substitution, StandaloneLetters)
{
    const struct
    {
        const char* text;
        int index;
    } cases[] = {{"log(2)", -1}, {"sign(1)", -1}, {"g2", 0}, {"(g)", 1}, {"1+g", 2}, {"ga", -1}, {"", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(index_of_letter_without_another_letter_before_or_after(c.text, 'g'), c.index) << c.text;
}

TEST(Substitution, PatternsExistWhileCalled)
{
    PreparedProcessor prepared;
    auto& p = prepared.p;
    ASSERT_TRUE(p.setFormula(p.sound().waveform(), -1, "g(0.25) * 2"));
    EXPECT_EQ(p.sound().pattern(true), "1"); // the first call starts as the constant 1
    EXPECT_EQ(p.sound().waveform()->expandedText, "1 * 2");

    ASSERT_TRUE(p.changeSubstitutePattern(true, "(x)*(x)"));
    EXPECT_EQ(p.sound().waveform()->expandedText, "(0.25)*(0.25) * 2");
    p.sound().waveform()->anal->evaluate(0, 0, 1);
    EXPECT_DOUBLE_EQ(p.sound().waveform()->anal->root()->outputs[0][0], 0.125);

    // A body that makes a formula fail is refused, and the old body comes back.
    EXPECT_FALSE(p.changeSubstitutePattern(true, "VCO1"));
    EXPECT_EQ(p.sound().pattern(true), "(x)*(x)");
    EXPECT_EQ(p.document().pendingMessage, "syntax error : Wave Form can not be a S1 valued number.");
    EXPECT_EQ(p.sound().waveform()->text, "g(0.25) * 2");
    EXPECT_EQ(p.sound().waveform()->expandedText, "(0.25)*(0.25) * 2");

    ASSERT_TRUE(p.setFormula(p.sound().waveform(), -1, "0.5"));
    EXPECT_EQ(p.sound().pattern(true), "");

    p.sound().setPatternText(false,
                             "x + 1"); // written while nothing calls h: the next compilation empties it
    ASSERT_TRUE(p.setFormula(p.sound().frequency(), -1, "100"));
    EXPECT_EQ(p.sound().pattern(false), "");

    // Patterns given to changeFormula are installed before substituting.
    p.sound().waveform()->text = "h(0.5)";
    ASSERT_TRUE(p.sound().changeFormula(p.sound().waveform(), -1, {}, "x * 4"));
    EXPECT_EQ(p.sound().waveform()->expandedText, "0.5 * 4");
}
