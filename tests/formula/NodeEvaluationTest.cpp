// Node buffers, smoothing insertion and behaviour, range splitting and the high-frequency
// product.
#include "engine/EngineTestAccess.h"
#include "formula/CompiledFormula.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

namespace
{
/** Gives the engine signals distinct, moving contents so that every operator sees real data. */
void fillSignals(ZimlaEngine& p)
{
    // Only the frequency differs between voices: sample 10 of voice 2 is 100 + 30 + 2 = 132.
    // Velocity and both phases are the same for every voice, so a test that must tell voices apart
    // needs f in its formula.
    for (int v = 0; v < voiceCount; ++v)
        for (int i = 0; i < p.blockSize; ++i)
        {
            p.buffers().frequencyBuffer[v][(size_t)i] = 100.0 + 3.0 * i + v;
            p.buffers().velocityBuffer[v][(size_t)i] = i < 7 ? 0.2 : (i < 13 ? 0.9 : 0.5); // jumps
            p.buffers().vcoPhase[v][0][(size_t)i] = std::fmod(0.013 * i, 1.0);
            p.buffers().vcoPhase[v][1][(size_t)i] = std::fmod(0.031 * i + 0.2, 1.0);
        }
}
} // namespace

TEST(Nodes, AllocationGivesOwnBuffersAndNumbersShareOne)
{
    PreparedProcessor prepared;
    CompiledFormula sum(prepared.p, "f + 2", 4);
    const dataAnal& root = *sum.anal->root();
    for (int v = 0; v < voiceCount; ++v)
    {
        EXPECT_NE(root.ownBuffers[v], nullptr);
        EXPECT_EQ(root.outputs[v], root.ownBuffers[v]);
    }

    // Operands are stored before the operator that uses them: node 0 is f, node 1 the number and
    // the root their sum.
    const dataAnal& two = sum.anal->nodes[1];
    EXPECT_EQ(two.constant, 2.0);
    // This compares pointers, not values: a number has one buffer that every voice reads, so
    // writing to it through one voice would change it for all.
    for (int v = 0; v < voiceCount; ++v)
        EXPECT_EQ(two.outputs[v], two.outputs[0]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(two.outputs[0][i], 2.0);

    // A leaf reads the engine's buffer in place.
    EXPECT_EQ(sum.anal->nodes[0].outputs[3], prepared.p.buffers().frequencyBuffer[3].data());
    EXPECT_EQ(sum.anal->nodes[0].ownBuffers[0], nullptr);

    dataAnal bare;
    bare.deleteBuffers(); // nothing to free: nothing changes
    EXPECT_EQ(bare.ownBuffers[0], nullptr);
}

TEST(Nodes, SmoothersStandWhereSteppedMeetsAudioRate)
{
    ZimlaEngine p;

    Anal mixed("vel * sin(VCO1)", &p); // vel, VCO1, sin, smoother, product
    // A node holds the evaluators of its operands, not its own. Node 4 is the product: its
    // evaluator1 is the smoother because its first operand, node 3, is the smoother, which in turn
    // reads node 0, vel. The root has no parent to hold its evaluator, so that one is kept in
    // rootEvaluator.
    ASSERT_EQ(mixed.nodeCount, 5);
    EXPECT_EQ(mixed.nodes[4].evaluator1, &smooth_operator);
    EXPECT_EQ(mixed.nodes[4].operand1, 3);
    EXPECT_EQ(mixed.nodes[3].operand1, 0);
    EXPECT_NE(mixed.rootEvaluator, &smooth_operator);

    Anal steppedRoot("vel * 2", &p); // vel, 2, product, smoother above the root
    ASSERT_EQ(steppedRoot.nodeCount, 4);
    EXPECT_EQ(steppedRoot.rootEvaluator, &smooth_operator);
    EXPECT_EQ(steppedRoot.nodes[3].operand1, 2);

    Anal audio("sin(VCO1) * 2", &p);
    EXPECT_EQ(audio.nodeCount, 4);
    // The four nodes are VCO1, sin, 2 and the product. A plain number beside an audio-rate operand
    // does not count as stepped, so no smoother is added.
    for (int i = 0; i < audio.nodeCount; ++i)
        EXPECT_NE(audio.nodes[i].evaluator1, &smooth_operator);
    EXPECT_NE(audio.rootEvaluator, &smooth_operator);

    Anal leftStepped("X1 + f", &p); // smoother on the left operand
    EXPECT_EQ(leftStepped.nodes[leftStepped.nodeCount - 1].evaluator1, &smooth_operator);
}

TEST(Nodes, SmootherLimitsItsSlewRelativeToTheLevel)
{
    PreparedProcessor prepared;
    auto& p = prepared.p;
    std::fill(p.buffers().velocityBuffer[0].begin(), p.buffers().velocityBuffer[0].end(), 1.0);
    CompiledFormula f(p, "vel");
    f.eval(0, 0, 3);
    // The smoother starts from 0 and moves at most 0.001 * (1 + target + current level) per
    // sample. With a target of 1 the first output is 0.002 and the second 0.002 + 0.001 * 2.002 =
    // 0.004002.
    const double first = 0.001 * (1.0 + 1.0 + 0.0);
    EXPECT_DOUBLE_EQ(f.out()[0], first);
    EXPECT_DOUBLE_EQ(f.out()[1], first + 0.001 * (1.0 + 1.0 + first));

    // It reaches the target and stays there.
    f.eval(0, 0, p.blockSize);
    // With a target of 1, the level plus 2 grows by a thousandth per sample, so the climb from 0
    // to 1 takes about 406 samples. The three samples above and these two blocks together have to
    // cover that, since the level carries over from call to call.
    f.eval(0, 0, p.blockSize);
    EXPECT_DOUBLE_EQ(f.out()[p.blockSize - 1], 1.0);
}

TEST(Nodes, SmootherKeepsANaNUntilReallocated)
{
    PreparedProcessor prepared;
    auto& p = prepared.p;
    std::fill(p.buffers().velocityBuffer[0].begin(), p.buffers().velocityBuffer[0].end(), 0.5);
    p.buffers().velocityBuffer[0][5] = NAN;
    CompiledFormula f(p, "vel");
    f.eval(0, 0, p.blockSize);
    // Each output builds on the one before it, so the NaN read at sample 5 leaves samples 0 to 4
    // alone and spoils everything after them.
    EXPECT_FALSE(std::isnan(f.out()[4]));
    EXPECT_TRUE(std::isnan(f.out()[5]));
    EXPECT_TRUE(std::isnan(f.out()[p.blockSize - 1]));

    p.buffers().velocityBuffer[0][5] = 0.5;
    f.eval(0, 0, 10); // the next block continues from the NaN
    EXPECT_TRUE(std::isnan(f.out()[0]));

    f.allocate(p);
    f.eval(0, 0, 10);
    EXPECT_FALSE(std::isnan(f.out()[9]));
}

TEST(Nodes, UniformOperandsGiveOneValueAndTheSameSamples)
{
    using Flags = ZimlaEngine::SegmentUniformity;
    struct Case
    {
        const char* text;
        // The flag expected on the formula's root in the last pass, once any smoother has settled.
        bool uniform; // with every engine signal of the segment steady
    };
    const Case cases[] = {
        {"sin(X1) * 2 + 1", true},
        {"X1 ^ vel - cos(ktr) / 3", true},
        {"f * 1.1225 ^ X2", true},
        {"log(f) + int(X1 * 5) + dec(vel) + sign(X2) + min(vel, X1) + max(2, f)", true},
        {"vel", true},             // the smoother above it has reached its input
        {"sin(VCO1) * X1", false}, // an oscillator moves every sample
        {"(X1 + vel) * t", false}, // so does the note time
        {"noise * X1", false},
    };
    PreparedProcessor prepared;
    auto& p = prepared.p;
    for (int v = 0; v < voiceCount; ++v)
        for (int i = 0; i < p.blockSize; ++i)
        {
            // The frequency differs from voice to voice but stays constant within each one, which
            // is all that uniformity asks for: it is judged per voice.
            p.buffers().frequencyBuffer[v][(size_t)i] = 220.0 + v;
            p.buffers().velocityBuffer[v][(size_t)i] = 0.7;
            p.buffers().keyTrackBuffer[v][(size_t)i] = 0.3;
            p.buffers().vcoPhase[v][0][(size_t)i] = std::fmod(0.013 * i, 1.0);
        }
    std::fill(p.buffers().sliderBuffers[0].begin(), p.buffers().sliderBuffers[0].end(), 0.4);
    std::fill(p.buffers().sliderBuffers[1].begin(), p.buffers().sliderBuffers[1].end(), -0.6);

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The same formula evaluated sample by sample and with the segment's signals steady.
        CompiledFormula perSample(p, c.text), folded(p, c.text);
        p.setRandomSeed(3);
        // Smoothers start at 0 and need several hundred samples to reach 0.7, so the root's flag
        // is compared with the expectation in the third pass only. Both copies go through the same
        // passes and ranges so that their smoothers stay in step.
        for (int pass = 0; pass < 3; ++pass)
            for (auto [first, end] : {std::pair{0, 100}, std::pair{100, p.blockSize}})
            {
                // With no signal declared steady, the root must not be reported uniform, even
                // though the buffers hold constants: the evaluation goes by these flags, not by
                // inspecting samples. They live in the engine and not in the formula, so they are
                // set again before each of the two evaluations.
                EngineTestAccess::renderState(p).segmentUniform[0] = Flags{};
                perSample.eval(0, first, end);
                EXPECT_FALSE(perSample.anal->root()->uniform[0]);
                EngineTestAccess::renderState(p).segmentUniform[0] = Flags{true, true, true, true};
                folded.eval(0, first, end);
                if (pass == 2)
                    EXPECT_EQ(folded.anal->root()->uniform[0], c.uniform);
            }
        EngineTestAccess::renderState(p).segmentUniform[0] = Flags{};
        if (std::string_view(c.text).find("noise") != std::string_view::npos)
            continue; // draws differ between the two copies
        // The outputs hold the last pass. Equality is exact because computing a steady value once
        // may save work but must not change a single bit.
        for (int i = 0; i < p.blockSize; ++i)
            ASSERT_EQ(folded.out()[i], perSample.out()[i]) << i;
    }
}

TEST(Nodes, SplitRangesGiveTheSamplesOfOneRange)
{
    const char* formulas[] = {"f + vel",
                              "f - vel",
                              "f * vel",
                              "vel / (X1 + 1)",
                              "f ^ 0.5",
                              "vel * sin(VCO1)",
                              "vel",
                              "min(f, 130)",
                              "max(vel, 0.4)",
                              "dec(f / 7)",
                              "int(f / 7)",
                              "sign(vel - 0.3)",
                              "cos(VCO2)",
                              "log(f)",
                              "sin(VCO1) * sin(VCO2)",
                              "X1 + f",
                              "noise * vel",
                              "(VCO1 + VCO2) * 3"};
    PreparedProcessor prepared;
    auto& p = prepared.p;
    fillSignals(p);
    constexpr int n = 40;
    for (const char* text : formulas)
    {
        SCOPED_TRACE(text);
        for (int voice : {0, 5})
        {
            // Seeding before each of the two runs gives the noise formula the same draws in both,
            // so they can be compared exactly.
            p.setRandomSeed(7);
            CompiledFormula whole(p, text);
            ASSERT_TRUE(whole.ok()) << whole.anal->errorText;
            whole.eval(voice, 0, n);
            const std::vector<double> expected(whole.out(voice), whole.out(voice) + n);

            p.setRandomSeed(7);
            CompiledFormula split(p, text);
            // The velocity jumps at samples 7 and 13 lie on either side of the cut at 10, and the
            // smoother is still climbing there. A formula that lost its memory between ranges, or
            // advanced it during the empty one, would differ from sample 10 on.
            split.eval(voice, 0, 10);
            split.eval(voice, 10, 10); // an empty range changes nothing
            split.eval(voice, 10, 23);
            split.eval(voice, 23, n);
            for (int i = 0; i < n; ++i)
                EXPECT_EQ(split.out(voice)[i], expected[(size_t)i]) << "sample " << i;
        }
    }
}

TEST(Nodes, VoicesDoNotShareMemories)
{
    PreparedProcessor prepared;
    auto& p = prepared.p;
    fillSignals(p);
    CompiledFormula f(p, "sin(VCO1) * sin(VCO2) + vel * 2");
    f.eval(0, 0, 50);
    const std::vector<double> voice0(f.out(0), f.out(0) + 50);

    // A second copy with fresh memories. If the smoother or the product of sines kept one memory
    // for all voices, voice 0 would start here from where voice 3 ended and miss the samples
    // recorded above.
    CompiledFormula g(p, "sin(VCO1) * sin(VCO2) + vel * 2");
    g.eval(3, 0, 50); // another voice first must not disturb voice 0
    g.eval(0, 0, 50);
    // Voices 0 and 3 read different signals (f differs by voice), voice 0 is unaffected.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(g.out(0)[i], voice0[(size_t)i]);
}

TEST(Nodes, HighFrequencyProductHasUnitGainAtDc)
{
    for (double rate : {44100.0, 96000.0, 192000.0})
    {
        SCOPED_TRACE(rate);
        PreparedProcessor prepared(rate, 256);
        auto& p = prepared.p;
        for (int v = 0; v < voiceCount; ++v)
        {
            // Constant phases make both sines constant, about 0.7071 and 0.9511, so the product
            // should settle at about 0.6725.
            std::fill(p.buffers().vcoPhase[v][0].begin(), p.buffers().vcoPhase[v][0].end(), 0.125);
            std::fill(p.buffers().vcoPhase[v][1].begin(), p.buffers().vcoPhase[v][1].end(), 0.3);
        }
        CompiledFormula f(p, "sin(VCO1) * sin(VCO2)");
        // Without this check the test could pass on an ordinary product, which has unit gain
        // trivially.
        ASSERT_EQ(f.anal->rootEvaluator, &timesFuncHFAnal);
        // Twenty blocks of 256 are 5120 samples, which lets the start-up transient die away before
        // the last sample is read.
        for (int block = 0; block < 20; ++block)
            f.eval(2, 0, p.blockSize);
        const double expected = std::sin(2 * M_PI * 0.125) * std::sin(2 * M_PI * 0.3);
        EXPECT_NEAR(f.out(2)[p.blockSize - 1], expected, 1e-9);
    }
}
