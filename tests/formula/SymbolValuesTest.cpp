// What the built-in symbols read while a note plays, checked through a held Y slot's formula
// rendered by the engine.
#include "engine/RenderTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
/** Renders one note with WVFM reading Y1 and returns Y1's samples for voice 0 in the last block. */
std::vector<double> symbolSamples(ZimlaEngine& p, const char* formula, int mode = 1)
{
    setSound(p, "sin(Y1 * 0)", 4, "0", "0", mode);
    EXPECT_TRUE(p.setFormula(p.sound().y(0), 9, formula)) << p.document().pendingMessage.toStdString();
    renderNotes(p, {{60, 0.0, 1.0}}, 0.05);
    const dataAnal* root = p.sound().y(0)->anal->root();
    const int v = mode == 0 ? p.voicePool().renderedMonoVoice() : 0;
    return std::vector<double>(root->outputs[v], root->outputs[v] + p.timing().sampleCount);
}
} // namespace

TEST(SymbolValues, NoteSignals)
{
    ZimlaEngine p;
    p.prepareToPlay(44100, 512);
    const struct
    {
        const char* formula;
        double value;
    } cases[] = {{"f", 261.6255653005986}, {"ktr", 39.0 / 88.0}, {"vel * 1", 100.0 / 127.0},
                 {"X4 + 1", 1.0},          {"sin(0.25)", 1.0},   {"dec(0 - 1.25)", -0.25}};
    for (const auto& c : cases)
        EXPECT_NEAR(symbolSamples(p, c.formula).back(), c.value, 1e-4) << c.formula;
}

TEST(SymbolValues, NoiseAndRandomValuesKeepTheirSteps)
{
    ZimlaEngine p;
    p.prepareToPlay(44100, 512);
    std::set<long> seen;
    for (double x : symbolSamples(p, "noise + X1"))
    {
        const double hundredths = x * 100.0;
        EXPECT_NEAR(hundredths, std::round(hundredths), 1e-9);
        EXPECT_LE(std::abs(x), 1.0);
        seen.insert(std::lround(hundredths));
    }
    EXPECT_GT(seen.size(), 150u);

    const auto rdm = symbolSamples(p, "rdm3 * 1");
    EXPECT_EQ(rdm.front(), rdm.back()); // one value for the whole note
    EXPECT_NEAR(rdm.front() * 100.0, std::round(rdm.front() * 100.0), 1e-9);
}

TEST(SymbolValues, NoteTimersByMode)
{
    ZimlaEngine p;
    p.prepareToPlay(44100, 512);
    // 0.05 s rendered: the last block ends near 0.05 s after the note.
    for (int mode : {0, 1, 2})
    {
        const auto t = symbolSamples(p, "t + 0", mode);
        const auto t0 = symbolSamples(p, "t0 + 0", mode);
        EXPECT_NEAR(t.back(), 0.05, 2e-3) << mode;
        EXPECT_EQ(t.back(), t0.back()) << mode; // a single key: phrase and key time agree
    }
}

TEST(SymbolValues, HeldLeafSlotsDoNotWriteIntoSharedSignals)
{
    ZimlaEngine p;
    p.prepareToPlay(44100, 512);
    const auto t1 = symbolSamples(p, "t1");
    ASSERT_TRUE(p.sound().y(0)->allSameTime);
    for (size_t i = 1; i < t1.size(); ++i)
        ASSERT_GT(t1[i], t1[i - 1]); // the engine's running time still runs
}
