// Formula slots: order and type rules with their messages, slots and curves that follow what
// the formulas use, dependents of a Y slot, usage flags and held (allSameTime) slots.
#include "formula/CompiledFormula.h"

#include <gtest/gtest.h>

namespace
{
constexpr int vco(int k)
{
    return k - 1;
}
constexpr int y(int k)
{
    return k + 8;
}

struct Slots : ::testing::Test
{
    Slots() { p.prepareToPlay(44100.0, 64); }

    bool wvfm(const char* text) { return p.setFormula(p.sound().waveform(), -1, text); }
    bool freq(const char* text) { return p.setFormula(p.sound().frequency(), -1, text); }
    bool ySlot(int k, const char* text) { return p.setFormula(p.sound().y(k - 1), y(k), text); }
    bool vcoSlot(int k, const char* text) { return p.setFormula(p.sound().vco(k - 1), vco(k), text); }

    ZimlaEngine p;
};
} // namespace

TEST_F(Slots, OrderRuleRefusesLowerOrEqualNumbers)
{
    ASSERT_TRUE(wvfm("Y3"));
    ASSERT_NE(p.sound().y(2), nullptr);
    EXPECT_EQ(p.sound().y(2)->text, "1");

    EXPECT_FALSE(ySlot(3, "Y2 * 2"));
    EXPECT_EQ(p.document().pendingMessage,
              "Please, no \"Yj\" or \"VCOj\" in \"Yi\" or \"VCOi freq\" if j <= i");
    EXPECT_EQ(p.sound().y(2)->text, "1");
    EXPECT_EQ(p.sound().y(1), nullptr);
    EXPECT_FALSE(ySlot(3, "Y3"));
    EXPECT_FALSE(ySlot(3, "VCO + 1")); // an occurrence without a digit counts as below

    EXPECT_TRUE(ySlot(3, "Y4 * 2"));
    EXPECT_EQ(p.document().pendingMessage, "");
    ASSERT_NE(p.sound().y(3), nullptr);
    EXPECT_EQ(p.sound().y(3)->text, "1");
    EXPECT_EQ(p.sound().y(2)->savedText, "Y4 * 2");

    // A fixed slot, or any compilation with slot index -1, skips the order rule; only a loop
    // is refused there (Y4 reading Y3, which reads Y4).
    p.sound().y(3)->text = "Y1 + 1";
    EXPECT_TRUE(p.sound().changeFormula(p.sound().y(3), -1, {}, {}));
    p.sound().y(3)->text = "Y3 + 1";
    EXPECT_FALSE(p.sound().changeFormula(p.sound().y(3), -1, {}, {}));
}

TEST_F(Slots, VcoSlotsAndCurvesFollowTheirUse)
{
    ASSERT_TRUE(wvfm("sin(VCO1)"));
    ASSERT_NE(p.sound().vco(0), nullptr);
    EXPECT_EQ(p.sound().vco(0)->text, "f * 1.1225 ^ ptb");
    EXPECT_TRUE(p.sound().vco(0)->anal->typeFlags & Positive || p.sound().vco(0)->anal->typeFlags & Valid);

    ASSERT_TRUE(wvfm("WAVE1(VCO1) * ENV2"));
    ASSERT_NE(p.curves().waveCurves[0], nullptr);
    EXPECT_EQ(p.curves().waveCurves[0]->func(0.3), 0.0);
    ASSERT_NE(p.curves().envCurves[1], nullptr);
    ASSERT_NE(p.curves().relCurves[1], nullptr);
    EXPECT_EQ(p.curves().envCurves[0], nullptr);

    ASSERT_TRUE(wvfm("G4(0.5) + X3 + mdw"));
    EXPECT_EQ(p.sound().vco(0), nullptr);
    EXPECT_EQ(p.curves().waveCurves[0], nullptr);
    EXPECT_EQ(p.curves().envCurves[1], nullptr);
    EXPECT_EQ(p.curves().relCurves[1], nullptr);
    EXPECT_NE(p.curves().gCurves[3], nullptr);
    EXPECT_TRUE(p.sound().usesSymbol(2)); // X3
    EXPECT_TRUE(p.sound().usesSymbol(SoundProgram::usedModWheel));
    EXPECT_FALSE(p.sound().usesSymbol(SoundProgram::usedVelocity));
    EXPECT_FALSE(p.sound().usesSymbol(0)); // X1
}

TEST_F(Slots, TypeRulesRefuseAndKeepTheLastGoodText)
{
    const struct
    {
        const char* text;
        bool inWaveform;
        const char* message;
    } cases[] = {
        {"VCO1", true, "syntax error : Wave Form can not be a S1 valued number."},
        {"LFO + 1", true, "syntax error : Wave Form can not be a S1 valued number."},
        {"VCO1 * 2", false, "syntax error : Frequency can not be a S1 valued number."},
        {"foo", false, "syntax error : \"foo\" not recognized"},
        {"1 / vel", true, "syntax error : Sorry, can only divide by positive real numbers"},
    };
    ASSERT_TRUE(wvfm("sin(VCO1) * 0.5"));
    ASSERT_TRUE(freq("2000"));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(c.inWaveform ? wvfm(c.text) : freq(c.text));
        EXPECT_EQ(p.document().pendingMessage, c.message);
        EXPECT_EQ(p.sound().waveform()->text, "sin(VCO1) * 0.5");
        EXPECT_EQ(p.sound().frequency()->text, "2000");
        EXPECT_NE(p.sound().waveform()->anal->typeFlags, 0);
        EXPECT_NE(p.sound().frequency()->anal->typeFlags, 0);
        EXPECT_NE(p.sound().vco(0), nullptr);
    }

    // S1 plus anything is S1: a VCO frequency cannot be a phase.
    EXPECT_FALSE(vcoSlot(1, "VCO2 + 0.5"));
    EXPECT_EQ(p.document().pendingMessage, "syntax error : VCO's frequencies can not be a S1 valued number.");
    EXPECT_EQ(p.sound().vco(0)->text, "f * 1.1225 ^ ptb");
    EXPECT_EQ(p.sound().vco(1), nullptr);
}

TEST_F(Slots, ChangedYRecompilesItsDependentsOrRefuses)
{
    ASSERT_TRUE(wvfm("Y1 * 2"));
    ASSERT_TRUE(ySlot(1, "1 / Y5"));
    ASSERT_NE(p.sound().y(4), nullptr);
    ASSERT_TRUE(ySlot(5, "2"));

    EXPECT_FALSE(ySlot(5, "0")); // Y1 would divide by a value that is not positive
    EXPECT_EQ(p.document().pendingMessage, "type not compatible");
    EXPECT_EQ(p.sound().y(4)->text, "2");
    EXPECT_EQ(p.sound().y(0)->text, "1 / Y5");
    EXPECT_NE(p.sound().y(0)->anal->typeFlags, 0);

    // The Y leaves point at the current roots after setBlocks: Y5 = 4 gives 2 * (1 / 4).
    ASSERT_TRUE(ySlot(5, "4"));
    for (auto* s : {p.sound().y(4), p.sound().y(0), p.sound().waveform()})
        s->anal->evaluate(0, 0, 8);
    EXPECT_DOUBLE_EQ(p.sound().waveform()->anal->root()->outputs[0][7], 0.5);
}

TEST_F(Slots, SlotsThatReadLowerOnesAsPresetsMayHaveThem)
{
    // Compiled as the preset reader compiles (slotIndex -1), Y3 reads the lower Y2.
    ASSERT_TRUE(wvfm("1 / Y3"));
    ASSERT_TRUE(ySlot(3, "4"));
    p.sound().y(2)->text = "Y2 * 2";
    ASSERT_TRUE(p.sound().changeFormula(p.sound().y(2), -1, {}, {}));
    p.setBlocks(-1);
    ASSERT_NE(p.sound().y(1), nullptr);
    EXPECT_EQ(p.sound().orderCount(), 2);
    EXPECT_EQ(p.sound().orderAt(0), y(2)); // computed before the slot that reads it
    EXPECT_EQ(p.sound().orderAt(1), y(3));

    // Editing Y2 rechecks Y3, which the order rule alone would refuse, and WVFM through it.
    EXPECT_TRUE(ySlot(2, "5"));
    EXPECT_FALSE(ySlot(2, "0")); // 1 / Y3 would divide by 0
    EXPECT_EQ(p.document().pendingMessage, "type not compatible");
    EXPECT_EQ(p.sound().y(1)->text, "5");
    EXPECT_EQ(p.sound().y(2)->text, "Y2 * 2");

    // Y3 can still be edited: the lower slot it read stays allowed, a new one is refused.
    EXPECT_TRUE(ySlot(3, "Y2 * 3"));
    EXPECT_FALSE(ySlot(3, "Y2 * 3 + Y1"));
    EXPECT_EQ(p.document().pendingMessage,
              "Please, no \"Yj\" or \"VCOj\" in \"Yi\" or \"VCOi freq\" if j <= i");
    EXPECT_TRUE(p.changeSubstitutePattern(true, "x + 1")); // every slot compiles again

    // Y2 may read Y3 by the order rule, but here that closes a loop.
    EXPECT_FALSE(ySlot(2, "Y3 + 1"));
    EXPECT_EQ(p.document().pendingMessage,
              "Please, no \"Y2\" that reads itself, directly or through other slots");
    EXPECT_EQ(p.sound().y(1)->text, "5");
    ASSERT_TRUE(wvfm("Y3 + Y2"));
    p.sound().y(1)->text = "sin(VCO2) + Y1";
    EXPECT_TRUE(p.sound().changeFormula(p.sound().y(1), -1, {}, {}));
    p.sound().vco(1)->text = "Y3 * 100";
    EXPECT_FALSE(p.sound().changeFormula(p.sound().vco(1), -1, {}, {})); // VCO2 -> Y3 -> Y2 -> VCO2
    EXPECT_EQ(p.sound().message, "Please, no \"VCO2\" that reads itself, directly or through other slots");
}

TEST_F(Slots, HeldSlots)
{
    const struct
    {
        const char* text;
        bool held;
    } cases[] = {{"noise", true},      {"f", true},   {"2 + sin(LFO)", true}, {"vel", false},
                 {"t", false},         {"X1", false}, {"ENV6 + 1", false},    {"Y9 + ptb", false},
                 {"sin(VCO2)", false}, {"Y8", true}};
    ASSERT_TRUE(wvfm("Y1 + Y8"));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(ySlot(1, c.text)) << p.document().pendingMessage;
        EXPECT_EQ(p.sound().y(0)->allSameTime, c.held);
    }

    // A Y that reads a higher Y changing per sample changes per sample too.
    ASSERT_TRUE(ySlot(1, "Y8"));
    ASSERT_TRUE(ySlot(8, "vel"));
    EXPECT_FALSE(p.sound().y(7)->allSameTime);
    EXPECT_FALSE(p.sound().y(0)->allSameTime);
}

TEST_F(Slots, UsageBytes)
{
    CFormulEdit slot("g(1) + log(X2) + WAVE3(VCO4) * ENV5 + G6(Y7) + vel + aft");
    slot.expandedText = slot.text;
    slot.setOccurence();
    const int set[] = {CFormulEdit::usageLetterG, CFormulEdit::usageX + 1,   CFormulEdit::usageWave + 2,
                       CFormulEdit::usageVco + 3, CFormulEdit::usageEnv + 4, CFormulEdit::usageG + 5,
                       CFormulEdit::usageY + 6,   CFormulEdit::usageVel,     CFormulEdit::usageAft};
    int count = 0;
    for (int b = 0; b < 60; ++b)
        count += slot.usage[b];
    EXPECT_EQ(count, (int)std::size(set));
    for (int b : set)
        EXPECT_EQ(slot.usage[b], 1) << b;
}
