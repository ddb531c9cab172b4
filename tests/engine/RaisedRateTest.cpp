// The raised internal rate of clean mode: which formulas need it, when the engine switches to
// it and back, and what it buys at high notes.
#include "engine/RenderTestUtil.h"
#include "measure/Analysis.h"
#include "presets/PresetStores.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** A sound in clean mode from its waveform and, optionally, the texts of slots it reads
    (slot numbers as the engine counts them: VCOk is k - 1, Yk is k + 8). */
struct SoundText
{
    const char* wave;
    int slot = -1;
    const char* slotText = nullptr;
    const char* freq = "0";
};

void setCleanSound(ZimlaEngine& p, const SoundText& s)
{
    setSound(p, s.wave, filterLowPass12, s.freq);
    ASSERT_EQ(p.sound().waveform()->text, juce::String(s.wave)) << p.document().pendingMessage;
    if (s.slotText != nullptr)
        ASSERT_TRUE(p.setFormula(p.sound().slotFor(s.slot), s.slot, s.slotText)) << s.slotText;
    p.setOutputQuality(OutputQuality::clean);
}
} // namespace

TEST(RaisedRate, FormulasThatBendAudioRateSignalsNeedIt)
{
    const struct
    {
        SoundText sound;
        bool needs;
    } cases[] = {
        // Oscillators, mixes, products and slow controls: the usual rate serves them.
        {{"(WAVE1(VCO3) + WAVE1(VCO2) + WAVE1(VCO1)) * ENV2 * (1 + WAVE2(t * 8) * ENV3)"}, false},
        {{"sin(VCO1 * 2 + 0.25) * ENV1 + WAVE1(VCO2 * 16) * vel"}, false},
        {{"sin(VCO1) * sin(VCO2) + noise * 0.1"}, false},
        {{"sin(t * 440) * int(t * 8) + max(0, sin(LFO))"}, false},
        {{"sin(VCO1)", 0, "f * (1 + 0.01 * sin(t * 5))"}, false},      // vibrato
        {{"WAVE1(VCO1)", 9, "max(0, sin(VCO2))", "1000 * Y1"}, false}, // a bend only the filter reads
        // Modulation and hard nonlinearities of audio-rate signals.
        {{"sin(VCO1 + 2 * sin(VCO2))"}, true},
        {{"sin(VCO1 * 16)"}, true},
        {{"max(min(sin(VCO1) * 4, 1), 0 - 1)"}, true},
        {{"sign(sin(VCO1)) + int(WAVE1(VCO2) * 4) * 0.25"}, true},
        {{"G1(WAVE1(VCO1))"}, true},
        {{"sin(VCO1) ^ 2"}, true},
        {{"sign(noise)"}, true},
        {{"sin(Y1 * 3)", 9, "WAVE5(VCO2) + 1"}, true},         // an audio-rate Y
        {{"sin(VCO1) * Y1", 9, "max(0, sin(VCO2))"}, true},    // a bend in a Y the waveform reads
        {{"sin(VCO1)", 0, "f * (1 + 0.5 * sin(VCO2))"}, true}, // frequency modulated at audio rate
    };
    for (const auto& c : cases)
    {
        ZimlaEngine p;
        setCleanSound(p, c.sound);
        EXPECT_EQ(p.sound().needsRaisedRate(), c.needs)
            << c.sound.wave << " / " << (c.sound.slotText != nullptr ? c.sound.slotText : "");
    }
}

TEST(RaisedRate, CleanModeFollowsTheNeedAndClassicNeverSwitches)
{
    const char* const plain = "sin(VCO1) * ENV1";
    const char* const bent = "sin(VCO1 + 2 * sin(VCO2)) * ENV1";
    const struct
    {
        double hostRate;
        double usualRate, raisedRate; // internal, Hz
        int usualLatency, raisedLatency;
    } cases[] = {{44100.0, 88200.0, 176400.0, 70, 75},
                 {96000.0, 96000.0, 192000.0, 0, 70},
                 {192000.0, 96000.0, 192000.0, 72, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.hostRate);
        ZimlaEngine p;
        p.prepareToPlay(c.hostRate, 512);
        setCleanSound(p, {plain});
        auto expectRate = [&](bool raised)
        {
            EXPECT_EQ(p.internalRate, (float)(raised ? c.raisedRate : c.usualRate));
            EXPECT_EQ(p.getLatencySamples(), p.settings().outputQuality == (int)OutputQuality::classic ? 0
                                             : raised ? c.raisedLatency
                                                      : c.usualLatency);
            EXPECT_FALSE(renderNotes(p, {{81, 0.0, 0.05}}, 0.05, c.hostRate).empty());
        };
        expectRate(false);
        p.setFormula(p.sound().waveform(), -1, bent);
        expectRate(true);
        EXPECT_EQ(p.blockSize, (int)std::lround(512 * c.raisedRate / c.hostRate));
        p.setFormula(p.sound().waveform(), -1, plain);
        expectRate(false);

        // Classic keeps the usual rate whatever the formulas, and clean takes the raised one up
        // again; a host's prepareToPlay picks it from the sound as it is.
        p.setFormula(p.sound().waveform(), -1, bent);
        p.setOutputQuality(OutputQuality::classic);
        expectRate(false);
        p.prepareToPlay(c.hostRate, 512);
        expectRate(false);
        p.setOutputQuality(OutputQuality::clean);
        expectRate(true);
        p.prepareToPlay(c.hostRate, 512);
        expectRate(true);
    }

    // Presets: the start sound plays at the usual rate, an FM lead at the raised one.
    ZimlaEngine p;
    p.prepareToPlay(44100.0, 512);
    p.setOutputQuality(OutputQuality::clean);
    for (const auto& [name, raised] : {std::pair{"Space Invaders Lead", false}, std::pair{"FM Lead", true}})
    {
        loadFactoryPreset(p, name);
        EXPECT_EQ(p.document().presetName, name);
        EXPECT_EQ(p.internalRate, raised ? 176400.0f : 88200.0f) << name;
    }
}

TEST(RaisedRate, NoiseKeepsItsLevelInTheAudibleBand)
{
    // The same noise with and without a bend beside it that raises the rate (whose own
    // contribution is multiplied by 0).
    double level[2] = {};
    for (const bool raised : {false, true})
    {
        ZimlaEngine p;
        p.prepareToPlay(44100.0, 512);
        setCleanSound(p, {raised ? "noise * 0.5 + 0 * sign(sin(VCO1))" : "noise * 0.5 + 0 * sin(VCO1)"});
        ASSERT_EQ(p.internalRate, raised ? 176400.0f : 88200.0f);
        const auto out = renderNotes(p, {{60, 0.0, 1.0}}, 0.5);
        level[raised] = zimla_measure::rms(out, 4410, out.size());
    }
    EXPECT_NEAR(20.0 * std::log10(level[1] / level[0]), 0.0, 0.5);
}

TEST(RaisedRate, AnFmNoteHighUpKeepsWhatFoldsBackBelowMinus60dB)
{
    // The measure of zimla-measure: the render at 44.1 kHz against one at 176.4 kHz whose engine
    // runs at that rate too, counting the energy the render has where the reference is 20 dB
    // quieter. Classic mode, at the usual rate, shows the fold-back the check catches.
    constexpr double rate = 44100.0, start = 0.3;
    constexpr int ratio = 4, length = 16384;
    auto render = [&](OutputQuality quality, double hostRate, bool atHostRate)
    {
        ZimlaEngine p;
        p.setRandomSeed(1);
        p.runAtHostRate = atHostRate;
        setSound(p, "sin(VCO1 + 1.5 * sin(VCO2) + 0.4 * sin(VCO3)) * 0.5");
        p.setFormula(p.sound().vco(1), 1, "f * 2");
        p.setFormula(p.sound().vco(2), 2, "f * 1.003");
        p.setOutputQuality(quality);
        p.prepareToPlay(hostRate, 512);
        return renderNotes(p, {{96, 0.0, 2.0}}, start + length / rate + 0.01, hostRate);
    };
    for (const auto quality : {OutputQuality::clean, OutputQuality::classic})
    {
        const auto test = render(quality, rate, false);
        const auto reference = render(quality, rate * ratio, true);
        const auto at = (size_t)(start * rate);
        const double alias =
            zimla_measure::aliasPowerDb(test.data() + at, reference.data() + at * ratio, length, ratio);
        if (quality == OutputQuality::clean)
            EXPECT_LT(alias, -60.0);
        else
            EXPECT_GT(alias, -40.0);
    }
}
