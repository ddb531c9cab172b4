// Golden renders: every factory preset plays a fixed phrase through the classic output stage,
// and the output's hash, peak and RMS are kept in tests/fixtures/golden_renders.txt. Work on the
// engine that must not change the sound keeps this table as it is.
//
//   ZIMLA_UPDATE_GOLDEN=1  rewrites the table from the current engine (after a wanted change)
//   ZIMLA_GOLDEN_EXACT=1   also compares the hashes, i.e. every sample bit for bit (the default
//                          tolerance lets compilers that round differently agree)
#include "engine/RenderTestUtil.h"
#include "presets/PresetPhrase.h"
#include "presets/PresetStores.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>

namespace
{
constexpr double rate = 44100.0;

const std::vector<HostNote>& phrase = presetPhrase;
constexpr double phraseSeconds = 5.0;

struct Golden
{
    std::string hash;
    double peak = 0.0, rms = 0.0;
};

Golden renderGolden(int index)
{
    ZimlaEngine p;
    p.setRandomSeed(1);
    p.prepareToPlay(rate, 512);
    p.load(true, index);
    // The classic output stage, whose every sample must stay as it was; the clean stage is
    // checked against its analytic targets instead.
    p.setOutputQuality(OutputQuality::classic);
    const auto samples = renderNotes(p, phrase, phraseSeconds, rate, 512);
    uint64_t h = 1469598103934665603ull; // FNV-1a over the samples' bits
    double peak = 0.0, sum = 0.0;
    for (float s : samples)
    {
        uint32_t bits;
        std::memcpy(&bits, &s, 4);
        for (int b = 0; b < 4; ++b)
            h = (h ^ ((bits >> (8 * b)) & 0xff)) * 1099511628211ull;
        peak = std::max(peak, (double)std::abs(s));
        sum += (double)s * s;
    }
    std::ostringstream hex;
    hex << std::hex << std::setw(16) << std::setfill('0') << h;
    return {hex.str(), peak, std::sqrt(sum / (double)samples.size())};
}

const std::string tablePath = std::string(ZIMLA_FIXTURES_DIR) + "/golden_renders.txt";

bool envSet(const char* name)
{
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' && std::string(v) != "0";
}
} // namespace

TEST(GoldenRenders, EveryFactoryPresetPlaysThePhraseAsRecorded)
{
    const int count = factoryPresetCount;
    if (envSet("ZIMLA_UPDATE_GOLDEN"))
    {
        std::ofstream out(tablePath);
        out << "# index\thash\tpeak\trms\tname  (rewritten by ZIMLA_UPDATE_GOLDEN=1)\n";
        for (int i = 0; i < count; ++i)
        {
            juce::String name;
            int category = 0;
            readPresetNameAndCategory(true, i, name, category);
            const auto g = renderGolden(i);
            out << i << '\t' << g.hash << '\t' << std::setprecision(12) << g.peak << '\t' << g.rms << '\t'
                << name.toStdString() << '\n';
        }
        GTEST_SKIP() << "rewrote " << tablePath;
    }

    std::ifstream in(tablePath);
    ASSERT_TRUE(in.good()) << tablePath;
    std::map<int, Golden> table;
    for (std::string line; std::getline(in, line);)
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream row(line);
        int index = -1;
        Golden g;
        row >> index >> g.hash >> g.peak >> g.rms;
        table[index] = g;
    }
    ASSERT_EQ((int)table.size(), count) << "one row per factory preset";

    const bool exact = envSet("ZIMLA_GOLDEN_EXACT");
    for (int i = 0; i < count; ++i)
    {
        const auto g = renderGolden(i);
        const auto& want = table[i];
        SCOPED_TRACE("factory preset " + std::to_string(i));
        EXPECT_NEAR(g.peak, want.peak, 1e-6 * std::max(want.peak, 1e-3));
        EXPECT_NEAR(g.rms, want.rms, 1e-6 * std::max(want.rms, 1e-3));
        if (exact)
            EXPECT_EQ(g.hash, want.hash);
    }
}
