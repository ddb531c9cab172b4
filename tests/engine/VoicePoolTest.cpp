// Note allocation in the three voice modes, driven by scripted note, pedal and block actions.
// The voice renderer is stood in for by TimerRenderer, which applies each voice's events where
// the renderer would and advances only what the allocation reads back: the note, release,
// phrase and key timers and the monophonic glide.
#include "engine/ZimlaAudioProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{
struct Action
{
    enum Kind
    {
        On,
        Off,
        PedalDown,
        PedalUp
    } kind;
    int note = 0;
    int position = 0;
    int velocity = 100;
};

Action on(int note, int position = 0, int velocity = 100)
{
    return {Action::On, note, position, velocity};
}
Action off(int note, int position = 0)
{
    return {Action::Off, note, position};
}
Action pedalDown(int position = 0)
{
    return {Action::PedalDown, 0, position};
}
Action pedalUp(int position = 0)
{
    return {Action::PedalUp, 0, position};
}

/** Advances timers and glides as the voice renderer does, and applies the pending events at
    their positions through the processor's own rules. */
class TimerRenderer
{
public:
    explicit TimerRenderer(ZimlaAudioProcessor& processor) : p(processor) {}

    void renderVoice(int v)
    {
        auto& list = p.pendingEvents[v];
        int from = 0;
        for (size_t i = 0; i <= list.size(); ++i)
        {
            const bool endMark = i == list.size();
            const int to = endMark ? p.sampleCount : list[i].position;
            segment(v, from, std::min(to, p.sampleCount));
            if (endMark)
                break;
            p.applyVoiceEvent(v, (int)i);
            if (to >= p.sampleCount)
                break;
            from = to;
        }
        list.clear();
    }

private:
    void segment(int v, int from, int to)
    {
        if (to <= from)
            return;
        if (p.rendersMonophonically(v))
            mono(from, to);
        else
            poly(v, from, to);
    }

    double previous(const SampleBuffer& b, int i) const
    {
        return i > 0 ? b[(size_t)i - 1] : b[(size_t)p.previousSampleCount - 1];
    }

    void timer(SampleBuffer& b, bool* restart, int from, int to)
    {
        double t = previous(b, from);
        for (int i = from; i < to; ++i)
        {
            t = (i == from && restart != nullptr && *restart) ? 0.0 : t + p.samplePeriod;
            b[(size_t)i] = t;
        }
        if (restart != nullptr)
            *restart = false;
    }

    void fadeToIdle(int v, const SampleBuffer& release, int to)
    {
        if (release[(size_t)to - 1] >= 3.0)
            p.voiceStates[v].state = 0;
    }

    void poly(int v, int from, int to)
    {
        const voiceState& s = p.voiceStates[v];
        if (s.state == 0)
            return;
        std::fill(p.frequencyBuffer[v].begin() + from, p.frequencyBuffer[v].begin() + to, s.frequency);
        p.clearFilterHistory[v] = false;
        if (s.state == 3)
        {
            timer(p.releaseTime[v], &p.restartReleaseTime[v], from, to);
            timer(p.noteTime[v], nullptr, from, to);
            fadeToIdle(v, p.releaseTime[v], to);
        }
        else
            timer(p.noteTime[v], &p.restartNoteTime[v], from, to);
    }

    void mono(int from, int to)
    {
        const int m = p.renderedMonoVoice;
        const voiceState& s = p.voiceStates[m];
        if (s.state == 0)
            return;
        auto& f = p.frequencyBuffer[m];
        double x = previous(f, from);
        for (int i = from; i < to; ++i)
        {
            if (s.glide && p.portamento > 0.0)
            {
                x += s.glideRate;
                if ((s.glideRate >= 0.0 && x > s.frequency) || (s.glideRate < 0.0 && x < s.frequency))
                    x = s.frequency;
            }
            else
                x = s.frequency;
            f[(size_t)i] = x;
        }
        p.clearFilterHistory[m] = false;
        if (s.state == 3)
        {
            timer(p.releaseTime[m], &p.restartMonoReleaseTime, from, to);
            timer(p.phraseTime, nullptr, from, to);
            timer(p.keyTime, nullptr, from, to);
            fadeToIdle(m, p.releaseTime[m], to);
        }
        else
        {
            timer(p.phraseTime, &p.restartPhraseTime, from, to);
            timer(p.keyTime, &p.restartKeyTime, from, to);
        }
    }

    ZimlaAudioProcessor& p;
};

class NoteAllocation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        p.prepareToPlay(44100.0, 512); // internal rate 88 200, blocks of 1024 samples
        p.setRandomSeed(7);
        p.polySens = 0.5;
        p.updateChordSamples(); // 35 ms
    }

    /** Starts a block of n internal samples, as the block processing does before its MIDI. */
    void beginBlock(int n = -1)
    {
        p.previousSampleCount = p.sampleCount;
        p.sampleCount = n < 0 ? p.blockSize : n;
    }

    void send(const Action& a)
    {
        switch (a.kind)
        {
            case Action::On:
                p.insertNote(a.note, a.velocity, a.position);
                break;
            case Action::Off:
                p.removeNote(a.note, a.position);
                break;
            case Action::PedalDown:
                p.sustainPedalDown = true;
                break;
            case Action::PedalUp:
                if (p.sustainPedalDown)
                {
                    p.sustainPedalDown = false;
                    p.releaseSustainedNotes(a.position);
                }
                break;
        }
    }

    /** Renders the voices the block processing would render, then moves the chord window. */
    void endBlock()
    {
        TimerRenderer renderer(p);
        if (p.polyMode == 0)
            renderer.renderVoice(p.renderedMonoVoice);
        else
            for (int v = 0; v < voiceCount; ++v)
                renderer.renderVoice(v);
        if (p.polyMode == 2)
            p.shiftChordWindow(p.sampleCount);
    }

    void playBlock(const std::vector<Action>& actions)
    {
        beginBlock();
        for (const auto& a : actions)
            send(a);
        endBlock();
    }

    /** Applied state of every voice: "60h" held, "60s" sustained, "60r" released, "." idle. */
    std::string voices()
    {
        std::string text;
        for (int v = 0; v < voiceCount; ++v)
        {
            const voiceState& s = p.voiceStates[v];
            if (v > 0)
                text += ' ';
            text += s.state == 0 ? std::string(".") : std::to_string(s.note) + " hsr"[s.state];
        }
        return text;
    }

    struct Step
    {
        std::vector<Action> actions; // one block
        const char* expected;        // voices() after the block
    };

    void runScript(const std::vector<Step>& steps)
    {
        for (size_t i = 0; i < steps.size(); ++i)
        {
            playBlock(steps[i].actions);
            EXPECT_EQ(voices(), steps[i].expected) << "after block " << i;
        }
    }

    double ms(double milliseconds) const { return milliseconds * 0.001 * p.internalRate; }

    ZimlaAudioProcessor p;
};

//==============================================================================
// Polyphonic mode

TEST_F(NoteAllocation, PolyStealsTheOldestNoteThenTheLongestRelease)
{
    p.SetGobhonic(1);
    runScript({
        {{on(60)}, "60h . . . . . . ."},
        {{on(61)}, "60h 61h . . . . . ."},
        {{on(62)}, "60h 61h 62h . . . . ."},
        {{on(63)}, "60h 61h 62h 63h . . . ."},
        {{on(64)}, "60h 61h 62h 63h 64h . . ."},
        {{on(65)}, "60h 61h 62h 63h 64h 65h . ."},
        {{on(66)}, "60h 61h 62h 63h 64h 65h 66h ."},
        {{on(67)}, "60h 61h 62h 63h 64h 65h 66h 67h"},
        {{on(68)}, "68h 61h 62h 63h 64h 65h 66h 67h"},  // ninth note: oldest note, voice 0
        {{on(69)}, "68h 69h 62h 63h 64h 65h 66h 67h"},  // voice 0 restarted: voice 1 is oldest now
        {{off(99)}, "68h 69h 62h 63h 64h 65h 66h 67h"}, // a note no voice holds changes nothing
        {{off(62), off(65)}, "68h 69h 62r 63h 64h 65r 66h 67h"},
    });

    // A voice releasing for 1.2 s beats one releasing for 0.4 s, whatever the voice order.
    beginBlock();
    p.releaseTime[2][(size_t)p.previousSampleCount - 1] = 0.4;
    p.releaseTime[5][(size_t)p.previousSampleCount - 1] = 1.2;
    send(on(70));
    endBlock();
    EXPECT_EQ(voices(), "68h 69h 62r 63h 64h 70h 66h 67h");
    runScript({{{on(71)}, "68h 69h 71h 63h 64h 70h 66h 67h"}}); // then the other releasing voice
}

TEST_F(NoteAllocation, PolyRestrikesAndStealsWithinOneBlock)
{
    p.SetGobhonic(1);
    runScript({
        {{on(60), on(62)}, "60h 62h . . . . . ."},
        {{off(60)}, "60r 62h . . . . . ."},
        {{on(60)}, "60h 62h . . . . . ."}, // a releasing note stays on its voice, idle voices or not
        // All in one block, so no record is applied yet: 68 and 69 take the releases queued
        // earliest (voice 1 before voice 0), then 70 the voice whose record comes first.
        {{off(60, 5), off(62, 0), on(61, 10), on(63, 20), on(64, 30), on(65, 40), on(66, 50), on(67, 60),
          on(68, 80), on(69, 90), on(70, 100)},
         "69h 68h 70h 63h 64h 65h 66h 67h"},
        // Applied releases that started together: the lower voice.
        {{off(69), off(68)}, "69r 68r 70h 63h 64h 65h 66h 67h"},
        {{on(71)}, "71h 68r 70h 63h 64h 65h 66h 67h"},
        // A release applied before beats releases queued in this block ...
        {{off(63, 50), off(64, 20), on(72, 300)}, "71h 72h 70h 63r 64r 65h 66h 67h"},
        // ... and among applied releases the one releasing longest wins.
        {{on(73)}, "71h 72h 70h 63r 73h 65h 66h 67h"},
    });
}

TEST_F(NoteAllocation, PolyPedalSustainsUntilReleasedAtItsPosition)
{
    p.SetGobhonic(1);
    runScript({
        {{pedalDown(), on(60), on(64)}, "60h 64h . . . . . ."},
        {{off(60), off(64, 10)}, "60s 64s . . . . . ."},
        {{on(64)}, "60s 64h . . . . . ."}, // re-struck while sustained
    });

    beginBlock();
    send(pedalUp(500));
    ASSERT_EQ(p.pendingEvents[0].size(), 1u);
    EXPECT_EQ(p.pendingEvents[0][0].position, 500);
    EXPECT_EQ(p.pendingEvents[0][0].state, 3);
    EXPECT_TRUE(p.pendingEvents[1].empty()); // the held note is not the pedal's
    endBlock();
    EXPECT_EQ(voices(), "60r 64h . . . . . .");
    EXPECT_NEAR(p.releaseTime[0][(size_t)p.sampleCount - 1], (p.sampleCount - 1 - 500) * p.samplePeriod,
                1e-9);

    runScript({{{off(64)}, "60r 64r . . . . . ."}});
}

//==============================================================================
// Monophonic mode

TEST_F(NoteAllocation, MonoLegatoFallsBackToTheHeldKeyOnlyWithRetrigger)
{
    p.SetGobhonic(0);
    p.portamento = 0.5;
    for (int retrigger : {1, 0})
    {
        SCOPED_TRACE(retrigger);
        p.retrigger = retrigger;
        runScript({
            {{on(60, 0, 80)}, "60h . . . . . . ."},
            {{on(64, 0, 100)}, "64h . . . . . . ."},
        });
        const voiceState legato = p.voiceStates[0];
        EXPECT_TRUE(legato.glide);
        const double f60 = p.noteFrequency[60], f64 = p.noteFrequency[64];
        EXPECT_NEAR(legato.glideRate, (f64 - f60) * 100.0 * std::pow(10.0, -1.5) / p.internalRate, 1e-12);

        playBlock({off(64)});
        const voiceState& after = p.voiceStates[0];
        if (retrigger)
        {
            EXPECT_EQ(voices(), "60h . . . . . . .");
            EXPECT_DOUBLE_EQ(after.velocity, 100 / 127.0); // the velocity of the released key
            EXPECT_TRUE(after.glide);
            EXPECT_LT(after.glideRate, 0.0); // gliding back down to 60
            EXPECT_EQ(after.frequency, (double)p.noteFrequency[60]);
            playBlock({off(60)});
        }
        else
            EXPECT_EQ(voices(), "64r . . . . . . .");
        // Let the line fall silent before the next round.
        for (int i = 0; i < 300 && p.voiceStates[0].state != 0; ++i)
            playBlock({});
        ASSERT_EQ(voices(), ". . . . . . . .");
    }
}

TEST_F(NoteAllocation, MonoRandomValuesFollowPhraseAndKey)
{
    p.SetGobhonic(0);
    playBlock({on(60)});
    const voiceState first = p.voiceStates[0];
    EXPECT_FALSE(first.glide); // a phrase starts without glide
    playBlock({on(64)});
    const voiceState legato = p.voiceStates[0];
    bool oddChanged = false;
    for (int j = 0; j < 9; ++j)
    {
        const double r = legato.random[j];
        EXPECT_EQ(r, std::round(r * 100.0) * 0.01) << j; // 0, 0.01, ..., 1
        EXPECT_TRUE(r >= 0.0 && r <= 1.0);
        if (j % 2 == 0)
            EXPECT_EQ(r, first.random[j]) << j; // the phrase's values carry over a legato key
        else
            oddChanged = oddChanged || r != first.random[j];
    }
    EXPECT_TRUE(oddChanged);
}

TEST_F(NoteAllocation, MonoPedalSustainsOnlyWithItsSwitch)
{
    p.SetGobhonic(0);
    p.portamento = 0.5;
    p.sustainPedalMono = 1;
    runScript({
        {{pedalDown(), on(60)}, "60h . . . . . . ."},
        {{off(60)}, "60s . . . . . . ."},
        {{on(62)}, "62h . . . . . . ."},
    });
    EXPECT_FALSE(p.voiceStates[0].glide); // after a sustained note a new phrase starts
    runScript({
        {{off(62)}, "62s . . . . . . ."},
        {{pedalUp(100)}, "62r . . . . . . ."},
    });

    p.sustainPedalMono = 0;
    runScript({
        {{pedalDown(), on(60)}, "60h . . . . . . ."},
        {{off(60)}, "60r . . . . . . ."},
    });
}

TEST_F(NoteAllocation, MonoReleasePortamentoEndsTheGlideWithinTheOverlap)
{
    p.SetGobhonic(0);
    p.portamento = 0.5;
    const double f60 = p.noteFrequency[60], f64 = p.noteFrequency[64];
    const int release = (int)std::lround(ms(10)) + 1; // keyTime reads 10 ms at the sample before
    for (int releasePortamento : {1, 0})
    {
        SCOPED_TRACE(releasePortamento);
        p.releasePortamento = releasePortamento;
        playBlock({on(60)});
        playBlock({on(64, 0), off(60, release)});
        const voiceState s = p.voiceStates[0];
        EXPECT_EQ(voices(), "64h . . . . . . .");
        EXPECT_TRUE(s.legatoUpdate);
        EXPECT_NEAR(s.overlapTime, 0.01, 1e-6);
        EXPECT_NEAR(s.overlapBlend, 0.75, 1e-6);

        const double slowRate = (f64 - f60) * 100.0 * std::pow(10.0, -1.5) / p.internalRate;
        const auto& f = p.frequencyBuffer[0];
        if (releasePortamento)
            EXPECT_GT(s.glideRate, 10.0 * slowRate);
        else
            EXPECT_NEAR(s.glideRate, slowRate, 1e-12);
        // With release portamento the glide reaches 64 no later than 10 ms after the release,
        // which falls in the next block.
        playBlock({});
        const int n = p.blockSize;
        EXPECT_LT(f[(size_t)(release + (int)ms(9) - n)], f64);
        if (releasePortamento)
            EXPECT_EQ(f[(size_t)(release + (int)ms(10) - n)], f64);
        else
            EXPECT_LT(f[(size_t)n - 1], f64);
        playBlock({off(64)});
        for (int i = 0; i < 300 && p.voiceStates[0].state != 0; ++i)
            playBlock({});
    }
}

TEST_F(NoteAllocation, PortamentoSetsTheGlideTime)
{
    p.SetGobhonic(0);
    const double f64 = p.noteFrequency[64];
    // Samples of the second key's block until the frequency reaches 64.
    auto glideSamples = [&](double portamento)
    {
        p.portamento = portamento;
        playBlock({on(60)});
        playBlock({on(64)});
        const auto& f = p.frequencyBuffer[0];
        int i = 0;
        while (i < p.sampleCount && f[(size_t)i] != f64)
            ++i;
        playBlock({off(60), off(64)});
        for (int k = 0; k < 300 && p.voiceStates[0].state != 0; ++k)
            playBlock({});
        return i;
    };
    EXPECT_EQ(glideSamples(0.0), 0);                                // jumps
    EXPECT_NEAR(glideSamples(0.01) * p.samplePeriod, 0.0107, 1e-4); // 0.01 * 10^0.03 s
}

//==============================================================================
// Doradirar mode

TEST_F(NoteAllocation, DoradirarChordHandOverAndNextLineNote)
{
    p.SetGobhonic(2);
    ASSERT_EQ(p.chordSamples, 3087); // 35 ms
    const int n = p.blockSize;       // notes at 0, 10 and 30 ms, then 200 ms later
    const int at10 = (int)ms(10), at30 = (int)ms(30), at230 = (int)ms(230);

    beginBlock();
    send(on(60, 0));
    send(on(64, at10));
    ASSERT_EQ(p.pendingEvents[0].size(), 2u);
    EXPECT_FALSE(p.pendingEvents[0][0].handOver);
    EXPECT_TRUE(p.pendingEvents[0][1].handOver);
    EXPECT_EQ(p.pendingEvents[0][1].position, at10);
    EXPECT_EQ(p.pendingEvents[0][1].note, 60);
    ASSERT_EQ(p.pendingEvents[2].size(), 1u);
    EXPECT_EQ(p.pendingEvents[2][0].position, at10);
    endBlock();
    EXPECT_EQ(voices(), "60h . 64h . . . . .");
    EXPECT_EQ(p.renderedMonoVoice, 1); // voice 0 goes on as a chord voice
    EXPECT_TRUE(p.monoHandedOver);
    EXPECT_FALSE(p.rendersMonophonically(0));

    playBlock({});
    playBlock({on(67, at30 - 2 * n)}); // across two block boundaries, still within 35 ms
    EXPECT_EQ(voices(), "60h . 64h 67h . . . .");
    ASSERT_EQ(p.chordList.size(), 1u);
    EXPECT_EQ(p.chordList[0], (std::vector<int>{60, 64, 67}));

    const int block = at230 / n;
    for (int b = 3; b < block; ++b)
        playBlock({});
    playBlock({on(72, at230 - block * n)});
    EXPECT_EQ(voices(), "60r 72h 64r 67r . . . .");
    EXPECT_EQ(p.monoLineVoice, 1);
    EXPECT_EQ(p.renderedMonoVoice, 1);
    EXPECT_FALSE(p.monoHandedOver);
    EXPECT_TRUE(p.rendersMonophonically(1));
    EXPECT_FALSE(p.chordInProgress);
}

TEST_F(NoteAllocation, DoradirarEighthChordNoteStartsANewLine)
{
    p.SetGobhonic(2);
    playBlock({on(60, 0), on(61, 10), on(62, 20), on(63, 30), on(64, 40), on(65, 50), on(66, 60)});
    EXPECT_EQ(voices(), "60h . 61h 62h 63h 64h 65h 66h");
    playBlock({on(67, 70)});
    EXPECT_EQ(voices(), "60r 67h 61r 62r 63r 64r 65r 66r");
    EXPECT_EQ(p.chordList.size(), 2u);
}

TEST_F(NoteAllocation, DoradirarSingleNotesPlayLegatoOnTheLine)
{
    p.SetGobhonic(2);
    runScript({
        {{on(60)}, "60h . . . . . . ."},
        {{}, "60h . . . . . . ."},
        {{}, "60h . . . . . . ."},
        {{}, "60h . . . . . . ."},
        {{on(64)}, "64h . . . . . . ."}, // outside the chord time: the line moves on, legato
    });
    EXPECT_TRUE(p.voiceStates[0].glide);
    EXPECT_FALSE(p.voiceStates[0].legatoUpdate);
    playBlock({off(60)}); // the older key of the overlap
    EXPECT_EQ(voices(), "64h . . . . . . .");
    EXPECT_TRUE(p.voiceStates[0].legatoUpdate);
    EXPECT_GT(p.voiceStates[0].overlapBlend, 0.0f);
    playBlock({off(64)});
    EXPECT_EQ(voices(), "64r . . . . . . .");
}

TEST_F(NoteAllocation, DoradirarRetriggerBringsBackTheHeldChord)
{
    p.SetGobhonic(2);
    for (int retrigger : {1, 0})
    {
        SCOPED_TRACE(retrigger);
        p.retrigger = retrigger;
        runScript({
            {{on(60, 0), on(64, 10), on(67, 20)}, "60h . 64h 67h . . . ."},
            {{}, "60h . 64h 67h . . . ."},
            {{}, "60h . 64h 67h . . . ."},
            {{}, "60h . 64h 67h . . . ."},
            {{on(72, 0, 90)}, "60r 72h 64r 67r . . . ."}, // a line note over the held chord
        });
        playBlock({off(72)});
        if (retrigger)
        {
            // The chord's keys are still down: 60 returns as the line note, with the
            // velocity of 72, and 64 and 67 join it.
            EXPECT_EQ(voices(), "60r 60h 64h 67h . . . .");
            EXPECT_DOUBLE_EQ(p.voiceStates[1].velocity, 90 / 127.0);
            EXPECT_TRUE(p.voiceStates[1].retriggered);
            playBlock({off(60), off(64), off(67)});
            EXPECT_EQ(voices(), "60r 60r 64r 67r . . . .");
        }
        else
        {
            EXPECT_EQ(voices(), "60r 72r 64r 67r . . . .");
            playBlock({off(60), off(64), off(67)});
        }
        EXPECT_TRUE(p.chordList.empty());
        for (int i = 0; i < 300 && voices() != ". . . . . . . ."; ++i)
            playBlock({});
    }
}

TEST_F(NoteAllocation, DoradirarRetriggeredNoteIsAlwaysTheNewLineNote)
{
    // Three line notes released newest first within the chord time: each release brings the
    // previous key back as the line note. None of them may join a chord, which would hand the
    // line voice over with its key already up and leave it sounding for good.
    p.SetGobhonic(2);
    p.retrigger = 1;
    const int n = p.blockSize;
    runScript({
        {{on(74, 0)}, "74h . . . . . . ."},
        {{}, "74h . . . . . . ."},
        {{}, "74h . . . . . . ."},
        {{}, "74h . . . . . . ."},
        {{on(43, 0)}, "43h . . . . . . ."},
        {{}, "43h . . . . . . ."},
        {{}, "43h . . . . . . ."},
        {{}, "43h . . . . . . ."},
        {{on(41, 0)}, "41h . . . . . . ."},
        {{off(41, 0)}, "43h . . . . . . ."},           // retriggered: 43 is the line note again
        {{off(43, (int)ms(10))}, "74h . . . . . . ."}, // within the chord time: still the line
        {{off(74, (int)ms(20) - n)}, "74r . . . . . . ."},
    });
    EXPECT_TRUE(p.rendersMonophonically(0));
    EXPECT_TRUE(p.chordList.empty());
    for (int i = 0; i < 300 && voices() != ". . . . . . . ."; ++i)
        playBlock({});
    EXPECT_EQ(voices(), ". . . . . . . .");
}

TEST_F(NoteAllocation, RandomPlayingNeverLeavesAVoiceHeldWhoseKeyIsUp)
{
    // Random keys and pedal in all three modes and every combination of the switches. After
    // each block no voice may hold a note whose key is up; once every key and the pedal are
    // up, every voice falls idle within the release time.
    const int keys[] = {36, 41, 43, 48, 55, 60, 64, 67, 72, 74};
    for (int mode : {0, 1, 2})
        for (int seed = 1; seed <= 60; ++seed)
        {
            SCOPED_TRACE("mode " + std::to_string(mode) + " seed " + std::to_string(seed));
            std::mt19937 random((unsigned)(seed * 3 + mode));
            p.SetGobhonic(mode);
            p.retrigger = (int)(random() % 4 != 0); // mostly on, as in the start sound
            p.sustainPedalMono = (int)(random() % 2);
            p.releasePortamento = (int)(random() % 2);
            p.portamento = random() % 2 == 0 ? 0.0 : 0.3;

            struct Timed
            {
                long long time;
                Action action;
            };
            std::vector<Timed> stream;
            std::set<int> down;
            bool pedal = false;
            long long t = 0;
            auto toggle = [&](int key)
            {
                if (down.erase(key) != 0)
                    stream.push_back({t, off(key)});
                else
                {
                    down.insert(key);
                    stream.push_back({t, on(key, 0, 1 + (int)(random() % 127))});
                }
            };
            for (int step = 0; step < 60; ++step)
            {
                // Same instant, inside the chord time, or well after it.
                const int gap = (int)(random() % 3);
                t += gap == 0   ? 0
                     : gap == 1 ? (long long)(random() % (unsigned)ms(40))
                                : (long long)ms(60 + random() % 300);
                if (random() % 8 == 0)
                {
                    pedal = !pedal;
                    stream.push_back({t, pedal ? pedalDown() : pedalUp()});
                }
                else
                    toggle(keys[random() % std::size(keys)]);
            }
            // Let go of everything, newest keys first now and then, as the fault needed.
            std::vector<int> rest(down.begin(), down.end());
            std::shuffle(rest.begin(), rest.end(), random);
            for (int key : rest)
            {
                t += (long long)(random() % (unsigned)ms(30));
                toggle(key);
            }
            t += 1;
            stream.push_back({t, pedalUp()});

            const int n = p.blockSize;
            size_t next = 0;
            std::set<int> keysDown;
            const long long end = t + (long long)ms(3200);
            for (long long start = 0; start < end; start += n)
            {
                beginBlock();
                for (; next < stream.size() && stream[next].time < start + n; ++next)
                {
                    Action a = stream[next].action;
                    a.position = (int)(stream[next].time - start);
                    if (a.kind == Action::On)
                        keysDown.insert(a.note);
                    else if (a.kind == Action::Off)
                        keysDown.erase(a.note);
                    send(a);
                }
                endBlock();
                for (int v = 0; v < voiceCount; ++v)
                    if (p.voiceStates[v].state == voiceHeld)
                        ASSERT_TRUE(keysDown.count(p.voiceStates[v].note) != 0)
                            << "voice " << v << " holds " << p.voiceStates[v].note
                            << " with its key up, block " << start / n << ": " << voices();
            }
            ASSERT_EQ(voices(), ". . . . . . . .");
        }
}

//==============================================================================
// Mode changes, note records, capacity

TEST_F(NoteAllocation, SetGobhonicReleasesEverySoundingVoiceAtOnce)
{
    p.SetGobhonic(1);
    p.restartMonoReleaseTime = false;
    runScript({
        {{on(60), on(62), on(64), on(65)}, "60h 62h 64h 65h . . . ."},
        {{off(64), pedalDown(), off(62)}, "60h 62s 64r 65h . . . ."},
    });
    p.SetGobhonic(0);
    EXPECT_EQ(voices(), "60r 62r 64r 65r . . . .");
    for (int v = 0; v < voiceCount; ++v)
    {
        EXPECT_TRUE(p.pendingEvents[v].empty());
        EXPECT_EQ(p.restartReleaseTime[v], v != 2 && v < 4) << v; // voice 2 was already releasing
    }
    EXPECT_TRUE(p.restartMonoReleaseTime); // voice 0 carries the monophonic line
    EXPECT_TRUE(p.pressedNotes.empty());
}

TEST_F(NoteAllocation, SetGobhonicEndsAChordInProgress)
{
    p.SetGobhonic(2);
    playBlock({on(60, 0), on(64, 10)});
    ASSERT_EQ(p.renderedMonoVoice, 1);
    p.SetGobhonic(2); // e.g. loading another sound while the chord is held
    EXPECT_TRUE(p.chordList.empty());
    EXPECT_FALSE(p.chordInProgress);
    for (int i = 0; i < 4; ++i)
        playBlock({});
    // The next line note goes to the voice that renders the line.
    playBlock({on(67)});
    EXPECT_EQ(voices(), "60r 67h 64r . . . . .");
    EXPECT_TRUE(p.rendersMonophonically(1));
}

TEST_F(NoteAllocation, SetVoiceStateShiftsOctaves)
{
    struct Row
    {
        int note, octaveShift, keyTrackNote;
        double frequencyFactor;
    };
    for (const Row& row :
         {Row{69, 0, 69, 1.0}, Row{69, -1, 81, 2.0}, Row{69, 1, 57, 0.5}, Row{21, 0, 21, 1.0},
          Row{108, 0, 108, 1.0}, Row{15, 1, 3, 0.5}, Row{120, -1, 132, 2.0}})
    {
        SCOPED_TRACE(row.note * 10 + row.octaveShift);
        voiceState r;
        p.setVoiceState(r, row.note, 127, 42, row.octaveShift);
        EXPECT_DOUBLE_EQ(r.frequency, row.frequencyFactor * p.noteFrequency[row.note]);
        EXPECT_DOUBLE_EQ(r.keyTrack, std::clamp(row.keyTrackNote - 21, 0, 87) / 88.0);
        EXPECT_EQ(r.note, row.note);
        EXPECT_EQ(r.position, 42);
        EXPECT_DOUBLE_EQ(r.velocity, 1.0);
        EXPECT_EQ(r.state, 1);
        EXPECT_TRUE(r.pending);
    }
    EXPECT_FLOAT_EQ(p.noteFrequency[69], 440.0f);
}

TEST_F(NoteAllocation, FloodsOfNotesStayWithinTheReservedRoom)
{
    struct Room
    {
        const void* data;
        size_t capacity;
    };
    auto roomOf = [](const auto& v) { return Room{v.data(), v.capacity()}; };
    std::vector<Room> before;
    auto snapshot = [&]
    {
        std::vector<Room> rooms;
        for (const auto& list : p.pendingEvents)
            rooms.push_back(roomOf(list));
        rooms.push_back(roomOf(p.pressedNotes));
        rooms.push_back(roomOf(p.chordList));
        rooms.push_back(roomOf(p.currentChordNotes));
        rooms.push_back(roomOf(p.spareChords));
        return rooms;
    };
    before = snapshot();
    ASSERT_GE(p.pendingCapacity, p.blockSize);

    for (int mode : {1, 0, 2})
    {
        SCOPED_TRACE(mode);
        p.SetGobhonic(mode);
        for (int round = 0; round < 3; ++round)
        {
            beginBlock();
            for (int i = 0; i < 12000; ++i)
            {
                send(on((i * 7) % 128, i % p.sampleCount));
                if (i % 3 != 0)
                    send(off((i * 5) % 128, i % p.sampleCount));
            }
            int fullest = 0;
            for (const auto& list : p.pendingEvents)
                fullest = std::max(fullest, (int)list.size());
            EXPECT_EQ(fullest, p.pendingCapacity); // the excess was dropped
            EXPECT_LE((int)p.pressedNotes.size(), ZimlaAudioProcessor::maxPressedNotes);
            endBlock();
        }
        beginBlock();
        for (int note = 0; note < 128; ++note)
            send(off(note));
        endBlock();
    }
    const auto after = snapshot();
    for (size_t i = 0; i < before.size(); ++i)
    {
        EXPECT_EQ(after[i].data, before[i].data) << i;
        EXPECT_EQ(after[i].capacity, before[i].capacity) << i;
    }
    EXPECT_EQ(p.chordList.size() + p.spareChords.size(), (size_t)ZimlaAudioProcessor::maxChordNotes);
    for (const auto& chord : p.spareChords)
        EXPECT_EQ(chord.capacity(), (size_t)ZimlaAudioProcessor::maxChordNotes);

    // The newest press stays last when repeated presses fill the list.
    p.SetGobhonic(0);
    beginBlock();
    for (int i = 0; i < 300; ++i)
        send(on(50 + i % 3, 0));
    send(on(90, 1));
    EXPECT_EQ(p.pressedNotes.back(), 90);
    endBlock();
    playBlock({off(90)});
    EXPECT_EQ(p.voiceStates[p.monoLineVoice].note, 90);
    EXPECT_EQ(p.voiceStates[p.monoLineVoice].state, 3);
}
} // namespace
