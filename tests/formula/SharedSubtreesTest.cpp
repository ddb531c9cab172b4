// Subtrees every voice computes alike (numbers, t1, LFO under stateless operations): a block
// computes them once for all voices, with the samples each voice would have computed.
#include "engine/RenderTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
/** `text` with every t1 and LFO tied to the voice by adding 0 * f, which is exactly 0 and
    keeps the formula's smoothing, so that no subtree is shared. */
std::string tiedToTheVoice(std::string text)
{
    for (const std::string symbol : {"t1", "LFO"})
        for (size_t at = text.find(symbol); at != std::string::npos; at = text.find(symbol, at + 1))
        {
            const std::string tied = "(" + symbol + " + 0 * f)";
            text.replace(at, symbol.size(), tied);
            at += tied.size() - 1;
        }
    return text;
}

struct SharedSound
{
    const char* name;
    const char* wave;
    const char* vco1;
    int filterType;
    const char* freq;
    const char* reso;
};

std::vector<float> render(const SharedSound& s, bool tied, bool threaded)
{
    auto tie = [tied](const char* text) { return tied ? tiedToTheVoice(text) : std::string(text); };
    ZimlaEngine p;
    p.setRandomSeed(3);
    p.prepareToPlay(44100, 512);
    p.settings().multiThread = threaded;
    setSound(p, tie(s.wave).c_str(), s.filterType, tie(s.freq).c_str(), tie(s.reso).c_str());
    p.setFormula(p.sound().vco(0), 0, tie(s.vco1).c_str());
    // Notes that start and end inside blocks, so that voices render segments of their own.
    return renderNotes(p,
                       {{48, 0.003, 0.6}, {55, 0.011, 0.25}, {60, 0.1, 0.9}, {64, 0.2, 0.45}, {67, 0.3, 0.7}},
                       1.2, 44100.0, 300);
}
} // namespace

TEST(SharedSubtrees, RenderTheSamplesEachVoiceComputesAlone)
{
    const SharedSound sounds[] = {
        {"tremolo", "sin(VCO1) * (1 + 0.3 * sin(t1 * 8))", "f", 4, "0", "0"},
        {"bar and time", "sin(VCO1 + 2 * cos(LFO * 3 + t1)) * min(1, t1 * 4)", "f", 4, "0", "0"},
        {"powers and steps", "sin(VCO1) * (1 + max(0, t1 - 0.2) ^ 2 / 4 - 0.3 * sign(sin(t1 * 4)))", "f", 4,
         "0", "0"},
        {"vibrato in the phase", "sin(VCO1)", "f * (1 + 0.01 * sin(t1 * 5))", 4, "0", "0"},
        {"moving filter", "sin(VCO1)", "f", 0, "(0.2 + 0.1 * sin(t1 * 3)) * 20000", "0.3 + 0.2 * cos(t1)"},
    };
    for (const SharedSound& s : sounds)
        for (const bool threaded : {false, true})
        {
            const auto shared = render(s, false, threaded);
            const auto alone = render(s, true, threaded);
            ASSERT_EQ(shared.size(), alone.size());
            size_t differing = 0;
            for (size_t i = 0; i < shared.size(); ++i)
                differing += shared[i] != alone[i];
            EXPECT_EQ(differing, 0u) << s.name << (threaded ? ", threaded" : ", serial");
            float loudest = 0.0f;
            for (float x : shared)
                loudest = std::max(loudest, std::abs(x));
            EXPECT_GT(loudest, 0.01f) << s.name; // the sound plays
        }
}

TEST(SharedSubtrees, ComputedOnceAndTheFormulaPutBackAfterTheBlock)
{
    ZimlaEngine p;
    p.prepareToPlay(44100, 512);
    setSound(p, "sin(VCO1) * (1 + 0.3 * sin(t1 * 8))");
    p.setFormula(p.sound().vco(0), 0, "f");
    const Anal& anal = *p.sound().waveform()->anal;
    struct Node
    {
        Evaluator e1, e2;
        const double* outputs[voiceCount];
    };
    auto snapshot = [&anal]
    {
        std::vector<Node> nodes;
        for (int i = 0; i < anal.nodeCount; ++i)
        {
            const dataAnal& n = anal.nodes[i];
            Node& s = nodes.emplace_back(Node{n.evaluator1, n.evaluator2, {}});
            for (int v = 0; v < voiceCount; ++v)
                s.outputs[v] = n.outputs[v];
        }
        return nodes;
    };
    const auto before = snapshot();
    renderNotes(p, {{48, 0.0, 1.0}, {52, 0.0, 1.0}, {55, 0.0, 1.0}}, 0.2);

    const auto after = snapshot();
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i)
    {
        EXPECT_EQ(before[i].e1, after[i].e1) << i;
        EXPECT_EQ(before[i].e2, after[i].e2) << i;
        for (int v = 0; v < voiceCount; ++v)
            EXPECT_EQ(before[i].outputs[v], after[i].outputs[v]) << i << " " << v;
    }
    // The tremolo, the product's second operand, was computed in voice 0's buffer alone,
    // though three voices played it.
    const dataAnal& tremolo = anal.nodes[anal.root()->operand2];
    double computed[voiceCount] = {};
    for (int v = 0; v < voiceCount; ++v)
        for (int i = 0; i < p.blockSize; ++i)
            computed[v] = std::max(computed[v], std::abs(tremolo.ownBuffers[v][i]));
    EXPECT_GT(computed[0], 0.5);
    for (int v = 1; v < voiceCount; ++v)
        EXPECT_EQ(computed[v], 0.0) << v;
}
