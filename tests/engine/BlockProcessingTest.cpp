// Block processing: controllers, transport, rate conversion, threaded and serial rendering,
// block-size invariance, voices ending idle, and no allocation while playing.
#include "engine/AllocationCounting.h"
#include "engine/RenderTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <thread>

namespace
{
/** A scripted MIDI stream: (host sample, message) pairs in time order. */
using Script = std::vector<std::pair<int, juce::MidiMessage>>;

std::vector<float> play(ZimlaEngine& p, const Script& script, int totalSamples, int block,
                        const HostTransport& transport = {})
{
    std::vector<float> out;
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    size_t next = 0;
    for (int start = 0; start < totalSamples; start += block)
    {
        const int n = std::min(block, totalSamples - start);
        buffer.setSize(2, n, false, false, true);
        buffer.clear();
        midi.clear();
        for (; next < script.size() && script[next].first < start + n; ++next)
            midi.addEvent(script[next].second, script[next].first - start);
        p.processBlock(buffer, midi, transport);
        out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + n);
    }
    return out;
}

/** Dense random playing: chords, legato lines, pedal, controllers, note-offs without note-ons. */
Script denseScript(int seed, int totalSamples)
{
    std::mt19937 random((unsigned)seed);
    Script s;
    for (int t = 0; t < totalSamples; t += 1 + (int)(random() % 900))
    {
        const int note = 40 + (int)(random() % 40);
        switch (random() % 8)
        {
            case 0:
            case 1:
            case 2:
                s.push_back({t, juce::MidiMessage::noteOn(1, note, (juce::uint8)(1 + random() % 127))});
                break;
            case 3:
            case 4:
                s.push_back({t, juce::MidiMessage::noteOff(1, note)});
                break;
            case 5:
                s.push_back({t, juce::MidiMessage::controllerEvent(1, 64, (int)(random() % 128))});
                break;
            case 6:
                s.push_back({t, juce::MidiMessage::pitchWheel(1, (int)(random() % 16384))});
                break;
            default:
                s.push_back({t, juce::MidiMessage::controllerEvent(1, 1, (int)(random() % 128))});
                break;
        }
    }
    return s;
}

/** A sound that uses every per-voice signal but no held slot. */
void richSound(ZimlaEngine& p, int mode)
{
    setSound(p, "(sin(VCO1) + 0.3 * sin(VCO2) * sin(VCO1)) * ENV1 * vel + noise * 0.05 * mdw + rdm2 * 0.1", 1,
             "300 + 3000 * ENV2 + 100 * ptb", "0.5", mode);
    p.setFormula(p.sound().vco(1), 1, "f * 2.01 + t * 3");
}

} // namespace

TEST(BlockProcessing, PitchBendModWheelAndAftertouchBecomeSignals)
{
    ZimlaEngine p;
    p.prepareToPlay(44100, 64);
    setSound(p, "ptb + mdw + aft");
    const struct
    {
        int value;
        double bend;
    } bends[] = {{0, -1.0}, {8192, 0.0}, {16383, 1.0}, {4096, -0.5}};
    for (const auto& b : bends)
    {
        play(p, {{10, juce::MidiMessage::pitchWheel(1, b.value)}}, 64, 64);
        EXPECT_EQ(p.buffers().pitchBendBuffer[20], b.bend) << b.value;
        EXPECT_EQ(p.buffers().pitchBendBuffer[127], b.bend);
    }
    play(p,
         {{0, juce::MidiMessage::controllerEvent(1, 1, 127)},
          {5, juce::MidiMessage::aftertouchChange(1, 60, 64)}},
         64, 64);
    EXPECT_EQ(p.buffers().modWheelBuffer[0], 1.0);
    EXPECT_NEAR(p.buffers().aftertouchBuffer[20], 64.0 / 127.0, 1e-12);
    EXPECT_EQ(p.buffers().aftertouchBuffer[9], 0.0);

    // Unused symbols leave their signals alone.
    setSound(p, "0.1");
    play(p, {{3, juce::MidiMessage::pitchWheel(1, 0)}}, 64, 64);
    EXPECT_EQ(p.buffers().pitchBendBuffer[100], -0.5);
}

TEST(BlockProcessing, AllNotesOffAndPedal)
{
    ZimlaEngine p;
    p.prepareToPlay(44100, 64);
    setSound(p, "0.5");
    play(p,
         {{0, juce::MidiMessage::noteOn(1, 60, (juce::uint8)100)},
          {0, juce::MidiMessage::noteOn(1, 64, (juce::uint8)100)},
          {10, juce::MidiMessage::controllerEvent(1, 64, 100)},
          {20, juce::MidiMessage::noteOff(1, 60)}},
         64, 64);
    EXPECT_EQ(p.voicePool().voiceStates[0].state, 2); // sustained by the pedal
    EXPECT_EQ(p.voicePool().voiceStates[1].state, 1);
    play(p, {{5, juce::MidiMessage::controllerEvent(1, 123, 0)}}, 64, 64);
    EXPECT_EQ(p.voicePool().voiceStates[1].state, 2); // all-notes-off acts as note-offs: the pedal holds them
    play(p,
         {{5, juce::MidiMessage::controllerEvent(1, 64, 0)},
          {6, juce::MidiMessage::controllerEvent(1, 64, 0)}},
         64, 64);
    EXPECT_EQ(p.voicePool().voiceStates[0].state, 3);
    EXPECT_EQ(p.voicePool().voiceStates[1].state, 3);
    EXPECT_FALSE(p.voicePool().sustainPedalDown);
}

TEST(BlockProcessing, TransportChangesResetControllersOnce)
{
    ZimlaEngine p;
    HostTransport head{90.0, 3.0, 4.0, 0.0, false}; // 90 bpm in 3/4, stopped
    p.prepareToPlay(44100, 64);
    setSound(p, "ptb + mdw + cos(LFO) * 0");
    play(p,
         {{3, juce::MidiMessage::pitchWheel(1, 16383)}, {4, juce::MidiMessage::controllerEvent(1, 1, 127)}},
         64, 64);
    EXPECT_EQ(p.buffers().pitchBendBuffer[100], 1.0);

    head.playing = true;
    head.ppq = 1.5;
    play(p, {{3, juce::MidiMessage::pitchWheel(1, 16383)}}, 64, 64, head);
    EXPECT_EQ(p.buffers().pitchBendBuffer[127], 0.0); // the reset came after the block's own events
    EXPECT_EQ(p.buffers().modWheelBuffer[127], 0.0);
    EXPECT_NEAR(p.buffers().barPhase[0], 4 * 1.5 / (4.0 * 3), 1e-12); // 1.5 quarters into a 3/4 bar

    play(p, {{3, juce::MidiMessage::pitchWheel(1, 16383)}}, 64, 64, head); // still playing: no reset
    EXPECT_EQ(p.buffers().pitchBendBuffer[127], 1.0);
}

TEST(BlockProcessing, RateConversionAndOddBlocksAtHighRates)
{
    // At 192 kHz with 3-sample blocks the internal counts alternate 2 and 1 and each internal
    // sample is written twice: the output equals the one rendered with long blocks.
    for (double rate : {44100.0, 48000.0, 96000.0, 192000.0})
    {
        SCOPED_TRACE(rate);
        std::vector<float> reference;
        for (int block : {3, 512})
        {
            ZimlaEngine p;
            p.prepareToPlay(rate, block);
            setSound(p, "sin(VCO1) * ENV1");
            auto out = play(p, {{0, juce::MidiMessage::noteOn(1, 69, (juce::uint8)100)}}, 3000, block);
            if (reference.empty())
                reference = out;
            else
                for (size_t i = 0; i < out.size(); ++i)
                    ASSERT_EQ(out[i], reference[i]) << i;
        }
    }

    ZimlaEngine p;
    p.prepareToPlay(192000, 3);
    setSound(p, "0.5");
    const int counts[] = {1, 2, 1, 2};
    play(p, {{0, juce::MidiMessage::noteOn(1, 60, (juce::uint8)100)}}, 3, 3);
    for (int c : counts)
    {
        play(p, {}, 3, 3);
        EXPECT_EQ(p.timing().sampleCount, c);
    }
}

TEST(BlockProcessing, HostBlocksOfAnySizeGiveTheSameSamples)
{
    std::vector<float> reference;
    for (int block : {512, 1, 7, 64, 1000})
    {
        SCOPED_TRACE(block);
        ZimlaEngine p;
        p.prepareToPlay(44100, std::min(block, 512)); // 1000: longer than announced
        p.setRandomSeed(3);
        richSound(p, 1);
        auto out = play(p, denseScript(5, 20000), 20000, block);
        if (reference.empty())
            reference = out;
        else
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_EQ(out[i], reference[i]) << i;
    }
}

TEST(BlockProcessing, HostBlocksOfAnySizeGiveTheSameSamplesAtHalfTheHostRate)
{
    // From 176 kHz one internal sample makes two host samples, so a one-sample host block
    // holds no internal sample every other time: timers, envelopes and phases must run on
    // across it and its events wait for the next sample. Events lie on even host samples, the
    // engine's time grid at these rates (one on the second half of a sample already played
    // can only take effect at the next).
    Script script = denseScript(5, 12000);
    for (auto& e : script)
        e.first *= 2;
    // (Doradirar mode is left out: voice 0 renders its whole block before voice 1 sees the
    // line it hands over, so where blocks end matters there at any rate.)
    for (int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        std::vector<float> reference;
        for (int block : {512, 1, 2, 3, 7})
        {
            SCOPED_TRACE(block);
            ZimlaEngine p;
            p.prepareToPlay(192000, block);
            p.setRandomSeed(3);
            richSound(p, mode);
            auto out = play(p, script, 24000, block);
            if (reference.empty())
            {
                reference = out;
                ASSERT_GT(*std::max_element(reference.begin(), reference.end()), 0.01f);
            }
            else
                for (size_t i = 0; i < out.size(); ++i)
                    ASSERT_EQ(out[i], reference[i]) << i;
        }
    }

    // An event on the second half of a played sample is late by that half, never lost.
    for (int block : {1, 3})
    {
        SCOPED_TRACE(block);
        ZimlaEngine p;
        p.prepareToPlay(192000, block);
        setSound(p, "0.5");
        const auto out = play(p, {{3, juce::MidiMessage::noteOn(1, 60, (juce::uint8)100)}}, 12, block);
        EXPECT_EQ(out[3], 0.0f);
        EXPECT_EQ(out[4], 0.025f);
        EXPECT_EQ(out[11], 0.025f);
    }
}

TEST(BlockProcessing, ThreadedRenderingEqualsSerialRendering)
{
    for (int mode : {1, 2})
    {
        SCOPED_TRACE(mode);
        std::vector<float> reference;
        for (int threaded : {0, 1, 2}) // 2: toggled between blocks
        {
            ZimlaEngine p;
            p.prepareToPlay(44100, 256);
            p.setRandomSeed(11);
            richSound(p, mode);
            p.settings().multiThread = threaded == 1;
            const Script script = denseScript(7, 40000);
            std::vector<float> out;
            for (int part = 0; part < 8; ++part)
            {
                if (threaded == 2)
                {
                    const juce::ScopedLock engineLock(p);
                    p.settings().multiThread = !p.settings().multiThread;
                }
                Script slice;
                for (const auto& e : script)
                    if (e.first >= part * 5000 && e.first < (part + 1) * 5000)
                        slice.push_back({e.first - part * 5000, e.second});
                auto o = play(p, slice, 5000, 256);
                out.insert(out.end(), o.begin(), o.end());
            }
            if (reference.empty())
                reference = out;
            else
                for (size_t i = 0; i < out.size(); ++i)
                    ASSERT_EQ(out[i], reference[i]) << "threaded " << threaded << " sample " << i;
        }
    }
}

namespace
{
struct CountedRun
{
    std::size_t allocations = 0;
    std::vector<float> left;
};

/** Plays a time-ordered script in blocks of 128 for `length` samples, counting what
    processBlock allocates, and keeps the left channel. */
CountedRun playCountingAllocations(ZimlaEngine& p, const Script& script, int length)
{
    CountedRun run;
    juce::AudioBuffer<float> buffer(2, 128);
    juce::MidiBuffer midi;
    midi.ensureSize(64 * 1024);
    size_t next = 0;
    for (int start = 0; start < length; start += 128)
    {
        midi.clear();
        for (; next < script.size() && script[next].first < start + 128; ++next)
            midi.addEvent(script[next].second, script[next].first - start);
        {
            allocation_counting::Scope scope;
            p.processBlock(buffer, midi);
            run.allocations += scope.count();
        }
        run.left.insert(run.left.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + 128);
    }
    return run;
}
} // namespace

TEST(BlockProcessing, EveryVoiceEndsIdleAndNothingAllocatesWhilePlayingProbedOrNot)
{
    if (!allocation_counting::isActive())
        GTEST_SKIP() << "allocation counting is not linked in";
    for (int mode : {0, 1, 2})
        for (bool threaded : {false, true})
        {
            SCOPED_TRACE(mode * 10 + threaded);
            ZimlaEngine p;
            p.prepareToPlay(44100, 128);
            richSound(p, mode);
            p.settings().multiThread = threaded;
            // The threaded runs play with the scope open, each mode probing another signal.
            if (threaded)
                p.signalProbe().setPoint(mode == 0   ? ProbePoint{ProbePoint::waveform, 1}
                                         : mode == 1 ? ProbePoint{ProbePoint::filter, 1}
                                                     : ProbePoint{ProbePoint::vcoPhase, 2});
            play(p, denseScript(1, 3000), 3000, 128); // warm-up

            Script script = denseScript(2, 60000);
            // All notes off, then the pedal up, and four seconds for every release to end.
            script.push_back({60127, juce::MidiMessage::controllerEvent(1, 123, 0)});
            script.push_back({60127, juce::MidiMessage::controllerEvent(1, 64, 0)});
            const CountedRun run = playCountingAllocations(p, script, 60000 + 44100 * 4);
            EXPECT_EQ(run.allocations, 0u);
            for (int v = 0; v < 8; ++v)
                EXPECT_EQ(p.voicePool().voiceStates[v].state, 0) << "voice " << v;
        }
}

TEST(BlockProcessing, AtTheRaisedRateThreadedEqualsSerialAndNothingAllocates)
{
    // In clean mode a formula that bends audio-rate signals moves the engine to four times the
    // host rate; the edit prepares everything again, so the blocks after it allocate nothing.
    std::vector<float> reference;
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded);
        ZimlaEngine p;
        p.prepareToPlay(44100, 128);
        p.setRandomSeed(3);
        richSound(p, 1);
        p.setOutputQuality(OutputQuality::clean);
        p.setFormula(p.sound().waveform(), -1,
                     "sin(VCO1 + sin(VCO2) * ENV1) * vel + max(0, noise) * 0.05 * mdw");
        ASSERT_EQ(p.internalRate, 176400.0f);
        p.settings().multiThread = threaded;
        p.signalProbe().setPoint({ProbePoint::output, 1}); // the scope open changes no sample
        play(p, denseScript(1, 3000), 3000, 128);          // warm-up

        const CountedRun run = playCountingAllocations(p, denseScript(4, 30000), 30000);
        const std::vector<float>& out = run.left;
        if (allocation_counting::isActive())
            EXPECT_EQ(run.allocations, 0u);
        if (reference.empty())
            reference = out;
        else
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_EQ(out[i], reference[i]) << "sample " << i;
    }
}

TEST(BlockProcessing, EditsUnderTheEngineLockWhileRendering)
{
    ZimlaEngine p;
    p.prepareToPlay(44100, 128);
    richSound(p, 1);
    std::atomic<bool> done{false};
    std::thread audio(
        [&]
        {
            const Script script = denseScript(9, 40000);
            int start = 0;
            while (!done)
            {
                Script slice;
                for (const auto& e : script)
                    if (e.first >= start && e.first < start + 128)
                        slice.push_back({e.first - start, e.second});
                play(p, slice, 128, 128);
                start = (start + 128) % 40000;
            }
        });

    const char* waves[] = {"sin(VCO1) * ENV1", "WAVE2(VCO3) * vel + Y4", "G2(sin(VCO1)) * ENV3 * X2",
                           "noise * 0.1"};
    for (int i = 0; i < 60; ++i)
    {
        p.setFormula(p.sound().waveform(), -1, waves[i % 4]);
        const juce::ScopedLock engineLock(p);
        if (i % 7 == 0)
            p.SetGobhonic(i % 3);
        if (i % 5 == 0)
            p.settings().multiThread = !p.settings().multiThread;
    }
    done = true;
    audio.join();
    EXPECT_TRUE(p.isPrepared());
}
