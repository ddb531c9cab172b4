// Processor core: rate bands, wave-table levels, buffers, fixed tables and host parameters.
#include "engine/HighFrequencyProduct.h"
#include "engine/ZimlaEngine.h"
#include "presets/PresetStores.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Checks the state the engine holds around rendering: what preparing derives from the host's rate
// and block size, what the buffers, controller lists and formula slots contain at the start, and
// how host parameters reach the settings. Each test builds its own ZimlaEngine and reads its
// members directly, so the tests share no state. Order matters within a test: a quality or slider
// value set before prepareToPlay must show up in what it builds, while later changes must take
// effect without another call. The only audio rendered is a block sent to an engine whose
// preparation was refused, which has to come out silent.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

TEST(ProcessorCore, RateBandsGiveInternalRateBlockAndWaveLevels)
{
    const struct
    {
        double rate;
        int hostBlock;
        float internalRate;
        int blockSize;
        // Harmonic counts expected in classic mode only; clean mode is checked against one list
        // shared by the rates.
        std::vector<int> harmonics;
    } cases[] = {
        {44100, 512, 88200, 1024, {455, 202, 89, 39, 17, 7, 3, 1}},
        {48000, 480, 96000, 960, {455, 202, 89, 39, 17, 7, 3, 1}},
        {88000, 256, 88000, 256, {186, 33, 6, 1}}, // the band starts at 88 000: no doubling
        {96000, 512, 96000, 512, {186, 33, 6, 1}},
        {176000, 512, 88000, 256, {186, 33, 6, 1}}, // from 176 000 the engine runs at half the host rate
        {192000, 512, 96000, 256, {186, 33, 6, 1}},
        {192000, 3, 96000, 2, {186, 33, 6, 1}}, // an odd host block carries one sample more than half of it
    };
    for (const auto& c : cases)
        for (const auto quality : {OutputQuality::classic, OutputQuality::clean})
        {
            SCOPED_TRACE(c.rate);
            const bool clean = quality == OutputQuality::clean;
            ZimlaEngine p;
            p.setOutputQuality(quality);
            p.prepareToPlay(c.rate, c.hostBlock);
            EXPECT_EQ(p.internalRate, c.internalRate);
            EXPECT_DOUBLE_EQ(p.samplePeriod, 1.0 / c.internalRate);
            EXPECT_EQ(p.blockSize, c.blockSize);
            EXPECT_EQ(p.timing().sampleCount, c.blockSize);
            EXPECT_EQ(p.timing().previousSampleCount, c.blockSize);
            EXPECT_EQ(p.buffers().mixBuffer.size(), (size_t)c.blockSize);
            // Every rate in a band has the same counts: 33 * 2/11 is exactly 6, which a truncated
            // division can make 5 at some rates (88 000 and 176 000 among them). Clean mode's
            // tables are those of a 44.1 kHz host at every rate.
            std::vector<int> h;
            for (const auto& l : p.waveLevels)
                h.push_back(l.harmonics);
            const std::vector<int> cleanHarmonics{455, 202, 89, 39, 17, 7, 3, 1};
            EXPECT_EQ(h, clean ? cleanHarmonics : c.harmonics);
            // Every level's harmonics stay under the same ceiling at the top of its range.
            const double base = clean ? 44100.0 : c.rate;
            const double top = clean ? 2.0 * base * 2.0 / 13.0 : c.internalRate * 2.0 / 13.0;
            const double ceiling = (clean ? base : std::min(c.rate, (double)c.internalRate)) - top;
            for (size_t j = 0; j + 1 < p.waveLevels.size(); ++j)
                EXPECT_LE(p.waveLevels[j].harmonics * p.waveLevels[j + 1].step, ceiling * (1 + 1e-9));
            // The last level has no following step to bound it, so this checks instead that the
            // levels reach into the upper half of the range.
            EXPECT_GT(p.waveLevels.back().step, 0.5 * top);
            // Clean mode's levels are a 44.1 kHz host's at every rate: a note near a level's step
            // keeps the same harmonics whatever the host.
            if (clean)
            {
                ZimlaEngine at44;
                at44.setOutputQuality(OutputQuality::clean);
                at44.prepareToPlay(44100.0, 512);
                ASSERT_EQ(p.waveLevels.size(), at44.waveLevels.size());
                for (size_t j = 0; j < p.waveLevels.size(); ++j)
                    EXPECT_EQ(p.waveLevels[j].step, at44.waveLevels[j].step) << j;
            }
            for (auto& tables : p.curves().waveTables)
                EXPECT_EQ(tables.size(), p.waveLevels.size() + 1);
        }
}

TEST(ProcessorCore, ASwitchOfQualityAt48kHzChangesTheWaveLevels)
{
    // At 48 kHz the qualities read different tables: a switch prepares them again, both ways.
    ZimlaEngine at44, p;
    // A clean engine at 44.1 kHz serves as the reference. The steps are compared because the
    // harmonic counts at 48 kHz are the same in both qualities and could not reveal a switch.
    at44.setOutputQuality(OutputQuality::clean);
    at44.prepareToPlay(44100.0, 512);
    p.setOutputQuality(OutputQuality::classic);
    p.prepareToPlay(48000.0, 512);
    const double classicStep = p.waveLevels[0].step;
    EXPECT_NE(classicStep, at44.waveLevels[0].step);
    p.setOutputQuality(OutputQuality::clean);
    EXPECT_EQ(p.waveLevels[0].step, at44.waveLevels[0].step);
    p.setOutputQuality(OutputQuality::classic);
    EXPECT_EQ(p.waveLevels[0].step, classicStep);
}

TEST(ProcessorCore, WaveLevelStepsAt44100)
{
    ZimlaEngine p;
    p.prepareToPlay(44100, 512);
    // From the second on, each step is the ceiling 30530.8 divided by the harmonics of the level
    // before: 30530.8 / 202 = 151.14, for example. The tolerance covers the rounding to two
    // decimals.
    const double steps[] = {29.82, 67.1, 151.14, 343.04, 782.84, 1795.93, 4361.54, 10176.92};
    ASSERT_EQ(p.waveLevels.size(), 8u);
    for (size_t j = 0; j < 8; ++j)
        EXPECT_NEAR(p.waveLevels[j].step, steps[j], 0.01);
}

TEST(ProcessorCore, BuffersStartWithTheirInitialContents)
{
    ZimlaEngine p;
    // Set before preparing, so that the slider buffer checked below must have been filled from the
    // stored setting.
    p.settings().sliderValues[3] = 0.7;
    p.prepareToPlay(44100, 64);
    for (int v = 0; v < voiceCount; ++v)
    {
        EXPECT_EQ(p.buffers().frequencyBuffer[v][5], 440.0);
        EXPECT_EQ(p.buffers().velocityBuffer[v][5], 0.0);
        for (int k = 0; k < ZimlaEngine::numSlots; ++k)
        {
            const double phase = p.buffers().vcoPhase[v][k][0];
            EXPECT_GE(phase, 0.0);
            EXPECT_LT(phase, 1.0);
            EXPECT_NEAR(phase * 1000.0, std::round(phase * 1000.0), 1e-9); // steps of 0.001
            // 64 host samples become 128 internal ones, so index 127 is the last sample of the
            // block: the start phase stands at both ends.
            EXPECT_EQ(p.buffers().vcoPhase[v][k][127], phase);
        }
    }
    EXPECT_EQ(p.buffers().sliderBuffers[3][100], 0.7);
    EXPECT_EQ(p.timing().rampStep, 0.001);
    // The product is 3087 on paper, but the cast truncates, so a result a hair below would give
    // 3086. Writing out the expression allows for that where a literal would not.
    EXPECT_EQ(p.settings().chordSamples, (int)(0.5 * 0.07 * 88200.0f));

    p.releaseResources();
    EXPECT_FALSE(p.isPrepared());
    EXPECT_TRUE(p.buffers().frequencyBuffer[0].empty());
}

TEST(ProcessorCore, FixedTables)
{
    ZimlaEngine p;
    // Read without prepareToPlay: the note table does not depend on the rate. Note 60 is nine
    // semitones below 69, so 440 * 2^(-9/12) = 261.6256.
    EXPECT_EQ(p.noteFrequencyOf(69), 440.0f);
    EXPECT_NEAR(p.noteFrequencyOf(60), 261.6256, 1e-3);
    EXPECT_NEAR(p.noteFrequencyOf(0), 8.1758, 1e-4);
    for (int n = 1; n < 128; ++n)
        EXPECT_NEAR(p.noteFrequencyOf(n) / p.noteFrequencyOf(n - 1), std::pow(2.0, 1.0 / 12.0), 1e-6);
    // The angles are those of a twelfth-order Butterworth filter split into six second-order
    // sections, 7.5 to 82.5 degrees in steps of 15. The damping falls from about 273639 at k = 1
    // to about 36025 at k = 6.
    for (int k = 1; k <= 6; ++k)
        EXPECT_NEAR(HighFrequencyProduct::damping[k - 1], 2 * 138000 * std::cos((2 * k - 1) * M_PI / 24), 1e-6);
    EXPECT_EQ(HighFrequencyProduct::omega2, 138000.0 * 138000.0);
}

TEST(ProcessorCore, HostParameters)
{
    ZimlaEngine p;
    p.prepareToPlay(44100, 128);
    EXPECT_EQ(ZimlaEngine::numParameters, 11);
    const char* names[] = {"volume", "portamento", "X1", "X2", "X3", "X4", "X5", "X6", "X7", "X8", "X9"};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(p.getParameterName(i), names[i]);
    EXPECT_EQ(p.getParameterName(11), "");
    EXPECT_EQ(p.getParameterName(-1), "");
    EXPECT_EQ(p.getParameter(11), 0.0f);

    // Indices 0 and 1 are volume and portamento, so the sliders start at 2 and parameter 5 lands
    // in sliderValues[3], named X4. The buffer is refilled to its last internal sample, 255, for a
    // host block of 128.
    p.setParameter(5, 0.25f);
    EXPECT_EQ(p.settings().sliderValues[3], 0.25);
    EXPECT_EQ(p.buffers().sliderBuffers[3][0], 0.25);
    EXPECT_EQ(p.buffers().sliderBuffers[3][255], 0.25);
    EXPECT_EQ(p.getParameterText(5), "0.25");

    // The 0.9 is a marker: a refill would overwrite it with 0.25.
    p.buffers().sliderBuffers[3][7] = 0.9; // an identical value changes nothing
    p.setParameter(5, 0.25f);
    EXPECT_EQ(p.buffers().sliderBuffers[3][7], 0.9);

    p.setParameter(0, 0.5f);
    p.setParameter(1, 1.5f); // not clamped
    EXPECT_EQ(p.settings().volume, 0.5);
    EXPECT_EQ(p.settings().portamento, 1.5);
    EXPECT_EQ(p.getParameterText(0), "0.50");
    EXPECT_EQ(p.getParameterText(1), "1.50");
    p.setParameter(42, 1.0f); // ignored

    EXPECT_EQ(factoryPresetCount, 86);

    ZimlaEngine unprepared; // no buffers yet: the value is still stored
    unprepared.setParameter(2, 0.3f);
    // 0.3f widened to double is not exactly 0.3, hence the tolerance; 0.25 and 0.5 above are exact
    // in both types.
    EXPECT_NEAR(unprepared.settings().sliderValues[0], 0.3, 1e-7);
}

TEST(ProcessorCore, PreparingAgainRebuildsAndKeepsControllerValues)
{
    ZimlaEngine p;
    p.prepareToPlay(44100, 512);
    // The pairs are sample position and value. A position in the old block means nothing in the
    // new one, so preparing again keeps the last value and moves it to 0.
    p.buffers().pitchBendEvents.push_back({12, -0.5});
    p.buffers().modWheelEvents.push_back({3, 0.75});
    p.prepareToPlay(48000, 256);
    EXPECT_EQ(p.blockSize, 512);
    EXPECT_EQ(p.buffers().mixBuffer.size(), 512u);
    ASSERT_EQ(p.buffers().pitchBendEvents.size(), 1u);
    EXPECT_EQ(p.buffers().pitchBendEvents[0], std::make_pair(0, -0.5));
    EXPECT_EQ(p.buffers().modWheelEvents[0], std::make_pair(0, 0.75));
    EXPECT_EQ(p.buffers().aftertouchEvents[0], std::make_pair(0, 0.0));
    // Room for one event per internal sample, so that adding that many does not reallocate the
    // list.
    EXPECT_GE(p.buffers().pitchBendEvents.capacity(), 512u);
}

TEST(ProcessorCore, FixedSlotsExistFromConstruction)
{
    ZimlaEngine p;
    for (auto* slot : {p.sound().waveform(), p.sound().frequency(), p.sound().resonance()})
    {
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->text, "0");
        ASSERT_NE(slot->anal, nullptr);
        EXPECT_NE(slot->anal->typeFlags, 0);
    }
    // These slots and curves start out null, unlike the three above, so code that reads them has
    // to allow for that.
    for (int k = 0; k < 9; ++k)
    {
        EXPECT_EQ(p.sound().vco(k), nullptr);
        EXPECT_EQ(p.sound().y(k), nullptr);
        EXPECT_EQ(p.curves().waveCurves[k], nullptr);
    }
}

TEST(ProcessorCore, BadRatesAndBlocksLeaveItSilentAndUnprepared)
{
    const struct
    {
        double rate;
        int block;
    } cases[] = {{0.0, 512}, {-44100.0, 512}, {NAN, 512}, {INFINITY, 512}, {44100.0, 0}, {44100.0, -5}};
    // NaN fails every ordered comparison and infinity passes a test for being positive, so
    // checking for rate <= 0 alone would let both through.
    for (const auto& c : cases)
    {
        ZimlaEngine p;
        p.prepareToPlay(c.rate, c.block);
        EXPECT_FALSE(p.isPrepared());
        juce::AudioBuffer<float> buffer(2, 64);
        // A new AudioBuffer has undefined contents. It is zeroed, then given a single 1.0, so that
        // a processBlock that returned without clearing would leave a magnitude of 1 and fail.
        buffer.applyGain(0.0f);
        buffer.setSample(0, 3, 1.0f);
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), 0);
        p.processBlock(buffer, midi);
        EXPECT_EQ(buffer.getMagnitude(0, 64), 0.0f);
    }
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
