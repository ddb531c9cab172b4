// Voice rendering: levels, release fade, fade-in, envelopes, oscillator phases and filters,
// checked on rendered samples.
#include "engine/EngineTestAccess.h"
#include "engine/RenderTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** RMS of a sine of `hz` through the sound's filter, after the filter settles. */
double filteredLevel(int filterType, double hz, const char* cutoff, const char* resonance = "0.3")
{
    ZimlaEngine p;
    p.prepareToPlay(44100, 512);
    setSound(p, ("sin(VCO1 * " + std::to_string((int)hz) + ")").c_str(), filterType, cutoff, resonance);
    p.setFormula(p.sound().vco(0), 0, "1"); // a one-hertz phase, multiplied up above
    auto out = renderNotes(p, {{60, 0.0, 2.0}}, 0.6);
    double sum = 0.0;
    for (size_t i = 13230; i < out.size(); ++i)
        sum += (double)out[i] * out[i];
    return std::sqrt(sum / (double)(out.size() - 13230));
}

int zeroCrossingsUp(const std::vector<float>& x, size_t from, size_t to)
{
    int n = 0;
    for (size_t i = from + 1; i < to; ++i)
        n += x[i - 1] < 0.0f && x[i] >= 0.0f;
    return n;
}
} // namespace

TEST(Rendering, ConstantWaveformLevelAndReleaseFade)
{
    ZimlaEngine p;
    p.prepareToPlay(44100, 512);
    setSound(p, "0.5");
    auto out = renderNotes(p, {{60, 0.0, 1.0}}, 4.5);
    EXPECT_NEAR(out[1000], 0.025, 1e-7); // 0.5 x the voice scale 0.05
    EXPECT_NEAR(out[44000], 0.025, 1e-7);
    for (double t : {0.3, 1.5, 2.7})
        EXPECT_NEAR(out[(size_t)((1.0 + t) * 44100)], 0.025 * (1.0 - t / 3.0), 2e-5) << t;
    EXPECT_EQ(out[(size_t)(4.01 * 44100)], 0.0f);
    EXPECT_EQ(p.voicePool().voiceStates[0].state, 0);
    EXPECT_EQ(p.renderState().voiceGain[0], 1.0);
}

TEST(Rendering, RestruckReleasingVoiceFadesInFromItsGain)
{
    ZimlaEngine p;
    p.prepareToPlay(44100, 512);
    setSound(p, "0.5");
    // Released at 0.2 s; 1.8 s later its gain is 0.4 and the same note comes back on it.
    auto out = renderNotes(p, {{60, 0.0, 0.2}, {60, 2.0, 3.0}}, 2.1);
    const size_t on = (size_t)(2.0 * 44100);
    EXPECT_NEAR(out[on - 1], 0.025 * 0.4, 1e-4);
    EXPECT_NEAR(out[on + 100], 0.025 * (0.4 + 0.001 * 201.5), 1e-4); // 0.001 per internal sample
    EXPECT_NEAR(out[on + 300], 0.025, 1e-7);                         // full after 600 internal samples
}

TEST(Rendering, EnvelopeHoldsItsLevelUntilTheNewAttackReachesIt)
{
    ZimlaEngine p;
    p.prepareToPlay(44100, 64);
    setSound(p, "ENV1");
    // ENV1 rises from 0 at the start to 1 at the end of its span (30 s).
    auto& env = *p.curves().envCurves[0];
    env.points = {{0, 94}, {172, 0}};
    auto first = env.points.begin();
    env.updateValues(first, first + 1);
    p.voicePool().voiceStates[0].state = 1;
    p.voicePool().voiceStates[0].frequency = 440;
    std::fill(p.buffers().envOutput[0][0].begin(), p.buffers().envOutput[0][0].end(),
              0.8); // the old note stood at 0.8
    p.voicePool().requests.restartNoteTime[0] = true;
    EngineTestAccess::timing(p).sampleCount = p.blockSize;
    EngineTestAccess::timing(p).previousSampleCount = p.blockSize;
    EngineTestAccess::processReplacing(p, 0);
    const double* out = p.buffers().envOutput[0][0].data();
    EXPECT_EQ(out[0], 0.8);
    EXPECT_EQ(out[p.blockSize - 1], 0.8);
    EXPECT_TRUE(p.renderState().envelopeHold[0][0]);
    EXPECT_EQ(p.renderState().releaseLevel[0][0], 0.8);

    // Once the curve passes 0.8 it is followed again.
    for (int block = 0; block < 200000 && p.renderState().envelopeHold[0][0]; ++block)
        EngineTestAccess::processReplacing(p, 0);
    EXPECT_FALSE(p.renderState().envelopeHold[0][0]);
    EXPECT_GE(p.buffers().envOutput[0][0][(size_t)p.blockSize - 1], 0.8);
}

TEST(Rendering, ReleaseCurveScalesTheLevelAtRelease)
{
    ZimlaEngine p;
    p.prepareToPlay(44100, 512);
    setSound(p, "ENV2");
    auto& rel = *p.curves().relCurves[1];
    rel.points = {{0, 0}, {37, 0}}; // flat at 1 for the whole release
    rel.updateValues(rel.points.begin(), rel.points.begin() + 1);
    // ENV2 is flat at 1; a release level of 0.6 scales the release curve.
    auto out = renderNotes(p, {{60, 0.0, 0.5}}, 0.45);
    EngineTestAccess::renderState(p).releaseLevel[0][1] = 0.6;
    p.voicePool().voiceStates[0].state = 3;
    p.voicePool().requests.restartReleaseTime[0] = true;
    EngineTestAccess::processReplacing(p, 0);
    EXPECT_NEAR(p.buffers().envOutput[0][1][10], 0.6, 1e-12);
    // Beyond the curve's two seconds it holds its last value.
    p.buffers().releaseTime[0][5] = 2.5;
    EXPECT_EQ(rel.func(std::log(15.5555556 * 2.5 + 1.0)), 1.0);
}

TEST(Rendering, FrequencyAndResonanceAreClamped)
{
    ZimlaEngine p;
    p.prepareToPlay(44100, 512);
    const struct
    {
        const char* freq;
        const char* reso;
        double f;
        double u;
    } cases[] = {{"10", "2", 40, 1}, {"50000", "0 - 1", 20000, 0}, {"log(0 - 1)", "log(0 - 1)", 40, 0}};
    for (const auto& c : cases)
    {
        setSound(p, "0", 0, c.freq, c.reso);
        renderNotes(p, {{60, 0.0, 1.0}}, 0.02);
        // Steady formulas: the last block's one segment writes its coefficients at its first
        // sample, the only one the filter then reads.
        EXPECT_NEAR(p.buffers().filterOmega2[0][0], 39.476089 * c.f * c.f, 1e-6 * c.f * c.f) << c.freq;
        EXPECT_NEAR(p.buffers().filterDamping[0][0], (1 - c.u) * 8.885503812390157 * c.f, 1e-9 * c.f)
            << c.reso;
        EXPECT_NEAR(p.buffers().filterDamping1[0][0], (1 - std::min(c.u, 0.9)) * 8.885503812390157 * c.f,
                    1e-9 * c.f);
    }
}

TEST(Rendering, FiltersPassAndStopWhereTheirTypeSays)
{
    // LP12, LP24, BP, HP with the cut-off at 1 kHz: a low and a high sine against the open level.
    const double open = filteredLevel(4, 200, "1000");
    EXPECT_NEAR(open, 0.05 / std::sqrt(2.0), 1e-3);
    EXPECT_GT(filteredLevel(0, 200, "1000"), 0.7 * open);
    EXPECT_LT(filteredLevel(0, 8000, "1000"), 0.03 * open);
    EXPECT_LT(filteredLevel(1, 8000, "1000"), 0.002 * open);
    EXPECT_LT(filteredLevel(1, 8000, "1000"), filteredLevel(0, 8000, "1000"));
    EXPECT_GT(filteredLevel(3, 8000, "1000"), 0.7 * open);
    EXPECT_LT(filteredLevel(3, 100, "1000"), 0.05 * open);
    EXPECT_GT(filteredLevel(2, 1000, "1000"), 3 * filteredLevel(2, 8000, "1000"));
    EXPECT_GT(filteredLevel(2, 1000, "1000"), 3 * filteredLevel(2, 100, "1000"));
    // High resonance peaks at the cut-off; the limiter keeps it bounded.
    const double peak = filteredLevel(0, 1000, "1000", "1");
    EXPECT_GT(peak, 2 * open);
    EXPECT_TRUE(std::isfinite(peak));
}

TEST(Rendering, ConstantVcoIntegratesItsPhase)
{
    ZimlaEngine p;
    p.prepareToPlay(44100, 512);
    setSound(p, "sin(VCO1)");
    for (const char* text : {"100", "100 + X1 * 0"}) // held per range, then per sample
    {
        ASSERT_TRUE(p.setFormula(p.sound().vco(0), 0, text)) << p.document().pendingMessage;
        renderNotes(p, {{60, 0.0, 1.0}}, 0.05);
        const double* phase = p.buffers().vcoPhase[0][0].data();
        for (int i = 1; i < p.timing().sampleCount; ++i)
        {
            double step = phase[i] - phase[i - 1];
            if (step < 0)
                step += 1.0; // wrapped
            EXPECT_NEAR(step, 100.0 / 88200.0, 1e-12);
            EXPECT_GE(phase[i], 0.0);
            EXPECT_LE(phase[i], 1.0);
        }
    }
}

TEST(Rendering, PitchAndEnvelopeTimeDoNotDependOnTheRate)
{
    for (double rate : {44100.0, 48000.0, 96000.0, 192000.0})
    {
        SCOPED_TRACE(rate);
        ZimlaEngine p;
        p.prepareToPlay(rate, 256);
        setSound(p, "sin(VCO1)");
        auto out = renderNotes(p, {{69, 0.0, 0.5}}, 2.0, rate, 256);
        EXPECT_NEAR(zeroCrossingsUp(out, (size_t)(0.1 * rate), (size_t)(0.4 * rate)), 132, 1); // 440 Hz
        // The release fade ends 3 s after release whatever the rate: half way at 1.25 s.
        float peak = 0.0f;
        for (size_t i = (size_t)(1.24 * rate); i < (size_t)(1.26 * rate); ++i)
            peak = std::max(peak, std::abs(out[i]));
        EXPECT_NEAR(peak, 0.05 * (1.0 - 0.75 / 3.0), 1e-3);
    }
}

TEST(Rendering, EventsSplitTheBlockAndEventsAtZeroComeFirst)
{
    ZimlaEngine p;
    p.prepareToPlay(44100, 64);
    setSound(p, "f / 1000");
    // Two note events at 0 (the second wins before any sample) and a release at 10.
    voiceState a, b;
    p.voicePool().setVoiceState(a, 57, 100, 0, 0);
    p.voicePool().setVoiceState(b, 69, 100, 0, 0);
    voiceState release = b;
    release.position = 10;
    release.state = 3;
    for (const auto& e : {a, b, release})
        p.voicePool().pendingEvents[0].push_back(e);
    EngineTestAccess::timing(p).sampleCount = EngineTestAccess::timing(p).previousSampleCount = p.blockSize;
    EngineTestAccess::processReplacing(p, 0);
    EXPECT_TRUE(p.voicePool().pendingEvents[0].empty());
    EXPECT_NEAR(p.buffers().voiceOutput[0][0], 0.44 * 0.05, 1e-12); // note 69 from the first sample
    EXPECT_NEAR(p.buffers().voiceOutput[0][9], 0.44 * 0.05, 1e-12);
    EXPECT_EQ(p.buffers().releaseTime[0][10], 0.0); // the release starts at 10
    EXPECT_NEAR(p.buffers().releaseTime[0][11], p.samplePeriod, 1e-15);
    EXPECT_EQ(p.voicePool().voiceStates[0].state, 3);
}

TEST(Rendering, ASingleSymbolYSlotIsHeldAsTheSameSymbolInALongerFormula)
{
    // A Y slot that needs no per-sample value is computed at the first sample of each range
    // and held. "f" alone must be held like "f * 1", whatever its root node is: the same
    // sound from equivalent formulas, at every block size. A glide makes f move per sample.
    for (const char* symbol : {"f", "t1", "LFO", "noise"})
        for (int block : {64, 7})
        {
            SCOPED_TRACE(std::string(symbol) + " in blocks of " + std::to_string(block));
            std::vector<float> outs[2];
            for (int longer = 0; longer < 2; ++longer)
            {
                ZimlaEngine p;
                p.prepareToPlay(44100, block);
                p.setRandomSeed(5);
                setSound(p, "sin(Y1 * 3) * 0.5", 4, "0", "0", 0);
                p.settings().portamento = 0.5;
                ASSERT_TRUE(p.setFormula(p.sound().y(0), 9, longer ? std::string(symbol) + " * 1" : symbol))
                    << p.document().pendingMessage;
                ASSERT_TRUE(p.sound().y(0)->allSameTime);
                outs[longer] = renderNotes(p, {{60, 0.0, 0.3}, {72, 0.1, 0.3}}, 0.3, 44100, block);
            }
            ASSERT_EQ(outs[0].size(), outs[1].size());
            for (size_t i = 0; i < outs[0].size(); ++i)
                ASSERT_EQ(outs[0][i], outs[1][i]) << i;
        }
}

// The monophonic line glides to a new key in 0.01 * 10^(3 * portamento) s; with release
// portamento, letting go of the older key ends the glide within the time the keys overlapped
// (here 10 ms).
TEST(Rendering, MonophonicLineGlidesForThePortamentoTime)
{
    struct Row
    {
        double portamento;
        bool releasePortamento;
        double from, to; // seconds from the new key until the line plays it
    };
    for (const Row& row : {Row{0.0, false, 0.0, 0.0}, Row{0.01, false, 0.0105, 0.0109},
                           Row{0.5, false, 0.310, 0.320}, Row{0.5, true, 0.0100, 0.0201}})
    {
        SCOPED_TRACE(row.portamento * 10 + row.releasePortamento);
        ZimlaEngine p;
        p.prepareToPlay(44100, 512);
        p.SetGobhonic(monophonicMode);
        p.settings().portamento = row.portamento;
        p.settings().releasePortamento = row.releasePortamento ? 1 : 0;
        juce::AudioBuffer<float> audio(2, 512);
        auto play = [&](std::vector<std::pair<int, juce::MidiMessage>> events)
        {
            juce::MidiBuffer midi;
            for (const auto& [at, message] : events)
                midi.addEvent(message, at);
            p.processBlock(audio, midi);
        };
        play({{0, juce::MidiMessage::noteOn(1, 60, (juce::uint8)100)}});
        play({});
        play({{0, juce::MidiMessage::noteOn(1, 64, (juce::uint8)100)},
              {441, juce::MidiMessage::noteOff(1, 60)}});
        const double target = p.noteFrequencyOf(64);
        int reached = -1;
        for (int block = 0; block < 40 && reached < 0; ++block)
        {
            if (block > 0)
                play({});
            const auto& f = p.buffers().frequencyBuffer[0];
            for (int i = 0; i < p.timing().sampleCount && reached < 0; ++i)
                if (f[(size_t)i] == target)
                    reached = block * p.timing().sampleCount + i;
        }
        ASSERT_GE(reached, 0);
        EXPECT_GE(reached / (double)p.internalRate, row.from);
        EXPECT_LE(reached / (double)p.internalRate, row.to);
    }
}

TEST(Rendering, AReleasedVoiceThatFellSilentEndsInCleanModeOnly)
{
    for (const OutputQuality quality : {OutputQuality::clean, OutputQuality::classic})
    {
        const bool clean = quality == OutputQuality::clean;
        SCOPED_TRACE(clean ? "clean" : "classic");
        ZimlaEngine p;
        p.prepareToPlay(44100, 512);
        setSound(p, "sin(VCO1) * ENV1");
        p.setFormula(p.sound().vco(0), 0, "f");
        p.setOutputQuality(quality);
        auto& rel = *p.curves().relCurves[0];
        rel.points = {{0, 0}, {2, 94}, {37, 94}}; // from 1 to silence within about 15 ms
        for (auto a = rel.points.begin(); a + 1 != rel.points.end(); ++a)
            rel.updateValues(a, a + 1);

        // Eight keys, so that a ninth finds a free voice or steals one; the first (on voice 0)
        // lets go at 0.2 s.
        std::vector<TimedMessage> keys;
        for (int n = 0; n < 8; ++n)
            keys.push_back({0.0, juce::MidiMessage::noteOn(1, 60 + n, (juce::uint8)100)});
        keys.push_back({0.2, juce::MidiMessage::noteOff(1, 60)});
        renderMessages(p, keys, 0.2 + 0.015);
        ASSERT_EQ(p.voicePool().voiceStates[0].note, 60);
        EXPECT_EQ(p.voicePool().voiceStates[0].state, voiceReleased) << "not yet silent for 20 ms";
        renderMessages(p, {}, 0.5 - 0.215);
        EXPECT_EQ(p.voicePool().voiceStates[0].state, clean ? voiceIdle : voiceReleased);

        if (clean)
        {
            // The next note takes the free voice as a new note, not as a stolen one, which
            // would fade in from its release gain: two host samples before the block ends.
            renderMessages(p, {{510.5 / 44100, juce::MidiMessage::noteOn(1, 72, (juce::uint8)100)}},
                           512.0 / 44100);
            EXPECT_EQ(p.voicePool().voiceStates[0].note, 72);
            EXPECT_EQ(p.voicePool().voiceStates[0].state, voiceHeld);
            EXPECT_EQ(p.renderState().voiceGain[0], 1.0);
            for (int v = 1; v < 8; ++v)
                EXPECT_EQ(p.voicePool().voiceStates[v].note, 60 + v) << v;
            continue;
        }
        // Classic: the voice renders its silence until the release fade ends, 3 s after the key.
        renderMessages(p, {}, 3.1 - 0.5);
        EXPECT_EQ(p.voicePool().voiceStates[0].state, voiceReleased);
        renderMessages(p, {}, 0.2);
        EXPECT_EQ(p.voicePool().voiceStates[0].state, voiceIdle);
    }
}

TEST(Rendering, TimelinesNoFormulaReadsKeepTheirTimeForTheFirstThatDoes)
{
    // Ten blocks of a sound that reads neither t1 nor LFO, then one that reads both: they
    // start where they would stand had they been built all along.
    ZimlaEngine p;
    p.prepareToPlay(44100, 512);
    setSound(p, "0");
    renderNotes(p, {}, 10 * 512 / 44100.0);
    ASSERT_TRUE(p.setFormula(p.sound().waveform(), -1, "sin(t1 * 100) * 0.1 + sin(LFO) * 0.1"))
        << p.document().pendingMessage;
    ASSERT_TRUE(p.sound().readsRunningTime() && p.sound().readsBarPhase());
    renderNotes(p, {}, 512 / 44100.0);
    const double period = 1.0 / 88200;
    const double step = 120.0 * 4 * period / (4 * 240.0); // bars per sample at 120 bpm in 4/4
    // Sample i of block k stands at (1024 k + i + 1) samples.
    EXPECT_NEAR(p.buffers().absoluteTime[0], (10 * 1024 + 1) * period, 1e-12);
    EXPECT_NEAR(p.buffers().absoluteTime[1023], 11 * 1024 * period, 1e-12);
    EXPECT_NEAR(p.buffers().barPhase[1023], 11 * 1024 * step, 1e-12);
}

TEST(Rendering, AReleasedVoiceSilentWithItsEnvelopeOpenPlaysOnInCleanMode)
{
    // An echo-like sound: silent from 0.5 s to 0.8 s of its note, then sounding again, while
    // its release curve holds the envelope open. Its silence does not end it.
    ZimlaEngine p;
    p.prepareToPlay(44100, 512);
    setSound(p, "sin(VCO1) * ENV1 * (sign(0.5 - t) + sign(t - 0.8))");
    p.setFormula(p.sound().vco(0), 0, "f");
    p.setOutputQuality(OutputQuality::clean);
    auto& rel = *p.curves().relCurves[0];
    rel.points = {{0, 0}, {37, 0}}; // flat at 1 for the whole release
    rel.updateValues(rel.points.begin(), rel.points.begin() + 1);
    const auto out = renderNotes(p, {{60, 0.0, 0.2}}, 1.0);
    EXPECT_EQ(p.voicePool().voiceStates[0].state, voiceReleased);
    double late = 0.0;
    for (size_t i = (size_t)(0.85 * 44100); i < out.size(); ++i)
        late = std::max(late, (double)std::abs(out[i]));
    EXPECT_GT(late, 0.01);
}
