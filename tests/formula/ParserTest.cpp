// The formula compiler: grouping, numbers, names, type flags and every refusal message.
#include "formula/CompiledFormula.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// Feeds formula texts to the compiler and checks what it leaves behind: type flags, message, nodes
// and evaluator. Two tables hold the plain cases: accepted rows go through CompiledFormula, which
// can also give a value, while refused rows build an Anal directly because nothing is evaluated. A
// typeFlags of 0 means a refusal throughout. The later tests cover what a table row can't express,
// such as the evaluator chosen, the number of nodes and the limits on message length and nesting.
constexpr int V = Valid, I = Integer, P0 = PositiveOrNull, P = Positive, S = S1, HF = HighFreq;

struct Accepted
{
    const char* text;
    // The complete set of flags, since the test compares for equality: an extra flag fails just as
    // a missing one does. "0.0" therefore lists P0 but not P, while "4" with a plus sign lists
    // both.
    int flags;
    double value; // NAN: not checked
};

// Values use a prepared processor with the default engine signals (f = 440, sliders at 0).
const Accepted accepted[] = {
    {"2 ^ 3 ^ 2", V, 64.0}, // every operator groups to the left
    {"8 - 2 - 1", V | I, 5.0},
    {"8 / 2 / 2", V, 2.0},
    {"1e3", V | I | P0 | P, 1000.0},
    {"1e-3", V | I, -2.0}, // the sum rule splits at the minus before numbers are read
    {"2 * (-3)", V | I, -6.0},
    {"-4", V | I, -4.0},
    {"+4", V | I | P0 | P, 4.0},
    {" -(4)", V | I, -4.0},
    {"2x", V | I | P0 | P, 2.0}, // what follows a non-zero number is ignored
    {"0.0", V | I | P0, 0.0},
    {".", V | I | P0, 0.0},
    {"2.5", V | P0 | P, 2.5},
    {"3000000000", V | P0 | P, 3.0e9}, // beyond a 32-bit int: not an integer
    {"sin (0.25)", V, 1.0},
    {"cos(0.5)", V, -1.0},
    {"dec(2.75)", V | S, 0.75},
    {"dec(-1.25)", V | S, -0.25},
    {"int(-1.5)", V | I, -1.0},
    {"sign(-2) + sign(0) + 10 * sign(0.5)", V | I, 10.0},
    {"log(1)", V, 0.0},
    {"min(3, 2)", V | I, 2.0},
    {"max(3, 2.5)", V, 3.0},
    {"((f))", V | P, 440.0},
    {"f / (X1 + 0.01)", V, NAN},
    {"1 / f", V, 1.0 / 440.0},
    {"VCO1 * 2", V | S | HF, NAN},
    {"VCO1 + 0.5", V | S | HF, NAN},
    {"sin(VCO1) * sin(VCO2)", V | HF, NAN},
    {"cos(LFO)", V, NAN},
    {"dec(t)", V | S, NAN},
    {"WAVE1(VCO1 * 3)", V | HF, NAN},
    {"ENV2 / 2", V, NAN},
    {"ENV1 + X1", V | P0, NAN},
    {"ENV5", V, NAN},
    {"Y3", V | I | P0 | P, NAN}, // an absent Y slot types as its default "1"
    {"rdm3", V | P0, NAN},
    {"t0 + t1 + t + aft + mdw + ktr + ptb + vel + noise", V, NAN},
};

struct Refused
{
    const char* text;
    // Compared whole, blanks included: "2 + foo" is quoted as " foo" because the right operand
    // starts directly after the plus.
    const char* message;
};

const Refused refused[] = {
    {"2 * -3", "\"-\" right after \"*\": put the signed part in parentheses"},
    {"", "Please enter a formula"},
    {"   ", "Please enter a formula"},
    {"sin()", "\"sin\" needs an argument between its parentheses"},
    {"f ** 2", "\"*\" has nothing on its left"}, // the second '*' follows the first
    {"f +* 2", "\"*\" has nothing on its left"},
    {"* f", "\"*\" has nothing on its left"},
    {"f *", "\"*\" has nothing on its right"},
    {"2 * ()", "\"()\": nothing between the parentheses"},
    {"f * 2,5", "\",5\" is not understood: decimals take a point"}, // not 2 with the rest ignored
    {"0,5", "\",5\" is not understood: decimals take a point"},
    {"sin(1, 2)", "\",\" is not understood here: only min and max take two arguments"},
    {"0x", "syntax error : \"0x\" not recognized"},
    {"2 + foo", "syntax error : \" foo\" not recognized"},
    {"2 ^ foo", "syntax error : \" foo\" not recognized"},
    {"(f)(t)", "syntax error : \"f)(t\" not recognized"},
    {"tan(x)", "syntax error : \"tan(x)\" not recognized"},
    {"foo", "syntax error : \"foo\" not recognized"},
    {"VCO 1", "syntax error : 1...9 digit expected"},
    {"VCO0", "syntax error : 1...9 digit expected"},
    {"WAVE(1)", "syntax error : 1...9 digit expected"},
    {"VCO10", "syntax error : \"VCO10\" not recognized"},
    {"X1 2", "syntax error : \"X1 2\" not recognized"},
    {"VCO1 * 0.5", "syntax error : cannot multiplicate S1 valued numbers with non integer number"},
    {"0.5 * VCO1", "syntax error : cannot multiplicate S1 valued numbers with non integer number"},
    {"VCO1 / 2", "syntax error : cannot divide S1 valued numbers"},
    {"f / vel", "syntax error : Sorry, can only divide by positive real numbers"},
    {"1 / ENV2", "syntax error : Sorry, can only divide by positive real numbers"},
    {"1 / 0", "syntax error : Sorry, can only divide by positive real numbers"},
    {"VCO1 ^ foo", "syntax error : cannot power with S1 valued number"}, // left checked before right
    {"2 ^ VCO1", "syntax error : cannot power with S1 valued number"},
    {"min(LFO, 1)", "binary function doesn't accept S1 valued number"},
    {"max(1, VCO2)", "binary function doesn't accept S1 valued number"},
    {"int(VCO1)", "syntax error : int(.) doesn't accept S1 valued number"},
    {"sign(LFO)", "syntax error : sign(.) doesn't accept S1 valued number"},
    {"log(LFO)", "syntax error : log(.) doesn't accept S1 valued number"},
    {"G2(VCO1)", "G2() doesn't accept S1 valued number"},
    {"sin", "open parenthesis missing"},
    {"sinx(1)", "open parenthesis missing"},
    {"sin(1", "close parenthesis missing"},
    {"G1(1) 2", "close parenthesis missing"},
    {"max(1)", "\"max\" needs two arguments, separated by a comma"},
    {"max(, 1)", "\"max\" needs two arguments: the first one is empty"},
    {"min(1, 2, 3)", "\",\" starts a third argument: min takes two"},
    {"sin(foo)", "syntax error : \"foo\" not recognized"}, // an argument reports its own message
    {"nan", "syntax error : \"nan\" not recognized"},      // non-finite numbers are refused
    {"1e999", "syntax error : \"1e999\" not recognized"},
};
} // namespace

TEST(Parser, AcceptedTextsHaveTheirFlagsAndValues)
{
    // One processor serves all the rows, while each compiled formula lives for a single pass of
    // the loop.
    PreparedProcessor prepared;
    for (const auto& c : accepted)
    {
        // The checks below are shared by all rows, so a failure needs the formula text to tell
        // which row it belongs to.
        SCOPED_TRACE(c.text);
        CompiledFormula f(prepared.p, c.text);
        // Stops the whole test at the first refused text, because a refused formula has no root to
        // take a value from.
        ASSERT_TRUE(f.ok()) << f.anal->errorText;
        EXPECT_EQ(f.anal->typeFlags, c.flags);
        EXPECT_STREQ(f.anal->errorText, "");
        // NAN is unequal even to itself, so the unchecked rows must be found with isnan. The
        // tolerance grows with the expected value: 1e-12 for 0, but about 0.003 for 3000000000.
        if (!std::isnan(c.value))
            EXPECT_NEAR(f.value(), c.value, 1e-12 * (1.0 + std::abs(c.value)));
    }
}

TEST(Parser, RefusedTextsGiveTheirExactMessage)
{
    ZimlaEngine p;
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.text);
        // The constructor does the whole compilation, so the outcome can be read at once.
        Anal a(c.text, &p);
        EXPECT_EQ(a.typeFlags, 0);
        EXPECT_STREQ(a.errorText, c.message);
        // A refusal must leave nothing half built, even when part of the text was fine, as the "2"
        // in "2 + foo" is.
        EXPECT_EQ(a.nodes, nullptr);
        EXPECT_EQ(a.root(), nullptr);
    }
}

// The product of two high-frequency operands gets its own evaluator. The last two rows each have
// one such operand, on the left, and must not get it.
TEST(Parser, HighFrequencyProductOnlyForTwoHighFrequencyOperands)
{
    ZimlaEngine p;
    const struct
    {
        const char* text;
        bool highFrequency;
    } cases[] = {{"sin(VCO1) * sin(VCO2)", true}, {"sin(VCO1) * 2", false}, {"sin(VCO1) * vel", false}};
    for (const auto& c : cases)
    {
        Anal a(c.text, &p);
        // Must come before the evaluator check: a refused text could otherwise pass the rows that
        // expect false.
        ASSERT_NE(a.typeFlags, 0) << c.text;
        EXPECT_EQ(a.rootEvaluator == &timesFuncHFAnal, c.highFrequency) << c.text;
    }
}

TEST(Parser, ParenthesesAndSignsCreateNoExtraNodes)
{
    ZimlaEngine p;
    // The same symbol three ways, so that differences in node count come from the parentheses and
    // the sign alone.
    Anal plain("f", &p), wrapped("((f))", &p), negated("-f", &p);
    EXPECT_EQ(plain.nodeCount, 1);
    EXPECT_EQ(wrapped.nodeCount, 1);
    EXPECT_EQ(negated.nodeCount, 3); // 0 - f
    EXPECT_EQ(negated.rootEvaluator, &minusFuncAnal);
    // The zero put in front of the sign is a real constant node, and it is stored first.
    EXPECT_EQ(negated.nodes[0].constant, 0.0);
}

TEST(Parser, MessagesStayInsideTheirBufferAndDeepNestingIsRefused)
{
    ZimlaEngine p;
    // Far longer than the message buffer, so quoting the unknown name has to cut it.
    const std::string longName(5000, 'q');
    Anal a(longName.c_str(), &p);
    EXPECT_EQ(a.typeFlags, 0);
    // A cut message fills the buffer up to its last byte, which is left for the terminating zero.
    EXPECT_EQ(std::string(a.errorText).size(), (size_t)Anal::errorTextSize - 1);
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(std::string(a.errorText).rfind("syntax error : \"qqq", 0), 0u);

    const std::string deep = std::string(20000, '(') + "1" + std::string(20000, ')');
    Anal nested(deep.c_str(), &p);
    EXPECT_EQ(nested.typeFlags, 0);
    EXPECT_STREQ(nested.errorText, "syntax error : formula nested too deeply");

    // Nesting also arises without parentheses: operators group to the left, so 1+1+1 is (1+1)+1
    // and the first term here lies 5000 additions deep. Only the refusal is checked, not its
    // wording.
    std::string longSum = "1";
    for (int i = 0; i < 5000; ++i)
        longSum += "+1";
    Anal sum(longSum.c_str(), &p);
    EXPECT_EQ(sum.typeFlags, 0);

    // The opposite bound: a sum of 64 sine terms is long but must still compile. Counting from 1
    // matters, as a division by 0 is refused, and the factors of VCO1 have to be integers.
    std::string fourier = "0";
    for (int k = 1; k <= 64; ++k)
        fourier += " + sin(VCO1 * " + std::to_string(k) + ") / " + std::to_string(k);
    Anal ok(fourier.c_str(), &p);
    EXPECT_NE(ok.typeFlags, 0) << ok.errorText;
}

// Both pointers are null, so the missing text must be refused before the engine is needed.
TEST(Parser, NullTextIsAnEmptyFormula)
{
    Anal a(nullptr, nullptr);
    EXPECT_EQ(a.typeFlags, 0);
    EXPECT_STREQ(a.errorText, "Please enter a formula");
}
