// The instance's tuning and MPE through the processor: keys sound at the scale's frequencies,
// keys without a degree stay silent, per-note bend, pressure and slide reach only their note,
// and both travel with the host state but not with a preset.
#include "engine/AllocationCounting.h"
#include "engine/RenderTestUtil.h"
#include "measure/Analysis.h"
#include "presets/PresetStores.h"
#include "presets/readAndWriteDataChunk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
// Renders short MIDI sequences through whole engines and measures the audio: partial frequencies
// in cents, partial amplitudes, rms, or plain equality of samples. The helpers build scale text,
// render at one fixed rate and analyse windows of 8192 samples. The tests set a tuning or switch
// MPE on, install a simple sine sound so that each note is one clear partial, then compare that
// partial with a frequency worked out by hand. Saved state, the channel filter and memory
// allocation are checked directly on the engine, without analysing sound.
constexpr double rate = 44100.0;

// Builds Scala scale text: a name, the number of steps, n - 1 steps in cents and the octave as
// 2/1. For n = 19 the first step is 63.157895; the decimal point that std::to_string writes is
// what marks a line as cents and not a ratio.
std::string equalScale(int n)
{
    std::string text = std::to_string(n) + "-EDO\n" + std::to_string(n) + "\n";
    for (int i = 1; i < n; ++i)
        text += std::to_string(1200.0 * i / n) + "\n";
    return text + "2/1\n";
}

std::vector<float> renderAtRate(ZimlaEngine& p, const std::vector<TimedMessage>& messages, double seconds,
                                int block = 512)
{
    return renderMessages(p, messages, seconds, rate, block);
}

/** Phase of the Hann-windowed DFT of x[from, from + n) at `hz`. */
double phaseAt(const std::vector<float>& x, int from, int n, double hz)
{
    double re = 0.0, im = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / n);
        // The angle counts from the start of the window, not of x, so the phase is relative to
        // `from`. Two windows therefore differ by the partial's own advance over the distance
        // between them.
        const double a = 2.0 * std::numbers::pi * hz * i / rate;
        re += w * x[(size_t)(from + i)] * std::cos(a);
        im -= w * x[(size_t)(from + i)] * std::sin(a);
    }
    return std::atan2(im, re);
}

/** The frequency of the strongest partial within 3 % of `near` after sample `from`: the FFT's
    peak bin, refined by the phase advance between two frames a quarter frame apart. */
double measuredFrequency(const std::vector<float>& x, int from, double near)
{
    // One bin is 5.38 Hz wide. The second window ends at from + hop + n, so x needs at least 10240
    // samples after `from`.
    constexpr int n = 8192, hop = 2048;
    const std::vector<double> power = zimla_measure::powerSpectrum(x.data() + from, n);
    int peak = 0;
    // For near = 440 this searches bins 79 to 85, which keeps the other notes of a chord out of
    // the search.
    for (int b = (int)(near * 0.97 * n / rate); b <= (int)(near * 1.03 * n / rate) + 1; ++b)
        if (power[(size_t)b] > power[(size_t)peak])
            peak = b;
    const double coarse = peak * rate / n;
    const double expected = 2.0 * std::numbers::pi * coarse * hop / rate;
    double drift = phaseAt(x, from + hop, n, coarse) - phaseAt(x, from, n, coarse) - expected;
    // Wrapping to half a turn either way is unambiguous up to 10.8 Hz from the bin's centre, twice
    // the bin width. Example for 440 Hz: the peak is bin 82 at 441.43 Hz, the drift is -0.417 rad,
    // and the correction of -1.43 Hz gives 440 again.
    drift = std::remainder(drift, 2.0 * std::numbers::pi);
    return coarse + drift * rate / (2.0 * std::numbers::pi * hop);
}

double cents(double hz, double reference)
{
    return 1200.0 * std::log2(hz / reference);
}

/** Amplitude of the Hann-windowed partial at `hz`. */
double amplitudeAt(const std::vector<float>& x, int from, double hz)
{
    constexpr int n = 8192;
    double re = 0.0, im = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / n);
        const double a = 2.0 * std::numbers::pi * hz * i / rate;
        re += w * x[(size_t)(from + i)] * std::cos(a);
        im -= w * x[(size_t)(from + i)] * std::sin(a);
    }
    // The Hann window sums to n / 2 and a real sine puts half its amplitude at the positive
    // frequency, so the sum has magnitude A * n / 4. Multiplying by 4 / n gives back A.
    return 4.0 * std::hypot(re, im) / n;
}

juce::MidiMessage bend(int channel, int value)
{
    return juce::MidiMessage::pitchWheel(channel, value);
}
} // namespace

TEST(Tuning, SinWaveIn19EqualPlaysTheScalesFrequencies)
{
    for (int note : {60, 61})
    {
        ZimlaEngine p;
        p.prepareToPlay(rate, 512);
        ASSERT_TRUE(loadFactoryPreset(p, "Sin Wave"));
        std::string error;
        ASSERT_TRUE(p.setTuning(equalScale(19), "", error)) << error;
        const auto out = renderNotes(p, {{note, 0.0, 1.0}}, 0.5);
        // Key 60 keeps its usual frequency and each key above it adds a nineteenth of an octave.
        // Key 61 is thus expected at 271.35 Hz; in twelve equal steps it would be 277.18 Hz, some
        // 37 cents higher and far outside the tolerance.
        const double expected = 261.62556530059862 * std::exp2((note - 60) / 19.0);
        EXPECT_NEAR(cents(measuredFrequency(out, 2048, expected), expected), 0.0, 0.1) << "note " << note;
    }
}

TEST(Tuning, TwelveToneEqualScaleRendersAsEqualTemperamentBitForBit)
{
    auto render = [](const std::string& scl)
    {
        // Each render gets an engine of its own, so no voice or oscillator phase from the first
        // run can colour the second. The vectors are then compared without a tolerance.
        ZimlaEngine p;
        p.prepareToPlay(rate, 512);
        EXPECT_TRUE(loadFactoryPreset(p, "Space Invaders Lead"));
        std::string error;
        EXPECT_TRUE(p.setTuning(scl, "", error)) << error;
        return renderNotes(p, {{48, 0.0, 0.3}, {61, 0.1, 0.5}, {75, 0.2, 0.6}, {100, 0.3, 0.7}}, 0.8);
    };
    std::string twelve = "12 equal\n12\n";
    for (int i = 1; i <= 11; ++i)
        twelve += std::to_string(i * 100) + ".0\n";
    twelve += "2/1\n";
    EXPECT_EQ(render(""), render(twelve));
}

TEST(Tuning, KeysWithoutADegreeStaySilent)
{
    ZimlaEngine p;
    p.prepareToPlay(rate, 512);
    setSound(p, "sin(VCO1)");
    std::string error;
    // The map repeats every 12 keys from key 60, and an x leaves a key without a degree. Key 61 is
    // entry 1, an x; key 69 is entry 9, degree 5, and also the reference key at 440 Hz.
    ASSERT_TRUE(p.setTuning("Just major\n7\n9/8\n5/4\n4/3\n3/2\n5/3\n15/8\n2\n",
                            "12\n0\n127\n60\n69\n440.0\n7\n0\nx\n1\nx\n2\n3\nx\n4\nx\n5\nx\n6\n", error))
        << error;
    const auto black = renderNotes(p, {{61, 0.0, 0.2}}, 0.3);
    // Compared with exactly zero: the key must start no voice at all, not merely a quiet one.
    EXPECT_EQ(zimla_measure::rms(black, 0, black.size()), 0.0);
    const auto white = renderNotes(p, {{69, 0.0, 0.3}}, 0.3);
    EXPECT_NEAR(cents(measuredFrequency(white, 1024, 440.0), 440.0), 0.0, 0.1);

    // Back to equal temperament: the black key sounds again.
    ASSERT_TRUE(p.setTuning("", "", error));
    const auto again = renderNotes(p, {{61, 0.0, 0.2}}, 0.3);
    EXPECT_GT(zimla_measure::rms(again, 0, again.size()), 0.01);
}

TEST(Tuning, TuningAndMpeTravelWithTheHostStateButNotWithAPreset)
{
    const std::string scl = equalScale(19), kbm = "0\n0\n127\n60\n69\n432.0\n0\n";
    ZimlaEngine a;
    std::string error;
    ASSERT_TRUE(a.setTuning(scl, kbm, error)) << error;
    a.setMpe(true, 24);
    juce::MemoryBlock state;
    a.getStateInformation(state);

    ZimlaEngine b;
    b.setStateInformation(state.getData(), (int)state.getSize());
    EXPECT_EQ(b.tuning().scale(), scl);
    EXPECT_EQ(b.tuning().keyboardMap(), kbm);
    EXPECT_TRUE(b.noteExpression().on);
    EXPECT_EQ(b.noteExpression().bendRange, 24);
    EXPECT_NEAR(b.noteFrequencyOf(69), 432.0, 1e-3);

    // A preset (the sound alone) leaves the instance's tuning and switch as they are.
    juce::MemoryBlock preset;
    a.getStateInformation(preset, true, true);
    // readSound takes only the sound out of the chunk, so b must still hold the 19-step scale and
    // MPE set above. The next step depends on that, since a reset can only be seen from settings
    // that differ from the defaults.
    b.readSound(preset.getData(), (int)preset.getSize());
    EXPECT_EQ(b.tuning().scale(), scl);
    EXPECT_TRUE(b.noteExpression().on);

    // A host state from before the tuning existed: equal temperament and MPE off.
    ZimlaEngine fresh;
    // The same bytes as before, now read as a host state. Here missing tuning and MPE entries mean
    // the defaults, so they replace what b held instead of leaving it.
    b.setStateInformation(preset.getData(), (int)preset.getSize());
    EXPECT_TRUE(b.tuning().isEqualTemperament());
    EXPECT_FALSE(b.noteExpression().on);
    EXPECT_EQ(b.noteExpression().bendRange, MpeExpression::defaultBendRange);
    for (int k = 0; k < 128; ++k)
        ASSERT_EQ(b.noteFrequencyOf(k), fresh.noteFrequencyOf(k)) << k;

    // A damaged scale in a state is equal temperament, not a crash.
    ZimlaEngine c;
    juce::MemoryBlock damaged;
    c.getStateInformation(damaged, true, true);
    writeDataChunkInt(damaged, "QUAL", 0);
    // The text announces three steps and supplies one, so it cannot be read as a scale.
    writeDataChunkWithTextEdit(damaged, "TSCL", "broken\n3\n100.0\n");
    b.setStateInformation(damaged.getData(), (int)damaged.getSize());
    EXPECT_TRUE(b.tuning().isEqualTemperament());
}

//==============================================================================
// MPE

namespace
{
/** Two notes on member channels 2 and 3, then `during` while they sound. */
std::vector<float> twoMemberNotes(ZimlaEngine& p, const char* wave, std::vector<TimedMessage> during)
{
    p.prepareToPlay(rate, 512);
    setSound(p, wave);
    std::vector<TimedMessage> messages = {{0.0, juce::MidiMessage::noteOn(2, 60, (juce::uint8)100)},
                                          {0.0, juce::MidiMessage::noteOn(3, 67, (juce::uint8)100)}};
    // The added messages go behind the two note-ons without sorting, so the callers give them
    // later times. Neither note is released, and both sound to the end of the render.
    messages.insert(messages.end(), during.begin(), during.end());
    return renderAtRate(p, messages, 0.6);
}

const double c4 = 261.62556530059862, g4 = c4 * std::exp2(7.0 / 12.0);
} // namespace

TEST(Mpe, AMemberChannelsBendMovesOnlyItsNote)
{
    ZimlaEngine p;
    p.setMpe(true);
    const int value = 8192 + 2048; // a quarter of the way up: 12 semitones of 48
    const auto out = twoMemberNotes(p, "sin(VCO1) * 0.4", {{0.05, bend(3, value)}});
    // The bend comes to 6.0007 whole tones. As 1.1225 is slightly more than the sixth root of two,
    // the result lies about half a cent above a true octave, so a plain factor of 2 would miss the
    // 0.1 cent tolerance.
    const double semitones = 48.0 * (value - 8192) / 8191.0;
    // The default oscillator formula bends by 1.1225 ^ ptb, ptb counting whole tones.
    const double bent = g4 * std::pow(1.1225, semitones / 2.0);
    // Measuring starts 50 ms after the bend, so the window holds only the bent pitch.
    const int from = (int)(0.1 * rate);
    EXPECT_NEAR(cents(measuredFrequency(out, from, c4), c4), 0.0, 0.1);
    EXPECT_NEAR(cents(measuredFrequency(out, from, bent), bent), 0.0, 0.1);
    // Almost nothing may remain at the old pitch: the note itself has moved, and no second one was
    // added beside it.
    EXPECT_LT(amplitudeAt(out, from, g4), 0.01 * amplitudeAt(out, from, bent));

    // The master channel's bend moves both, by its own two semitones.
    ZimlaEngine q;
    q.setMpe(true);
    // 16383 is the full upward bend, 8191 steps above the centre. Two semitones are one whole
    // tone, hence the single factor 1.1225 for both notes.
    const auto both = twoMemberNotes(q, "sin(VCO1) * 0.4", {{0.05, bend(1, 16383)}});
    EXPECT_NEAR(cents(measuredFrequency(both, from, c4 * 1.1225), c4 * 1.1225), 0.0, 0.1);
    EXPECT_NEAR(cents(measuredFrequency(both, from, g4 * 1.1225), g4 * 1.1225), 0.0, 0.1);
}

TEST(Mpe, InTheLineModesTheLineNoteFollowsItsChannel)
{
    for (int mode : {(int)monophonicMode, (int)monopolyMode})
    {
        auto play = [&](int bentChannel)
        {
            ZimlaEngine p;
            p.setMpe(true);
            p.prepareToPlay(rate, 512);
            setSound(p, "sin(VCO1) * 0.4", 4, "0", "0", mode);
            return renderAtRate(p,
                                {{0.0, juce::MidiMessage::noteOn(2, 60, (juce::uint8)100)},
                                 {0.05, bend(bentChannel, 8192 + 2048)}},
                                0.4);
        };
        const int from = (int)(0.1 * rate);
        const double bent = c4 * std::pow(1.1225, 24.0 * 2048 / 8191.0);
        // Channel 2 carries the held note and channel 5 carries none. The same bend must therefore
        // move the pitch in the first render and leave it at c4 in the second.
        const auto own = play(2), other = play(5);
        EXPECT_NEAR(cents(measuredFrequency(own, from, bent), bent), 0.0, 0.1) << "mode " << mode;
        EXPECT_NEAR(cents(measuredFrequency(other, from, c4), c4), 0.0, 0.1) << "mode " << mode;
    }
}

TEST(Mpe, PressureAndSlideReachOnlyTheirNote)
{
    for (const char* wave : {"sin(VCO1) * (0.1 + aft)", "sin(VCO1) * (0.1 + sld)"})
    {
        const bool pressure = std::string(wave).find("aft") != std::string::npos;
        ZimlaEngine p;
        p.setMpe(true);
        const juce::MidiMessage onChannel2 = pressure ? juce::MidiMessage::channelPressureChange(2, 127)
                                                      : juce::MidiMessage::controllerEvent(2, 74, 127);
        const auto out = twoMemberNotes(p, wave, {{0.05, onChannel2}});
        const int from = (int)(0.1 * rate);
        // The pressed note at 0.1 + 1, the other at 0.1 alone (both through the same output gain).
        const double untouched = amplitudeAt(out, from, g4);
        EXPECT_GT(untouched, 0.001) << wave;
        EXPECT_NEAR(amplitudeAt(out, from, c4) / untouched, 11.0, 0.1) << wave;

        // From the master channel, every note.
        ZimlaEngine q;
        q.setMpe(true);
        const juce::MidiMessage onMaster = pressure ? juce::MidiMessage::channelPressureChange(1, 127)
                                                    : juce::MidiMessage::controllerEvent(1, 74, 127);
        // Both partials are raised here, so this render has no quiet note to compare with. The
        // level of the untouched note from the first engine serves as the reference, which works
        // because both engines play the same sound.
        const auto all = twoMemberNotes(q, wave, {{0.05, onMaster}});
        EXPECT_NEAR(amplitudeAt(all, from, c4) / untouched, 11.0, 0.1) << wave;
        EXPECT_NEAR(amplitudeAt(all, from, g4) / untouched, 11.0, 0.1) << wave;
    }
}

TEST(Mpe, OffTheSameStreamPlaysAsWithoutChannels)
{
    // With MPE off, channels do not matter, channel pressure and controller 74 (read by no
    // formula) change nothing: the stream renders as the same notes and bends on channel 1.
    const char* const wave = "sin(VCO1) * (0.2 + aft) * ENV1 + 0.1 * sin(VCO1 * 2) * mdw";
    auto render = [&](bool channels, bool toggled)
    {
        ZimlaEngine p;
        if (toggled) // on, and off again before playing
        {
            p.setMpe(true);
            p.setMpe(false);
        }
        auto c = [&](int channel) { return channels ? channel : 1; };
        std::vector<TimedMessage> m = {{0.0, juce::MidiMessage::noteOn(c(2), 60, (juce::uint8)100)},
                                       {0.01, juce::MidiMessage::noteOn(c(3), 64, (juce::uint8)90)},
                                       {0.05, bend(c(3), 12000)},
                                       {0.07, juce::MidiMessage::aftertouchChange(c(2), 60, 80)},
                                       {0.08, juce::MidiMessage::controllerEvent(c(4), 1, 70)},
                                       {0.1, bend(c(1), 3000)},
                                       {0.2, juce::MidiMessage::noteOff(c(2), 60)},
                                       {0.3, juce::MidiMessage::noteOff(c(3), 64)}};
        if (channels)
        {
            // The formula reads aft, so channel pressure that got through would change the
            // samples. The key aftertouch in the common list is sent in every render and is not
            // what is being compared.
            m.push_back({0.06, juce::MidiMessage::channelPressureChange(2, 100)});
            m.push_back({0.09, juce::MidiMessage::controllerEvent(3, 74, 100)});
        }
        p.prepareToPlay(rate, 512);
        setSound(p, wave);
        return renderAtRate(p, m, 0.5, 256);
    };
    const auto plain = render(false, false);
    // Guards the comparisons below, which silent renders would pass as well.
    EXPECT_GT(zimla_measure::rms(plain, 0, plain.size()), 0.01);
    EXPECT_EQ(render(true, false), plain);
    EXPECT_EQ(render(true, true), plain);
}

TEST(Mpe, TheChannelFilterPassesTheZoneOfItsMasterChannel)
{
    ZimlaEngine p;
    p.filterMidiChannel = true;
    p.midiChannel = 1;
    auto passes = [&](int channel)
    { return p.IsOkWithMidiInChannelSelectedAndNoteLimits(juce::MidiMessage::noteOn(channel, 60, 1.0f)); };
    EXPECT_TRUE(passes(1));
    EXPECT_FALSE(passes(5));
    p.setMpe(true);
    // With MPE on, channel 1 stands for its whole zone, so notes arriving on the other channels
    // have to pass the filter too.
    for (int channel = 1; channel <= 16; ++channel)
        EXPECT_TRUE(passes(channel)) << channel;
    p.midiChannel = 3; // not a zone's master: only its own channel
    EXPECT_TRUE(passes(3));
    EXPECT_FALSE(passes(4));
}

TEST(Mpe, DenseExpressionOnEveryChannelAllocatesNothing)
{
    // Without the counting hooks the count would stay at zero and the test would pass without
    // having checked anything.
    if (!allocation_counting::isActive())
        GTEST_SKIP() << "allocation counting is not linked in";
    ZimlaEngine p;
    p.setMpe(true);
    p.prepareToPlay(rate, 256);
    setSound(p, "sin(VCO1) * (aft + sld) + sin(VCO2) * ptb * 0.01");
    ASSERT_TRUE(p.setFormula(p.sound().slotFor(1), 1, "f * 1.5 ^ ptb")) << p.document().pendingMessage;
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    // Reserves room before counting starts, so that filling the buffer in the test does not
    // allocate. A block holds 776 short events, and clear() keeps the storage.
    midi.ensureSize(1 << 16);
    auto block = [&](int round)
    {
        midi.clear();
        for (int i = 0; i < 256; ++i)
        {
            // The expression events run through all 16 channels every 16 samples. The eight
            // note-ons of a block, 32 samples apart, share one channel, which moves on by one each
            // round; 36 counted rounds reach every channel.
            const int channel = 1 + (i + round) % 16;
            if (i % 32 == 0)
                midi.addEvent(juce::MidiMessage::noteOn(channel, 40 + (i + round) % 40, (juce::uint8)90), i);
            midi.addEvent(bend(channel, (i * 97 + round) % 16384), i);
            midi.addEvent(juce::MidiMessage::channelPressureChange(channel, i % 128), i);
            midi.addEvent(juce::MidiMessage::controllerEvent(channel, 74, (i * 3) % 128), i);
        }
        buffer.clear();
        p.processBlock(buffer, midi);
    };
    for (int round = 0; round < 4; ++round) // warm-up
        block(round);
    // Counting begins only after the warm-up blocks, so anything allocated on first use does not
    // count.
    allocation_counting::Scope scope;
    for (int round = 4; round < 40; ++round)
        block(round);
    EXPECT_EQ(scope.count(), 0u);
}
