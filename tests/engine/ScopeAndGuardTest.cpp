// The scope's tap and the formula health guard: the probe copies exactly what the probed voice
// computed, the offline plot agrees with a plain computation, opening and closing the scope
// while a render runs is safe, and a voice whose formula produces a non-number is silenced
// and named while the others play on.
#include "engine/RenderTestUtil.h"
#include "engine/SoundController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
/** Y1 = VCO1 * 2 through a sine, VCO1 at the note's frequency. Y1 reads the lower VCO1 as a
    preset may make it (compiled as the main slots are). */
void yOfVco(ZimlaEngine& p, const char* vco1 = "f")
{
    setSound(p, "sin(Y1) * 0.3");
    ASSERT_TRUE(p.setFormula(p.sound().y(0), mainSlotNumber, "VCO1 * 2")) << p.document().pendingMessage;
    ASSERT_TRUE(p.setFormula(p.sound().vco(0), vcoSlotNumber(0), vco1)) << p.document().pendingMessage;
}

void playBlock(ZimlaEngine& p, juce::MidiBuffer midi, int n = 256)
{
    juce::AudioBuffer<float> buffer(2, n);
    p.processBlock(buffer, midi);
}
} // namespace

TEST(ScopeTap, ProbeStreamIsTheProbedVoicesSlotSampleForSample)
{
    ZimlaEngine p;
    p.prepareToPlay(44100, 256);
    yOfVco(p);
    SoundController door(p);
    door.setProbe({ProbePoint::y, 1});

    juce::MidiBuffer chord;
    for (int note : {60, 64, 67})
        chord.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8)100), 10);
    playBlock(p, chord);
    std::vector<SignalProbe::Frame> frames(SignalProbe::fifoFrames);
    door.readProbe(frames.data(), (int)frames.size());

    playBlock(p, {}); // a whole block of the sounding chord
    const int got = door.readProbe(frames.data(), (int)frames.size());
    ASSERT_EQ(got, p.timing().sampleCount);
    const ProbedVoice probed = door.probedVoice();
    ASSERT_EQ(probed.note, 67); // the last one started
    const int v = probed.voice;
    ASSERT_EQ(p.voicePool().voiceStates[v].note, 67);

    const double* y1 = p.yOutput(p.sound(), 0, v);
    const double* phase = p.buffers().vcoPhase[v][0].data();
    for (int i = 0; i < got; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_EQ(frames[(size_t)i].value, (float)y1[i]);
        ASSERT_EQ(frames[(size_t)i].value, (float)(2.0 * phase[i])); // the formula, by hand
        ASSERT_EQ(frames[(size_t)i].phase, (float)phase[i]);
        ASSERT_EQ(frames[(size_t)i].output, (float)p.buffers().mixBuffer[(size_t)i]);
    }

    // Closed, the audio thread copies nothing more.
    door.setProbe({});
    playBlock(p, {});
    EXPECT_EQ(door.readProbe(frames.data(), (int)frames.size()), 0);
}

TEST(ScopeTap, EveryProbePointCopiesItsSignal)
{
    ZimlaEngine p;
    p.prepareToPlay(44100, 256);
    yOfVco(p);
    p.settings().filterType = filterOff;
    SoundController door(p);
    juce::MidiBuffer note;
    note.addEvent(juce::MidiMessage::noteOn(1, 69, (juce::uint8)100), 0);
    playBlock(p, note);

    std::vector<SignalProbe::Frame> frames(SignalProbe::fifoFrames);
    // What each point shows for the sounding voice, from the engine's own buffers.
    const int v = door.probedVoice().voice >= 0 ? door.probedVoice().voice : 0;
    const struct
    {
        ProbePoint point;
        std::function<double(int)> expected;
    } cases[] = {
        {{ProbePoint::vcoPhase, 1}, [&](int i) { return p.buffers().vcoPhase[v][0][(size_t)i]; }},
        {{ProbePoint::waveform, 1}, [&](int i) { return p.sound().waveform()->anal->root()->outputs[v][i]; }},
        {{ProbePoint::filter, 1}, [&](int i) { return p.buffers().voiceOutput[v][(size_t)i] * 20.0; }},
        {{ProbePoint::output, 1}, [&](int i) { return p.buffers().mixBuffer[(size_t)i]; }},
        {{ProbePoint::vcoPhase, 5}, [&](int) { return 0.0; }}, // absent: silence
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.point.name());
        door.setProbe(c.point);
        playBlock(p, {});
        door.discardProbe();
        playBlock(p, {});
        const int got = door.readProbe(frames.data(), (int)frames.size());
        ASSERT_EQ(got, p.timing().sampleCount);
        EXPECT_EQ(door.probedVoice().voice, v);
        for (int i = 0; i < got; ++i)
            ASSERT_FLOAT_EQ(frames[(size_t)i].value, (float)c.expected(i)) << i;
    }
}

TEST(ScopeTap, OfflinePlotIsTheSlotAsAnEngineComputesIt)
{
    ZimlaEngine p;
    p.prepareToPlay(44100, 256);
    yOfVco(p, "100 + 300 * X1");
    SoundController door(p);
    door.setSlider(0, 0.5f); // the plot follows the sliders as they are

    const auto frames = door.renderProbeOffline({ProbePoint::y, 1}, 60, 0.25);
    ASSERT_GE(frames.size(), (size_t)(0.25 * p.internalRate) - 1);

    // The same sound in an engine of its own, its buffers read directly.
    ZimlaEngine q;
    SoundController copy(q);
    copy.setQuality(door.quality());
    copy.restore(door.snapshot(false, true));
    q.prepareToPlay(44100, 512);
    size_t at = 0;
    for (int b = 0; at < frames.size(); ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), 0);
        playBlock(q, midi, 512);
        int v = 0;
        while (v < voiceCount && q.voicePool().voiceStates[v].state == voiceIdle)
            ++v;
        ASSERT_LT(v, voiceCount);
        for (int i = 0; i < q.timing().sampleCount && at < frames.size(); ++i, ++at)
        {
            SCOPED_TRACE(at);
            ASSERT_EQ(frames[at].value, (float)q.yOutput(q.sound(), 0, v)[i]);
            ASSERT_EQ(frames[at].phase, (float)q.buffers().vcoPhase[v][0][i]);
        }
    }

    // And Y1 is twice VCO1's phase, as the formula says.
    for (size_t i = 0; i < frames.size(); ++i)
        ASSERT_NEAR(frames[i].value, 2.0 * frames[i].phase, 1e-6) << i;
    // The engine itself was left alone: nothing probed, nothing waiting.
    EXPECT_EQ(door.probePoint().kind, ProbePoint::off);
    std::vector<SignalProbe::Frame> rest(16);
    EXPECT_EQ(door.readProbe(rest.data(), 16), 0);
}

TEST(ScopeTap, OpensProbesAndClosesWhileARenderRuns)
{
    // The window's side runs here while another thread renders, as in a host.
    ZimlaEngine p;
    p.prepareToPlay(44100, 128);
    yOfVco(p);
    p.settings().multiThread = true;
    SoundController door(p);
    std::atomic<bool> done{false};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 128);
            juce::MidiBuffer midi;
            for (int b = 0; b < 2000; ++b)
            {
                midi.clear();
                if (b % 50 == 0)
                    midi.addEvent(juce::MidiMessage::noteOn(1, 48 + (b / 50) % 24, (juce::uint8)90), 3);
                if (b % 50 == 30)
                    midi.addEvent(juce::MidiMessage::allNotesOff(1), 0);
                p.processBlock(buffer, midi);
            }
            done = true;
        });
    std::vector<SignalProbe::Frame> frames(4096);
    long long read = 0;
    for (int round = 0; !done; ++round)
    {
        door.setProbe(round % 7 == 6 ? ProbePoint{} : ProbePoint::fromCode(16 + round % 5 * 16 + 1));
        for (int k = 0; k < 20; ++k)
        {
            read += door.readProbe(frames.data(), (int)frames.size());
            (void)door.probedVoice();
            (void)door.blockLoad();
            std::this_thread::yield();
        }
        if (round % 3 == 0)
            door.discardProbe();
    }
    audio.join();
    EXPECT_GT(read, 0);
    // Seconds of probed blocks measure their load. How many blocks the race above probed
    // depends on the machine, so the load is checked after blocks that are all probed.
    door.setProbe(ProbePoint::fromCode(17));
    {
        juce::AudioBuffer<float> buffer(2, 128);
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)90), 0);
        for (int b = 0; b < 500; ++b) // 1.45 s
        {
            p.processBlock(buffer, midi);
            midi.clear();
        }
    }
    const BlockLoad load = door.blockLoad();
    EXPECT_GT(load.average, 0.0);
    EXPECT_GE(load.peak, load.average);
}

TEST(HealthGuard, AVoiceThatProducesANonNumberIsSilencedAndNamed)
{
    // Y1 turns into the logarithm of a negative number at t0 = 400 / f: mid-note for the high
    // note, long after the render for the others.
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded);
        ZimlaEngine p;
        p.prepareToPlay(44100, 256);
        setSound(p, "sin(VCO1) * 0.2 * (1 + 0.01 * Y1)");
        ASSERT_TRUE(p.setFormula(p.sound().y(0), ySlotNumber(0), "log(2 - t0 * f / 200)"))
            << p.document().pendingMessage;
        p.settings().multiThread = threaded;
        SoundController door(p);

        const auto out = renderNotes(p, {{48, 0.0, 9.0}, {55, 0.0, 9.0}, {84, 0.0, 9.0}}, 0.8);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_TRUE(std::isfinite(out[i]) && std::abs(out[i]) < 0.9f) << "sample " << i;
        EXPECT_EQ(p.counters().nonFiniteSamples.load(), 0u);
        EXPECT_EQ(p.counters().saturatedSamples.load(), 0u);

        GuardTrip trip;
        ASSERT_TRUE(door.takeGuardTrip(trip));
        ASSERT_TRUE(trip.slot.has_value());
        EXPECT_EQ(slotName(*trip.slot), "Y1");
        EXPECT_EQ(trip.note, 84);
        EXPECT_EQ(trip.message(),
                  "Y1 produced a non-number (voice " + juce::String(trip.voice + 1) + ", MIDI 84)");
        EXPECT_FALSE(door.takeGuardTrip(trip)); // one report for the one fault

        // The faulty voice faded out and was let go; the others play on.
        EXPECT_EQ(p.voicePool().voiceStates[trip.voice].state, voiceIdle);
        int sounding = 0;
        for (int v = 0; v < voiceCount; ++v)
            if (p.voicePool().voiceStates[v].state == voiceHeld)
            {
                ++sounding;
                double energy = 0.0;
                for (int i = 0; i < p.timing().sampleCount; ++i)
                    energy += p.buffers().voiceOutput[v][(size_t)i] * p.buffers().voiceOutput[v][(size_t)i];
                EXPECT_GT(energy, 0.0) << "voice " << v;
            }
        EXPECT_EQ(sounding, 2);

        // The fade: no step larger than the tone itself makes, around the fault either.
        const int faultAt = (int)(400.0 / 1046.5 * 44100.0);
        for (int i = faultAt - 2000; i < faultAt + 2000; ++i)
            ASSERT_LT(std::abs(out[(size_t)i + 1] - out[(size_t)i]), 0.08f) << "sample " << i;
    }
}

TEST(HealthGuard, NamesTheFirstSlotInComputingOrder)
{
    // A non-number flows from the slot that made it into every slot that reads it: the report
    // names where it began.
    const struct
    {
        const char* wave;
        const char* y2;
        const char* y1;
        const char* expected;
    } cases[] = {
        {"sin(VCO1) * Y1", "0.5", "log(Y2 - 1)", "Y1"},     // Y1 alone
        {"sin(VCO1) * Y1", "log(0 - 1)", "Y2 + 1", "Y2"},   // Y2, computed before Y1
        {"sin(VCO1) * log(0 - 1) + Y1", "1", "Y2", "WVFM"}, // the waveform itself
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expected);
        ZimlaEngine p;
        p.prepareToPlay(44100, 256);
        setSound(p, "Y1 + Y2");
        ASSERT_TRUE(p.setFormula(p.sound().y(1), ySlotNumber(1), c.y2)) << p.document().pendingMessage;
        ASSERT_TRUE(p.setFormula(p.sound().y(0), ySlotNumber(0), c.y1)) << p.document().pendingMessage;
        ASSERT_TRUE(p.setFormula(p.sound().waveform(), mainSlotNumber, c.wave))
            << p.document().pendingMessage;
        SoundController door(p);
        renderNotes(p, {{60, 0.0, 1.0}}, 0.05);
        GuardTrip trip;
        ASSERT_TRUE(door.takeGuardTrip(trip));
        ASSERT_TRUE(trip.slot.has_value());
        EXPECT_EQ(slotName(*trip.slot), c.expected);
    }
}
