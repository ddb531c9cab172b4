// The factory library as a musician meets it: every preset sounds, stays clean, differs from
// the others and behaves like its category; together the presets show the whole language.
#include "engine/RenderTestUtil.h"
#include "presets/PresetPhrase.h"
#include "presets/PresetTestSupport.h"

#include "presets/PresetFiles.h"
#include "presets/PresetStores.h"
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <map>
#include <set>
#include <string>

namespace
{
// Renders factory presets and judges the samples by measurement: level, decay, swell, share of low
// end and a hash. The parameterised test handles one preset index per case, so a failure points at
// one preset. Two further tests walk the whole library: one compares the rendered phrases, the
// other renders nothing and reads the formulas out of the stored chunks. Both rendering tests get
// their samples from renderFactory, which seeds the engine alike each time. The category stored in
// a preset selects extra checks, and one without a value here gets the general checks alone.
enum Category
{
    basses = 0,
    pads = 2,
    drums = 6
};

// "Sin Wave", "Space Invaders Lead" and "Empty" are kept exactly as first published, with an
// empty help line; "Empty" is silent by design.
bool isPublishedAsIs(int index)
{
    return index == 4 || index == 16 || index == 54;
}
// Must stay equal to the silent preset's index in isPublishedAsIs; the loudness check and the
// phrase comparison skip it.
constexpr int emptyPreset = 54;

constexpr double rate = 44100.0;

const std::vector<HostNote>& phrase = presetPhrase;
// The phrase's last note ends at 4.6 s, which leaves one second for its release.
constexpr double phraseSeconds = 5.6;

struct Render
{
    std::vector<float> samples;
    double saturatedFraction = 0.0;
};

// Builds a new engine per call, so no voice, filter or random state carries over from one render
// to the next.
Render renderFactory(int index, const std::vector<HostNote>& notes, double seconds)
{
    ZimlaEngine p;
    p.setRandomSeed(1);
    p.prepareToPlay(rate, 512);
    p.load(true, index);
    Render r;
    r.samples = renderNotes(p, notes, seconds, rate, 512);
    // The engine counts saturation at its internal rate, so the count is divided by that many
    // samples and not by the number returned.
    const double internalSamples = seconds * p.internalRate;
    r.saturatedFraction = (double)p.counters().saturatedSamples.load() / internalSamples;
    return r;
}

// Takes its window in seconds and cuts it at the end of the samples: 1.0 to 2.0 starts at sample
// 44100. An empty window gives 0 instead of a division by zero.
double rms(const std::vector<float>& x, double from, double to)
{
    const size_t a = (size_t)(from * rate), b = std::min(x.size(), (size_t)(to * rate));
    double sum = 0.0;
    for (size_t i = a; i < b; ++i)
        sum += (double)x[i] * x[i];
    return b > a ? std::sqrt(sum / (double)(b - a)) : 0.0;
}

double dBFS(double level)
{
    // The floor turns silence into -240 dB, a finite number that comparisons can use.
    return 20.0 * std::log10(std::max(level, 1e-12));
}

/** Fourth-order low-pass (two RBJ biquads, Butterworth) used to weigh a sound's low end. */
std::vector<float> lowPassed(const std::vector<float>& x, double cutoff)
{
    // alpha is sin(w) / 2Q with Q = 0.707, so each pass is 3 dB down at the cutoff and both
    // together 6 dB. Dividing by a0 here spares the loop that division.
    const double w = 2.0 * M_PI * cutoff / rate, alpha = std::sin(w) / (2.0 * std::sqrt(0.5)),
                 c = std::cos(w), a0 = 1.0 + alpha;
    const double b0 = (1.0 - c) / 2.0 / a0, b1 = (1.0 - c) / a0, b2 = b0, a1 = -2.0 * c / a0,
                 a2 = (1.0 - alpha) / a0;
    std::vector<float> y = x;
    for (int pass = 0; pass < 2; ++pass)
    {
        // Each pass starts from rest, and the second one filters what the first left in y.
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (auto& s : y)
        {
            const double in = s, out = b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = in;
            y2 = y1;
            y1 = out;
            s = (float)out;
        }
    }
    return y;
}

struct PresetUnderTest
{
    int index;
    juce::String name;
    int category;
};

std::vector<PresetUnderTest> factoryLibrary()
{
    std::vector<PresetUnderTest> all;
    for (int i = 0; i < factoryPresetCount; ++i)
    {
        PresetUnderTest p{i, {}, -1};
        readPresetNameAndCategory(true, i, p.name, p.category);
        all.push_back(p);
    }
    return all;
}

class FactoryLibrary : public ::testing::TestWithParam<int>
{
};
} // namespace

TEST_P(FactoryLibrary, SoundsCleanlyAndLikeItsCategory)
{
    const int index = GetParam();
    juce::String name;
    int category = -1;
    ASSERT_TRUE(readPresetNameAndCategory(true, index, name, category));
    SCOPED_TRACE(name);

    const auto r = renderFactory(index, phrase, phraseSeconds);
    EXPECT_TRUE(std::all_of(r.samples.begin(), r.samples.end(), [](float s) { return std::isfinite(s); }));
    EXPECT_LT(r.saturatedFraction, 0.01);
    // -40 dBFS is an RMS of 0.01, taken over the whole phrase with its rests.
    if (index != emptyPreset)
        EXPECT_GT(dBFS(rms(r.samples, 0.0, phraseSeconds)), -40.0);

    if (category == drums)
    {
        // A drum dies away within a second even when the key is held.
        for (int note : {36, 60})
        {
            const auto held = renderFactory(index, {{note, 0.0, 2.0}}, 2.0).samples;
            // Without this onset check a silent drum would pass the decay check below.
            EXPECT_GT(*std::max_element(held.begin(), held.begin() + (size_t)(0.2 * rate)), 0.01f) << note;
            EXPECT_LT(dBFS(rms(held, 1.0, 2.0)), -60.0) << note;
        }
    }
    if (category == pads)
    {
        // A pad swells: its first 50 ms stay well under the level it reaches later.
        const auto held = renderFactory(index, {{60, 0.0, 3.0}}, 3.0).samples;
        // Levels are compared within the preset itself, in windows of 10 ms, so a quiet pad is
        // held to the same shape as a loud one.
        double loudest = 0.0;
        for (double t = 0.0; t < 3.0; t += 0.01)
            loudest = std::max(loudest, rms(held, t, t + 0.01));
        for (double t = 0.0; t < 0.05; t += 0.01)
            EXPECT_LT(rms(held, t, t + 0.01), 0.5 * loudest) << "at " << t << " s";
    }
    if (category == basses)
    {
        // Played in the bass range, most of the energy lies below 500 Hz.
        const auto line =
            renderFactory(index, {{28, 0.0, 0.6}, {36, 0.7, 1.3}, {43, 1.4, 2.0}, {48, 2.1, 2.7}}, 3.2)
                .samples;
        const auto low = lowPassed(line, 500.0);
        // The ratio is one of amplitudes, so half the energy is 0.707. A ratio of 0.8 means 64 %
        // of the energy and passes.
        EXPECT_GT(rms(low, 0.0, 3.2) / rms(line, 0.0, 3.2), std::sqrt(0.5));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPreset, FactoryLibrary, ::testing::Range(0, factoryPresetCount));

TEST(FactoryLibraryAsAWhole, NoTwoPresetsPlayTheSamePhraseAlike)
{
    std::map<size_t, juce::String> byHash;
    for (const auto& p : factoryLibrary())
    {
        if (p.index == emptyPreset)
            continue;
        const auto r = renderFactory(p.index, phrase, phraseSeconds);
        // Hashes the raw bytes, four per float, so only renders that agree bit for bit count as
        // alike.
        const auto hash = std::hash<std::string_view>{}(
            {reinterpret_cast<const char*>(r.samples.data()), r.samples.size() * 4});
        // emplace keeps the first preset stored under a hash, so the message can name the earlier
        // twin.
        const auto [it, fresh] = byHash.emplace(hash, p.name);
        EXPECT_TRUE(fresh) << p.name << " plays like " << it->second;
    }
}

TEST(FactoryLibraryAsAWhole, ShowsTheWholeLanguageAndExplainsItsControls)
{
    // Every function, symbol and indexed family, every filter type and voice mode is used by
    // some preset; every preset says in one help line what its sliders and controllers do.
    const std::vector<std::string> vocabulary = {
        "min", "max", "dec", "int", "sign", "cos",   "sin", "log", "f", "vel", "t0",  "t1",   "LFO",
        "t",   "aft", "mdw", "ktr", "ptb",  "noise", "VCO", "ENV", "Y", "X",   "rdm", "WAVE", "G"};
    std::map<std::string, std::set<std::string>> usedBy;
    for (const auto& p : factoryLibrary())
    {
        SCOPED_TRACE(p.name);
        const auto chunks = chunksOf(factoryPresetBlock(p.index));
        std::string help;
        std::set<std::string> slidersRead;
        for (const auto& [tag, payload] : chunks)
        {
            // PTNG and PTNH hold substitution patterns, whose words the scan below would not
            // count.
            EXPECT_TRUE(tag != "PTNG" && tag != "PTNH" && tag != "RTRG" && tag != "VOLU") << tag;
            const std::string text(payload.c_str()); // up to the text's terminating zero
            if (tag == "HELP")
                help = text;
            if (tag == "FTYP" || tag == "POLY")
            {
                int32_t v;
                std::memcpy(&v, payload.data(), 4);
                usedBy[tag + " " + std::to_string(v)].insert(p.name.toStdString());
            }
            const bool formula = tag == "WVFM" || tag == "FREQ" || tag == "RESO" ||
                                 tag.rfind("VCO", 0) == 0 || tag.rfind("EXP", 0) == 0;
            if (!formula)
                continue;
            // Every branch moves i forward, so the scan ends on any text.
            for (size_t i = 0; i < text.size();)
            {
                // Letters attached to a number go with it: 1e3 yields no word "e".
                if (std::isdigit((unsigned char)text[i]) || text[i] == '.')
                {
                    while (i < text.size() && (std::isalnum((unsigned char)text[i]) || text[i] == '.'))
                        ++i;
                    continue;
                }
                if (!std::isalpha((unsigned char)text[i]))
                {
                    ++i;
                    continue;
                }
                size_t end = i;
                while (end < text.size() && std::isalnum((unsigned char)text[end]))
                    ++end;
                // "sin(VCO1)*ENV1" yields sin, VCO and ENV. t1 keeps its digit because it is a
                // vocabulary word of its own.
                std::string word = text.substr(i, end - i);
                i = end;
                // Indexed families count by their name: VCO3 is a use of VCO.
                const bool indexed =
                    word.size() > 1 && word.back() >= '1' && word.back() <= '9' && word != "t1";
                // Noted before the digit is dropped, since the help line is searched for the full
                // name, such as X3.
                if (indexed && word[0] == 'X')
                    slidersRead.insert(word);
                if (indexed)
                    word.pop_back();
                usedBy[word].insert(p.name.toStdString());
            }
        }
        // Skipped only now, so that these presets still count as users of the vocabulary.
        if (isPublishedAsIs(p.index))
            continue;
        EXPECT_FALSE(help.empty());
        // Looks for a full stop followed by a space, so a number such as 0.5 does not count as a
        // sentence end.
        EXPECT_TRUE(!help.empty() && help.back() == '.' && help.find(". ") == std::string::npos)
            << "not one sentence: " << help;
        for (const auto& x : slidersRead)
            EXPECT_NE(help.find(x), std::string::npos) << x << " is not explained in: " << help;
    }

    std::vector<std::string> required = vocabulary;
    for (const char* setting :
         {"FTYP 0", "FTYP 1", "FTYP 2", "FTYP 3", "FTYP 4", "POLY 0", "POLY 1", "POLY 2"})
        required.push_back(setting);
    for (const auto& item : required)
    {
        // For a word no preset uses, operator[] adds an empty set, which fails the check below and
        // prints as 0 presets.
        const auto& users = usedBy[item];
        EXPECT_FALSE(users.empty()) << "no factory preset uses " << item;
        std::cout << "  " << item << ": " << users.size() << " preset(s)";
        if (!users.empty())
            std::cout << ", e.g. " << *users.begin();
        std::cout << "\n";
    }
}
