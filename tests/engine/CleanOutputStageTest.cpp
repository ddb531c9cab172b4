// The clean output stage against analytic targets: the half-band converters, the
// state-variable voice filters, the high-frequency product's cascade, the DC blocker and the
// soft limiter; sines rendered through the whole engine and measured after they settle.
#include "engine/RenderTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <type_traits>

namespace
{
constexpr double voiceLevel = 0.05; // a voice's output scale

double rmsFrom(const std::vector<float>& x, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        sum += (double)x[i] * x[i];
    return std::sqrt(sum / (double)(x.size() - from));
}

double dB(double ratio)
{
    return 20.0 * std::log10(ratio);
}

/** Gain in dB of a constant-frequency sine through the sound's filter and the clean stage,
    rendered at `rate`, against the voice's full-scale sine. */
/** `moving` writes the cutoff as a formula of the note time that reaches it at once, so the
    filter takes its per-sample path instead of the one for a steady cutoff. */
double cleanGainDb(double rate, double hz, int filterType = filterOff, double cutoff = 0.0,
                   double resonance = 0.0, const char* wave = "sin(VCO1)", bool moving = false)
{
    ZimlaEngine p;
    p.prepareToPlay(rate, 512);
    const juce::String cutoffFormula =
        moving ? "min(t * 1e9, " + juce::String(cutoff) + ")" : juce::String(cutoff);
    setSound(p, wave, filterType, cutoffFormula.toRawUTF8(), juce::String(resonance).toRawUTF8());
    p.setOutputQuality(OutputQuality::clean);
    p.setFormula(p.sound().vco(0), 0, juce::String(hz));
    if (p.sound().vco(1))
        p.setFormula(p.sound().vco(1), 1, "1000");
    const auto out = renderNotes(p, {{60, 0.0, 1.0}}, 0.5, rate);
    return dB(rmsFrom(out, (size_t)(0.25 * rate)) / (voiceLevel / std::sqrt(2.0)));
}

/** Goertzel power of x[from, end) at `hz`. */
double toneAmplitude(const std::vector<float>& x, size_t from, double hz, double rate)
{
    double re = 0.0, im = 0.0;
    for (size_t i = from; i < x.size(); ++i)
    {
        const double phase = 2.0 * std::numbers::pi * hz * (double)i / rate;
        re += x[i] * std::cos(phase);
        im += x[i] * std::sin(phase);
    }
    return 2.0 * std::hypot(re, im) / (double)(x.size() - from);
}

/** The analog two-pole response at the frequency a trapezoidal design maps to f. */
double svfTargetDb(int type, double f, double cutoff, double resonance, double rate)
{
    const double r = std::tan(std::numbers::pi * f / rate) / std::tan(std::numbers::pi * cutoff / rate);
    auto section = [r](double k, double numerator)
    { return numerator / std::sqrt((1.0 - r * r) * (1.0 - r * r) + (k * r) * (k * r)); };
    const double k = (1.0 - resonance) * std::numbers::sqrt2;
    switch (type)
    {
        case filterLowPass12:
            return dB(section(k, 1.0));
        case filterLowPass24:
            return dB(section((1.0 - std::min(resonance, 0.9)) * std::numbers::sqrt2, 1.0) * section(k, 1.0));
        case filterBandPass:
            return dB(section(k, k * r));
        default:
            return dB(section(k, r * r));
    }
}
} // namespace

TEST(CleanOutputStage, HalfBandFilterIsFlatThenRejects)
{
    const HalfBandFilter filter;
    // Fractions of the higher rate: 20 kHz and 24.1 kHz at 88.2 kHz bound the transition.
    for (double hz : {0.0, 1000.0, 10000.0, 15000.0, 20000.0})
        EXPECT_LT(std::abs(dB(filter.gainAt(hz / 88200.0))), 0.1) << hz;
    for (double hz : {24100.0, 26000.0, 30000.0, 35000.0, 40000.0, 44100.0})
        EXPECT_LT(dB(filter.gainAt(hz / 88200.0)), -90.0) << hz;
}

TEST(CleanOutputStage, PolyphaseDecimatorsGiveTheDirectFormsSamples)
{
    // Blocks of several sizes in a row, so that the history carries over between them.
    auto check = [](const auto& filter)
    {
        constexpr int reach = std::decay_t<decltype(filter)>::reach;
        PolyphaseDecimator decimator;
        decimator.design(filter, 256);
        std::vector<double> input(2 * reach, 0.0), output;
        uint32_t state = 12345;
        for (const int block : {256, 2, 64, 130})
        {
            std::vector<double> in((size_t)block), out((size_t)block / 2);
            for (auto& x : in)
                x = ((state = state * 1664525u + 1013904223u) >> 8) / 8388608.0 - 1.0;
            decimator.run(in.data(), block, out.data());
            input.insert(input.end(), in.begin(), in.end());
            output.insert(output.end(), out.begin(), out.end());
        }
        for (size_t m = 0; m < output.size(); ++m)
            ASSERT_NEAR(output[m], filter.at(input.data() + reach + 2 * m), 1e-14) << m;
    };
    check(SharpLowPassFilter{});
    check(ShortHalfBandFilter{});
    check(HalfBandFilter{});
}

TEST(CleanOutputStage, DecimatorPassesTheAudioBandAndRejectsWhatWouldFoldBack)
{
    // At 44.1 kHz the engine runs at 88.2 kHz: a sine above 22.05 kHz could only come out folded.
    const struct
    {
        double hz, lowest, highest; // dB
    } cases[] = {{1000, -0.1, 0.1},      {10000, -0.1, 0.1},     {20000, -0.1, 0.1},
                 {22100, -400.0, -90.0}, {24100, -400.0, -90.0}, {30000, -400.0, -90.0},
                 {40000, -400.0, -90.0}};
    for (const auto& c : cases)
    {
        const double gain = cleanGainDb(44100.0, c.hz);
        EXPECT_GE(gain, c.lowest) << c.hz;
        EXPECT_LE(gain, c.highest) << c.hz;
    }
    // At 48 kHz the same filter scales with the rate.
    EXPECT_NEAR(cleanGainDb(48000.0, 21000.0), 0.0, 0.1);
    EXPECT_LT(cleanGainDb(48000.0, 27000.0), -90.0);
}

TEST(CleanOutputStage, InterpolatorLeavesNoImagesAboveTheInternalNyquist)
{
    // At 192 kHz the engine runs at 96 kHz; repeating samples would leave an image of a 10 kHz
    // tone at 86 kHz only about 18 dB down.
    for (const auto quality : {OutputQuality::classic, OutputQuality::clean})
    {
        ZimlaEngine p;
        p.prepareToPlay(192000.0, 512);
        setSound(p, "sin(VCO1)");
        p.setOutputQuality(quality);
        p.setFormula(p.sound().vco(0), 0, "10000");
        const auto out = renderNotes(p, {{60, 0.0, 1.0}}, 0.3, 192000.0);
        const size_t from = (size_t)(0.15 * 192000.0);
        const double tone = toneAmplitude(out, from, 10000.0, 192000.0);
        const double image = toneAmplitude(out, from, 86000.0, 192000.0);
        EXPECT_NEAR(tone, voiceLevel, voiceLevel * 0.02);
        if (quality == OutputQuality::clean)
            EXPECT_LT(dB(image / tone), -90.0);
        else
            EXPECT_GT(dB(image / tone), -30.0);
    }
}

TEST(CleanOutputStage, LatencyIsReportedAndBlocksOfAnySizeGiveTheSameSamples)
{
    const struct
    {
        double rate;
        int latency;
    } cases[] = {{44100.0, 70}, {48000.0, 70}, {96000.0, 0}, {192000.0, 72}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rate);
        std::vector<float> reference;
        for (int block : {512, 3, 64})
        {
            ZimlaEngine p;
            p.prepareToPlay(c.rate, block);
            setSound(p, "sin(VCO1) * ENV1");
            p.setOutputQuality(OutputQuality::clean);
            EXPECT_EQ(p.getLatencySamples(), c.latency);
            const auto out = renderNotes(p, {{69, 0.0, 0.01}}, 0.02, c.rate, block);
            if (reference.empty())
                reference = out;
            else
                ASSERT_EQ(out, reference) << block;
        }
        ZimlaEngine p;
        p.prepareToPlay(c.rate, 512);
        p.setOutputQuality(OutputQuality::classic);
        EXPECT_EQ(p.getLatencySamples(), 0);
    }
}

TEST(CleanOutputStage, VoiceFiltersFollowTheirAnalogResponseUpToTheInternalNyquist)
{
    // At 88.2 kHz there is no rate conversion: what comes out is the filter itself.
    const double rate = 88200.0;
    const struct
    {
        int type;
        double cutoff, resonance, hz;
    } cases[] = {
        {filterLowPass12, 1000, 0, 500},    {filterLowPass12, 1000, 0, 1000},
        {filterLowPass12, 1000, 0, 4000},   {filterLowPass12, 5000, 0.5, 5000},
        {filterLowPass12, 15000, 0, 15000}, {filterLowPass12, 15000, 0, 30000},
        {filterLowPass12, 20000, 0, 35000}, {filterLowPass24, 5000, 0, 5000},
        {filterLowPass24, 5000, 0.3, 2500}, {filterLowPass24, 20000, 0, 30000},
        {filterBandPass, 5000, 0, 2500},    {filterBandPass, 5000, 0.4, 5000},
        {filterBandPass, 5000, 0, 10000},   {filterHighPass, 2000, 0, 1000},
        {filterHighPass, 2000, 0, 2000},    {filterHighPass, 2000, 0.2, 8000},
    };
    for (const auto& c : cases)
    {
        const double target = svfTargetDb(c.type, c.hz, c.cutoff, c.resonance, rate);
        for (bool moving : {false, true})
            EXPECT_NEAR(cleanGainDb(rate, c.hz, c.type, c.cutoff, c.resonance, "sin(VCO1)", moving), target,
                        0.05)
                << "type " << c.type << " cutoff " << c.cutoff << " resonance " << c.resonance << " at "
                << c.hz << (moving ? ", moving" : "");
    }
    // Below 10 kHz the cutoff means what it means in the classic filter: -3 dB there (44.1 kHz).
    for (double cutoff : {1000.0, 5000.0, 9000.0})
        EXPECT_NEAR(cleanGainDb(44100.0, cutoff, filterLowPass12, cutoff), -3.01, 0.05) << cutoff;
}

TEST(CleanOutputStage, CornersBeyondTheNyquistFrequencyStayStable)
{
    // Played at a low host rate at that rate, a 12 kHz cutoff at 16 kHz and the product's 22 kHz
    // corner at 32 kHz lie past the Nyquist frequency: the sections hold just below it and pass
    // a 1 kHz tone.
    const struct
    {
        double rate;
        int type;
        const char* wave;
        double gainDb;
    } cases[] = {
        {16000, filterLowPass12, "sin(VCO1)", 0.0},
        {16000, filterLowPass24, "sin(VCO1)", 0.0},
        {32000, filterOff, "sin(VCO1) * sin(VCO2)", -6.02}, // sin squared: half its swing, at 2 kHz
    };
    for (const auto& c : cases)
    {
        ZimlaEngine p;
        p.runAtHostRate = true;
        p.prepareToPlay(c.rate, 512);
        setSound(p, c.wave, c.type, "12000", "0");
        p.setOutputQuality(OutputQuality::clean);
        p.setFormula(p.sound().vco(0), 0, "1000");
        if (p.sound().vco(1))
            p.setFormula(p.sound().vco(1), 1, "1000");
        const auto out = renderNotes(p, {{60, 0.0, 1.0}}, 0.5, c.rate);
        EXPECT_NEAR(dB(rmsFrom(out, (size_t)(0.25 * c.rate)) / (voiceLevel / std::sqrt(2.0))), c.gainDb, 0.5)
            << c.wave << ", filter type " << c.type << " at " << c.rate;
    }
}

TEST(CleanOutputStage, HighFrequencyProductFollowsItsButterworthCascade)
{
    // Both operands pass a twelve-pole Butterworth at 138 000 rad/s; the product of sines of
    // 1 kHz and f has an RMS of half the product of their gains.
    const double rate = 88200.0, corner = 138000.0;
    auto gain = [&](double f)
    {
        const double r = std::tan(std::numbers::pi * f / rate) / std::tan(0.5 * corner / rate);
        return 1.0 / std::sqrt(1.0 + std::pow(r, 24.0));
    };
    for (double hz : {5000.0, 20000.0, corner / (2.0 * std::numbers::pi), 26000.0, 30000.0})
    {
        const double target = dB(gain(1000.0) * gain(hz) / std::sqrt(2.0)); // RMS: 1/2 against 1/sqrt 2
        EXPECT_NEAR(cleanGainDb(rate, hz, filterOff, 0, 0, "sin(VCO1) * sin(VCO2)"), target, 0.1) << hz;
    }
}

TEST(CleanOutputStage, TheMixLosesItsDcAndIsLimitedSoftly)
{
    const struct
    {
        OutputQuality quality;
        double settledMean; // of a constant 0.5 after one second
        bool fullScale;     // a mix swinging to +-2 reaches +-1
    } cases[] = {{OutputQuality::classic, 0.5, true}, {OutputQuality::clean, 0.0, false}};
    for (const auto& c : cases)
    {
        ZimlaEngine p;
        p.prepareToPlay(44100, 512);
        setSound(p, "10");
        p.setOutputQuality(c.quality);
        auto out = renderNotes(p, {{60, 0.0, 2.0}}, 1.2);
        double mean = 0.0;
        for (size_t i = 44100; i < out.size(); ++i)
            mean += out[i];
        EXPECT_NEAR(mean / (double)(out.size() - 44100), c.settledMean, 1e-5);

        ZimlaEngine loud;
        loud.prepareToPlay(44100, 512);
        setSound(loud, "40 * sin(VCO1)");
        loud.setOutputQuality(c.quality);
        loud.setFormula(loud.sound().vco(0), 0, "200");
        out = renderNotes(loud, {{64, 0.0, 2.0}}, 0.3);
        float peak = 0.0f;
        for (const float s : out)
            peak = std::max(peak, std::abs(s));
        EXPECT_TRUE(loud.counters().saturationSignal.load());
        EXPECT_GT(loud.counters().clippedSamples.load(), 0u);
        if (c.fullScale)
            EXPECT_EQ(peak, 1.0f);
        else
        {
            EXPECT_LT(peak, 1.0f);
            EXPECT_GT(peak, 0.85f);
        }
    }
}
