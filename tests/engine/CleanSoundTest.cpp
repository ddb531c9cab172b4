// Clean mode as zimla-measure hears it: what folds inside the engine, against a render with the
// engine at twice the rate a bending sound runs at, and one sound at every host rate.
#include "engine/RenderTestUtil.h"
#include "measure/Analysis.h"
#include "measure/RateCheck.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** A held note of a factory preset at velocity 100, seed 1, for `seconds`, in clean mode. */
std::vector<float> renderPreset(const char* name, int note, double hostRate, bool atHostRate, double seconds)
{
    ZimlaEngine p;
    p.setRandomSeed(1);
    p.runAtHostRate = atHostRate;
    p.prepareToPlay(hostRate, 512);
    EXPECT_TRUE(loadFactoryPreset(p, name)) << name;
    p.setOutputQuality(OutputQuality::clean);
    return renderNotes(p, {{note, 0.0, seconds}}, seconds, hostRate);
}

double noteHz(int note)
{
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}
} // namespace

TEST(CleanSound, BrightAndSyncedNotesFoldNothingInsideTheEngine)
{
    // zimla-measure's harmonic check: peaks of the 44.1 kHz render off the note's harmonic series
    // where a render at 352.8 kHz (the engine at twice the raised rate) is 20 dB quieter.
    //   No Name1 bends a wave through a sine of many turns (a synced sound, at the raised rate);
    //     at MIDI 108 the wave's top harmonics near 30 kHz bend its sine's operand within a
    //     sample, which a straight line between samples misses.
    //   Fourier Sawtooth's 11th harmonic lies at 23 kHz, where a half-band decimator folds it.
    //   FM superboost's sine of a sine of a sine: the same within a sample.
    //   Baby Keyboard quantises a wave into a staircase (int of audio).
    constexpr double rate = 44100.0, start = 0.3;
    constexpr int ratio = 8, length = 16384;
    const struct
    {
        const char* name;
        int note;
    } cases[] = {{"No Name1", 96},
                 {"No Name1", 108},
                 {"Fourier Sawtooth", 96},
                 {"FM superboost", 108},
                 {"Baby Keyboard", 108}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.name << " at MIDI " << c.note);
        const double seconds = start + length / rate + 0.01;
        const auto test = renderPreset(c.name, c.note, rate, false, seconds);
        const auto reference = renderPreset(c.name, c.note, rate * ratio, true, seconds);
        const auto at = (size_t)(start * rate);
        EXPECT_LT(zimla_measure::harmonicAliasDb(test.data() + at, reference.data() + at * ratio, length,
                                                 ratio, rate),
                  -60.0);
    }
}

TEST(CleanSound, FrequencyModulationSoundsTheSameAtEveryHostRate)
{
    // Every partial above -60 dB below 18 kHz within 1 dB of its level at 44.1 kHz, read over
    // the same span of the note (the output stage's latency taken off).
    for (const int note : {84, 108})
    {
        std::vector<double> levels44;
        for (const double hostRate : {44100.0, 48000.0, 88200.0, 96000.0})
        {
            SCOPED_TRACE(::testing::Message() << "MIDI " << note << " at " << hostRate);
            ZimlaEngine p;
            p.setRandomSeed(1);
            p.prepareToPlay(hostRate, 512);
            ASSERT_TRUE(loadFactoryPreset(p, "Frequency Modulation"));
            p.setOutputQuality(OutputQuality::clean);
            const auto out = renderNotes(p, {{note, 0.0, 0.8}}, 0.8, hostRate);
            const auto from = (size_t)std::llround(0.3 * hostRate) + (size_t)p.getLatencySamples();
            const auto levels =
                zimla_measure::partialLevelsDb(out, hostRate, from, 0.4, noteHz(note), 18000.0);
            if (levels44.empty())
                levels44 = levels;
            for (size_t h = 0; h < levels.size(); ++h)
                if (levels44[h] > -60.0 || levels[h] > -60.0)
                    EXPECT_NEAR(levels[h], levels44[h], 1.0) << "partial " << h + 1;
        }
    }
}

TEST(CleanSound, AnInharmonicSoundKeepsItsPeaksAtEveryHostRate)
{
    // Ring Modulator's partials are the sum and the difference of f and 1.7 f, neither a
    // harmonic of the note: its own peaks, found at 44.1 kHz, within 1 dB at every host rate,
    // read over 93 ms from its loudest 10 ms (it has died by 0.3 s).
    std::vector<double> peaks, levels44;
    double start = 0.0, seconds = 0.0;
    for (const double hostRate : {44100.0, 48000.0, 88200.0, 96000.0})
    {
        SCOPED_TRACE(hostRate);
        ZimlaEngine p;
        p.setRandomSeed(1);
        p.prepareToPlay(hostRate, 512);
        ASSERT_TRUE(loadFactoryPreset(p, "Ring Modulator"));
        p.setOutputQuality(OutputQuality::clean);
        const auto out = renderNotes(p, {{72, 0.0, 0.8}}, 0.8, hostRate);
        const int latency = p.getLatencySamples();
        if (peaks.empty())
        {
            const auto w = zimla_measure::spectrumWindowFor(out, hostRate, 0.3, 16384, 4096);
            start = (double)((long long)w.start - latency) / hostRate;
            seconds = w.length / hostRate;
            peaks = zimla_measure::peakFrequencies(out.data() + w.start, w.length, hostRate, 18000.0, -60.0);
            ASSERT_EQ(peaks.size(), 2u); // 0.7 f and 2.7 f: a sine times a sine
        }
        const auto from = (size_t)std::llround(start * hostRate) + (size_t)latency;
        const auto levels = zimla_measure::levelsAtDb(out, hostRate, from, seconds, peaks);
        if (levels44.empty())
            levels44 = levels;
        EXPECT_LE(zimla_measure::largestDifferenceDb(levels44, levels, -60.0), 1.0);
    }
}
