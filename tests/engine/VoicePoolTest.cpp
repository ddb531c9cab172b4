// Note allocation in the three voice modes, driven by scripted note, pedal and block actions
// on a VoicePool of its own. The engine's side is what the pool reads: note frequencies, and
// the timers, which count from where applying the events asked them to restart.
#include "engine/voices/VoicePool.h"
#include "engine/AllocationCounting.h"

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

class VoicePoolTest : public ::testing::Test
{
protected:
    static constexpr int n = 1024; // internal samples of a block: 44.1 kHz, host blocks of 512
    static constexpr double rate = 88200.0, period = 1.0 / rate;

    VoicePoolTest()
    {
        for (int k = 0; k < 128; ++k)
            noteFrequency[k] = (float)(440.0 * std::pow(2.0, (k - 69) / 12.0));
        for (int v = 0; v < voiceCount; ++v)
        {
            for (auto* b : {&noteTime[v], &releaseTime[v], &frequency[v]})
                b->assign(n, 0.0);
            voiceRandom[v].setSeed(1000 + (uint64_t)v);
        }
        keyTime.assign(n, 0.0);
        engineRandom.setSeed(7);
        in.prepared = true;
        in.blockSize = n;
        in.previousSampleCount = n;
        in.internalRate = rate;
        in.chordSamples = 3087; // 35 ms: a chord sensitivity of 0.5
        in.noteFrequency = noteFrequency;
        in.noteTime = noteTime;
        in.releaseTime = releaseTime;
        in.frequency = frequency;
        in.keyTime = &keyTime;
        in.engineRandom = &engineRandom;
        in.voiceRandom = &voiceRandom;
        pool.reserveRoom();
    }

    void send(const Action& a)
    {
        switch (a.kind)
        {
            case Action::On:
                pool.insertNote(a.note, a.velocity, a.position);
                break;
            case Action::Off:
                pool.removeNote(a.note, a.position);
                break;
            case Action::PedalDown:
            case Action::PedalUp:
                pool.setSustainPedal(a.kind == Action::PedalDown, a.position);
                break;
        }
    }

    /** The renderer's side of the block: each voice's events applied in order where they fall
        (voice 0's before voice 1's), with the samples before them written. */
    void endBlock()
    {
        for (int v = 0; v < voiceCount; ++v)
        {
            auto& list = pool.pendingEvents[v];
            for (size_t i = 0; i < list.size(); ++i)
            {
                const int position = std::clamp(list[i].position, 0, n - 1);
                writeSampleBefore(position);
                pool.applyVoiceEvent(v, (int)i);
                takeRequests(v, position);
            }
            list.clear();
        }
        writeSampleBefore(n);
        if (pool.mode() == monopolyMode)
            pool.shiftChordWindow(n);
        blockStart += n;
    }

    void playBlock(const std::vector<Action>& actions)
    {
        for (const auto& a : actions)
            send(a);
        endBlock();
    }

    /** Every released voice comes to its end, as its release fades out. */
    void fallSilent()
    {
        for (auto& state : pool.voiceStates)
            if (state.state == voiceReleased)
                state.state = voiceIdle;
    }

    /** Applied state of every voice: "60h" held, "60s" sustained, "60r" released, "." idle. */
    std::string voices()
    {
        std::string text;
        for (int v = 0; v < voiceCount; ++v)
        {
            const voiceState& s = pool.voiceStates[v];
            if (v > 0)
                text += ' ';
            text += s.state == voiceIdle ? std::string(".") : std::to_string(s.note) + " hsr"[s.state];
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

    static double ms(double milliseconds) { return milliseconds * 0.001 * rate; }

    VoicePool::Inputs in;
    VoicePool pool{in};
    float noteFrequency[128] = {};
    SampleBuffer noteTime[voiceCount], releaseTime[voiceCount], frequency[voiceCount], keyTime;
    RandomGenerator engineRandom;
    PerVoice<RandomGenerator> voiceRandom;

private:
    /** The timers at sample `position` - 1 of this block (none before 0: the previous block's
        last sample stands), and at the block's end the frequencies of the applied notes. */
    void writeSampleBefore(int position)
    {
        if (position <= 0)
            return;
        const auto i = (size_t)position - 1;
        const long long now = blockStart + position - 1;
        for (int v = 0; v < voiceCount; ++v)
        {
            noteTime[v][i] = (double)(now - noteStart[v]) * period;
            releaseTime[v][i] = (double)(now - releaseStart[v]) * period;
            if (position == n) // within a block the frequency is the test's to give
                frequency[v][i] = pool.voiceStates[v].frequency;
        }
        keyTime[i] = (double)(now - keyStart) * period;
    }

    void takeRequests(int v, int position)
    {
        auto& r = pool.requests;
        const long long at = blockStart + position;
        if (r.restartNoteTime[v])
            noteStart[v] = at;
        if (r.restartReleaseTime[v])
            releaseStart[v] = at;
        if (r.restartKeyTime)
            keyStart = at;
        if (r.restartMonoReleaseTime)
            releaseStart[pool.renderedMonoVoice()] = at;
        r = {};
    }

    long long blockStart = 0, keyStart = 0;
    long long noteStart[voiceCount] = {}, releaseStart[voiceCount] = {};
};

//==============================================================================
// Polyphonic mode

TEST_F(VoicePoolTest, PolyStealsTheOldestNoteThenTheLongestRelease)
{
    pool.setMode(polyphonicMode);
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
    releaseTime[2][(size_t)n - 1] = 0.4;
    releaseTime[5][(size_t)n - 1] = 1.2;
    send(on(70));
    endBlock();
    EXPECT_EQ(voices(), "68h 69h 62r 63h 64h 70h 66h 67h");
    runScript({{{on(71)}, "68h 69h 71h 63h 64h 70h 66h 67h"}}); // then the other releasing voice
}

TEST_F(VoicePoolTest, PolyRestrikesAndStealsWithinOneBlock)
{
    pool.setMode(polyphonicMode);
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

TEST_F(VoicePoolTest, PolyPedalSustainsUntilReleasedAtItsPosition)
{
    pool.setMode(polyphonicMode);
    runScript({
        {{pedalDown(), on(60), on(64)}, "60h 64h . . . . . ."},
        {{off(60), off(64, 10)}, "60s 64s . . . . . ."},
        {{on(64)}, "60s 64h . . . . . ."}, // re-struck while sustained
    });

    send(pedalUp(500));
    ASSERT_EQ(pool.pendingEvents[0].size(), 1u);
    EXPECT_EQ(pool.pendingEvents[0][0].position, 500);
    EXPECT_EQ(pool.pendingEvents[0][0].state, 3);
    EXPECT_TRUE(pool.pendingEvents[1].empty()); // the held note is not the pedal's
    endBlock();
    EXPECT_EQ(voices(), "60r 64h . . . . . .");
    EXPECT_NEAR(releaseTime[0][(size_t)n - 1], (n - 1 - 500) * period, 1e-9);

    runScript({{{off(64)}, "60r 64r . . . . . ."}});
}

//==============================================================================
// Monophonic mode

TEST_F(VoicePoolTest, MonoLegatoFallsBackToTheHeldKeyOnlyWithRetrigger)
{
    pool.setMode(monophonicMode);
    in.portamento = 0.5;
    for (int retrigger : {1, 0})
    {
        SCOPED_TRACE(retrigger);
        in.retrigger = retrigger;
        runScript({
            {{on(60, 0, 80)}, "60h . . . . . . ."},
            {{on(64, 0, 100)}, "64h . . . . . . ."},
        });
        const voiceState legato = pool.voiceStates[0];
        EXPECT_TRUE(legato.glide);
        const double f60 = noteFrequency[60], f64 = noteFrequency[64];
        EXPECT_NEAR(legato.glideRate, (f64 - f60) * 100.0 * std::pow(10.0, -1.5) / in.internalRate, 1e-12);

        playBlock({off(64)});
        const voiceState& after = pool.voiceStates[0];
        if (retrigger)
        {
            EXPECT_EQ(voices(), "60h . . . . . . .");
            EXPECT_DOUBLE_EQ(after.velocity, 100 / 127.0); // the velocity of the released key
            EXPECT_TRUE(after.glide);
            EXPECT_LT(after.glideRate, 0.0); // gliding back down to 60
            EXPECT_EQ(after.frequency, (double)noteFrequency[60]);
            playBlock({off(60)});
        }
        else
            EXPECT_EQ(voices(), "64r . . . . . . .");
        // Let the line fall silent before the next round.
        fallSilent();
        ASSERT_EQ(voices(), ". . . . . . . .");
    }
}

TEST_F(VoicePoolTest, MonoRandomValuesFollowPhraseAndKey)
{
    pool.setMode(monophonicMode);
    playBlock({on(60)});
    const voiceState first = pool.voiceStates[0];
    EXPECT_FALSE(first.glide); // a phrase starts without glide
    playBlock({on(64)});
    const voiceState legato = pool.voiceStates[0];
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

TEST_F(VoicePoolTest, MonoPedalSustainsOnlyWithItsSwitch)
{
    pool.setMode(monophonicMode);
    in.portamento = 0.5;
    in.sustainPedalMono = 1;
    runScript({
        {{pedalDown(), on(60)}, "60h . . . . . . ."},
        {{off(60)}, "60s . . . . . . ."},
        {{on(62)}, "62h . . . . . . ."},
    });
    EXPECT_FALSE(pool.voiceStates[0].glide); // after a sustained note a new phrase starts
    runScript({
        {{off(62)}, "62s . . . . . . ."},
        {{pedalUp(100)}, "62r . . . . . . ."},
    });

    in.sustainPedalMono = 0;
    runScript({
        {{pedalDown(), on(60)}, "60h . . . . . . ."},
        {{off(60)}, "60r . . . . . . ."},
    });
}

TEST_F(VoicePoolTest, MonoReleasePortamentoEndsTheGlideWithinTheOverlap)
{
    pool.setMode(monophonicMode);
    in.portamento = 0.5;
    const double f60 = noteFrequency[60], f64 = noteFrequency[64];
    const int release = (int)std::lround(ms(10)) + 1; // keyTime reads 10 ms at the sample before
    for (int releasePortamento : {1, 0})
    {
        SCOPED_TRACE(releasePortamento);
        in.releasePortamento = releasePortamento;
        playBlock({on(60)});
        send(on(64, 0));
        send(off(60, release));
        frequency[0][(size_t)release - 1] = f60 + 100.0 * (f64 - f60) / rate; // barely left 60
        endBlock();
        const voiceState s = pool.voiceStates[0];
        EXPECT_EQ(voices(), "64h . . . . . . .");
        EXPECT_TRUE(s.legatoUpdate);
        EXPECT_NEAR(s.overlapTime, 0.01, 1e-6);
        EXPECT_NEAR(s.overlapBlend, 0.75, 1e-6);

        const double slowRate = (f64 - f60) * 100.0 * std::pow(10.0, -1.5) / in.internalRate;
        if (releasePortamento)
            EXPECT_GT(s.glideRate, 10.0 * slowRate);
        else
            EXPECT_NEAR(s.glideRate, slowRate, 1e-12);
        playBlock({off(64)});
        fallSilent();
    }
}

//==============================================================================
// Doradirar mode

TEST_F(VoicePoolTest, DoradirarChordHandOverAndNextLineNote)
{
    pool.setMode(monopolyMode);
    ASSERT_EQ(in.chordSamples, 3087); // 35 ms
    // Notes at 0, 10 and 30 ms, then 200 ms later.
    const int at10 = (int)ms(10), at30 = (int)ms(30), at230 = (int)ms(230);

    send(on(60, 0));
    send(on(64, at10));
    ASSERT_EQ(pool.pendingEvents[0].size(), 2u);
    EXPECT_FALSE(pool.pendingEvents[0][0].handOver);
    EXPECT_TRUE(pool.pendingEvents[0][1].handOver);
    EXPECT_EQ(pool.pendingEvents[0][1].position, at10);
    EXPECT_EQ(pool.pendingEvents[0][1].note, 60);
    ASSERT_EQ(pool.pendingEvents[2].size(), 1u);
    EXPECT_EQ(pool.pendingEvents[2][0].position, at10);
    endBlock();
    EXPECT_EQ(voices(), "60h . 64h . . . . .");
    EXPECT_EQ(pool.renderedMonoVoice(), 1); // voice 0 goes on as a chord voice
    EXPECT_FALSE(pool.rendersMonophonically(0));
    EXPECT_FALSE(pool.rendersMonophonically(1)); // handed over until the next line note

    playBlock({});
    playBlock({on(67, at30 - 2 * n)}); // across two block boundaries, still within 35 ms
    EXPECT_EQ(voices(), "60h . 64h 67h . . . .");

    const int block = at230 / n;
    for (int b = 3; b < block; ++b)
        playBlock({});
    playBlock({on(72, at230 - block * n)});
    EXPECT_EQ(voices(), "60r 72h 64r 67r . . . .");
    EXPECT_EQ(pool.renderedMonoVoice(), 1);
    EXPECT_TRUE(pool.rendersMonophonically(1));
}

TEST_F(VoicePoolTest, DoradirarEighthChordNoteStartsANewLine)
{
    pool.setMode(monopolyMode);
    playBlock({on(60, 0), on(61, 10), on(62, 20), on(63, 30), on(64, 40), on(65, 50), on(66, 60)});
    EXPECT_EQ(voices(), "60h . 61h 62h 63h 64h 65h 66h");
    playBlock({on(67, 70)});
    EXPECT_EQ(voices(), "60r 67h 61r 62r 63r 64r 65r 66r");
}

TEST_F(VoicePoolTest, DoradirarSingleNotesPlayLegatoOnTheLine)
{
    pool.setMode(monopolyMode);
    runScript({
        {{on(60)}, "60h . . . . . . ."},
        {{}, "60h . . . . . . ."},
        {{}, "60h . . . . . . ."},
        {{}, "60h . . . . . . ."},
        {{on(64)}, "64h . . . . . . ."}, // outside the chord time: the line moves on, legato
    });
    EXPECT_TRUE(pool.voiceStates[0].glide);
    EXPECT_FALSE(pool.voiceStates[0].legatoUpdate);
    playBlock({off(60)}); // the older key of the overlap
    EXPECT_EQ(voices(), "64h . . . . . . .");
    EXPECT_TRUE(pool.voiceStates[0].legatoUpdate);
    EXPECT_GT(pool.voiceStates[0].overlapBlend, 0.0f);
    playBlock({off(64)});
    EXPECT_EQ(voices(), "64r . . . . . . .");
}

TEST_F(VoicePoolTest, DoradirarRetriggerBringsBackTheHeldChord)
{
    pool.setMode(monopolyMode);
    for (int retrigger : {1, 0})
    {
        SCOPED_TRACE(retrigger);
        in.retrigger = retrigger;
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
            EXPECT_DOUBLE_EQ(pool.voiceStates[1].velocity, 90 / 127.0);
            EXPECT_TRUE(pool.voiceStates[1].retriggered);
            playBlock({off(60), off(64), off(67)});
            EXPECT_EQ(voices(), "60r 60r 64r 67r . . . .");
        }
        else
        {
            EXPECT_EQ(voices(), "60r 72r 64r 67r . . . .");
            playBlock({off(60), off(64), off(67)});
        }
        fallSilent();
    }
}

TEST_F(VoicePoolTest, DoradirarRetriggeredNoteIsAlwaysTheNewLineNote)
{
    // Three line notes released newest first within the chord time: each release brings the
    // previous key back as the line note. None of them may join a chord, which would hand the
    // line voice over with its key already up and leave it sounding for good.
    pool.setMode(monopolyMode);
    in.retrigger = 1;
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
    EXPECT_TRUE(pool.rendersMonophonically(0));
    fallSilent();
    EXPECT_EQ(voices(), ". . . . . . . .");
}

TEST_F(VoicePoolTest, RandomPlayingNeverLeavesAVoiceHeldWhoseKeyIsUp)
{
    // Random keys and pedal in all three modes and every combination of the switches. After
    // each block no voice may hold a note whose key is up; once every key and the pedal are
    // up, every voice is released.
    const int keys[] = {36, 41, 43, 48, 55, 60, 64, 67, 72, 74};
    for (int mode : {0, 1, 2})
        for (int seed = 1; seed <= 60; ++seed)
        {
            SCOPED_TRACE("mode " + std::to_string(mode) + " seed " + std::to_string(seed));
            std::mt19937 random((unsigned)(seed * 3 + mode));
            pool.setMode(VoiceMode(mode));
            in.retrigger = (int)(random() % 4 != 0); // mostly on, as in the start sound
            in.sustainPedalMono = (int)(random() % 2);
            in.releasePortamento = (int)(random() % 2);
            in.portamento = random() % 2 == 0 ? 0.0 : 0.3;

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

            size_t next = 0;
            std::set<int> keysDown;
            const long long end = t + n;
            for (long long start = 0; start < end; start += n)
            {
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
                    if (pool.voiceStates[v].state == voiceHeld)
                        ASSERT_TRUE(keysDown.count(pool.voiceStates[v].note) != 0)
                            << "voice " << v << " holds " << pool.voiceStates[v].note
                            << " with its key up, block " << start / n << ": " << voices();
            }
            for (int v = 0; v < voiceCount; ++v)
                ASSERT_TRUE(pool.voiceStates[v].state == voiceIdle ||
                            pool.voiceStates[v].state == voiceReleased)
                    << voices();
            fallSilent();
        }
}

//==============================================================================
// Mode changes, note records, capacity

TEST_F(VoicePoolTest, ModeChangeReleasesEverySoundingVoiceAtOnce)
{
    pool.setMode(polyphonicMode);
    pool.requests.restartMonoReleaseTime = false;
    runScript({
        {{on(60), on(62), on(64), on(65)}, "60h 62h 64h 65h . . . ."},
        {{off(64), pedalDown(), off(62)}, "60h 62s 64r 65h . . . ."},
    });
    pool.setMode(monophonicMode);
    EXPECT_EQ(voices(), "60r 62r 64r 65r . . . .");
    for (int v = 0; v < voiceCount; ++v)
    {
        EXPECT_TRUE(pool.pendingEvents[v].empty());
        EXPECT_EQ(pool.requests.restartReleaseTime[v], v != 2 && v < 4) << v; // voice 2 was already releasing
    }
    EXPECT_TRUE(pool.requests.restartMonoReleaseTime); // voice 0 carries the monophonic line
}

TEST_F(VoicePoolTest, ModeChangeEndsAChordInProgress)
{
    pool.setMode(monopolyMode);
    playBlock({on(60, 0), on(64, 10)});
    ASSERT_EQ(pool.renderedMonoVoice(), 1);
    pool.setMode(monopolyMode); // e.g. loading another sound while the chord is held
    for (int i = 0; i < 4; ++i)
        playBlock({});
    // The next line note goes to the voice that renders the line.
    playBlock({on(67)});
    EXPECT_EQ(voices(), "60r 67h 64r . . . . .");
    EXPECT_TRUE(pool.rendersMonophonically(1));
}

TEST_F(VoicePoolTest, SetVoiceStateShiftsOctaves)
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
        pool.setVoiceState(r, row.note, 127, 42, row.octaveShift);
        EXPECT_DOUBLE_EQ(r.frequency, row.frequencyFactor * noteFrequency[row.note]);
        EXPECT_DOUBLE_EQ(r.keyTrack, std::clamp(row.keyTrackNote - 21, 0, 87) / 88.0);
        EXPECT_EQ(r.note, row.note);
        EXPECT_EQ(r.position, 42);
        EXPECT_DOUBLE_EQ(r.velocity, 1.0);
        EXPECT_EQ(r.state, 1);
        EXPECT_TRUE(r.pending);
    }
    EXPECT_FLOAT_EQ(noteFrequency[69], 440.0f);
}

TEST_F(VoicePoolTest, FloodsOfNotesAllocateNothing)
{
    ASSERT_GE(pool.pendingCapacity, n);
    for (int mode : {1, 0, 2})
    {
        SCOPED_TRACE(mode);
        pool.setMode(VoiceMode(mode));
        allocation_counting::Scope allocations;
        for (int round = 0; round < 3; ++round)
        {
            for (int i = 0; i < 12000; ++i)
            {
                send(on((i * 7) % 128, i % n));
                if (i % 3 != 0)
                    send(off((i * 5) % 128, i % n));
            }
            int fullest = 0;
            for (const auto& list : pool.pendingEvents)
                fullest = std::max(fullest, (int)list.size());
            EXPECT_EQ(fullest, pool.pendingCapacity); // the excess was dropped
            endBlock();
        }
        for (int note = 0; note < 128; ++note)
            send(off(note));
        endBlock();
        const auto count = allocations.count();
        if (allocation_counting::isActive())
            EXPECT_EQ(count, 0u);
    }

    // The newest press stays last when repeated presses fill the list.
    pool.setMode(monophonicMode);
    for (int i = 0; i < 300; ++i)
        send(on(50 + i % 3, 0));
    send(on(90, 1));
    endBlock();
    // With retrigger, letting go of 90 goes back to the newest key still down.
    in.retrigger = true;
    playBlock({off(90)});
    const voiceState& line = pool.voiceStates[pool.renderedMonoVoice()];
    EXPECT_EQ(line.note, 52);
    EXPECT_EQ(line.state, voiceHeld);
}
} // namespace
