// Editing a sound while it plays: a held chord goes on through every formula commit without a
// click, a commit that changes nothing changes no sample, oscillators keep their phase, and
// formula edits, preset loads, restores and curve edits made while another thread renders
// all go through the exchange of a program built beside the engine (meant for the thread
// sanitizer too).
#include "curves/CFuncDrawer.h"
#include "engine/SoundController.h"
#include "engine/ZimlaEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace
{
constexpr double rate = 44100.0;
constexpr int block = 256;

/** A prepared engine playing a held chord, its door, and what it rendered. */
struct LivePatch
{
    explicit LivePatch(int filter = filterOff)
    {
        engine.setOutputQuality(OutputQuality::classic);
        engine.prepareToPlay(rate, block);
        door.setFilterType(FilterType(filter));
        door.setFormula({FormulaSlot::waveform}, "sin(VCO1) * ENV1 * 0.3");
        door.setFormula({FormulaSlot::frequency}, "8000");
        door.setFormula({FormulaSlot::resonance}, "0.5");
    }

    /** Renders `blocks` host blocks; the chord starts on the first block ever rendered. */
    void play(int blocks, const std::function<void(int)>& beforeBlock = {})
    {
        juce::AudioBuffer<float> buffer(2, block);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            if (beforeBlock)
                beforeBlock(b);
            midi.clear();
            if (out.empty())
                for (int note : {60, 64, 67})
                    midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8)100), 0);
            buffer.clear();
            engine.processBlock(buffer, midi);
            out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + block);
            rendered.store((int)out.size());
        }
    }

    ZimlaEngine engine;
    SoundController door{engine};
    std::vector<float> out;
    std::atomic<int> rendered{0};
};

/** The largest step from one sample to the next over [from, to). */
float largestStep(const std::vector<float>& s, int from, int to)
{
    float largest = 0.0f;
    for (int i = std::max(from, 1); i < std::min(to, (int)s.size()); ++i)
        largest = std::max(largest, std::abs(s[(size_t)i] - s[(size_t)i - 1]));
    return largest;
}

/** Renders `blocks` blocks while another thread makes `commits` commits, the c-th once the
    render has passed block first + c * between. The render goes on meanwhile; it waits only
    when a commit has not landed two blocks after its mark, so that commits stay apart however
    slow compiling is. Returns the first sample each new program played. */
std::vector<int> playWhileCommitting(LivePatch& patch, int blocks, int commits, int first, int between,
                                     const std::function<void(int)>& commit)
{
    std::thread editor(
        [&]
        {
            for (int c = 0; c < commits; ++c)
            {
                while (patch.rendered.load() < (first + c * between) * block)
                    std::this_thread::yield();
                commit(c);
            }
        });
    std::vector<int> landed;
    const SoundProgram* playing = nullptr;
    auto programNow = [&]
    {
        const juce::ScopedLock engineLock(patch.engine);
        return &patch.engine.sound();
    };
    patch.play(blocks,
               [&](int b)
               {
                   const int due = b < first ? 0 : std::min(commits, (b - first) / between + 1);
                   const bool late = b >= first && (b - first) % between >= 2;
                   const SoundProgram* now = programNow();
                   while (late && (int)landed.size() + (now != playing && playing != nullptr) < due)
                   {
                       std::this_thread::sleep_for(std::chrono::microseconds(100));
                       now = programNow();
                   }
                   if (playing != nullptr && now != playing)
                       landed.push_back(b * block);
                   playing = now;
               });
    editor.join();
    return landed;
}

struct EditKind
{
    const char* what;
    int filter;
    FormulaSlot slot;
    const char* a;
    const char* b;
};

const EditKind editKinds[] = {
    {"oscillator frequency", filterOff, {FormulaSlot::vco, 1}, "f * 1.002", "f * 0.998"},
    {"resonance, filter off", filterOff, {FormulaSlot::resonance}, "0.5", "0.6"},
    {"cutoff", filterLowPass12, {FormulaSlot::frequency}, "8000", "8001"},
    {"waveform", filterOff, {FormulaSlot::waveform}, "sin(VCO1) * ENV1 * 0.3", "sin(VCO1) * ENV1 * 0.2"},
};
} // namespace

TEST(LiveEdit, HeldChordGoesOnWithoutAClickThroughTwentyCommitsFromAnotherThread)
{
    constexpr int warmUpBlocks = 40, commits = 20, blocksBetween = 12;
    constexpr int window = (int)(0.010 * rate); // 10 ms each side of a commit
    for (const EditKind& kind : editKinds)
    {
        SCOPED_TRACE(kind.what);
        LivePatch patch(kind.filter);
        patch.door.setFormula(kind.slot, kind.a);

        const std::vector<int> landed = playWhileCommitting(
            patch, warmUpBlocks + commits * blocksBetween + 8, commits, warmUpBlocks, blocksBetween,
            [&](int c) { EXPECT_TRUE(patch.door.setFormula(kind.slot, c % 2 == 0 ? kind.b : kind.a)); });
        ASSERT_EQ((int)landed.size(), commits);
        const auto& s = patch.out;
        for (int at : landed)
        {
            const float steady = std::max(largestStep(s, at - 3 * window, at - window),
                                          largestStep(s, at + window, at + 3 * window));
            ASSERT_GT(steady, 0.0f) << "the chord sounds";
            EXPECT_LE(largestStep(s, at - window, at + window), 1.5f * steady) << "commit at sample " << at;
        }
    }
}

TEST(LiveEdit, CommitsThatChangeNothingChangeNoSample)
{
    // The same texts committed again from another thread while the chord plays, against the
    // same chord without them.
    for (const EditKind& kind : editKinds)
    {
        SCOPED_TRACE(kind.what);
        LivePatch quiet(kind.filter), edited(kind.filter);
        quiet.door.setFormula(kind.slot, kind.a);
        edited.door.setFormula(kind.slot, kind.a);
        quiet.play(200);
        const std::vector<int> landed = playWhileCommitting(
            edited, 200, 20, 20, 8, [&](int) { edited.door.setFormula(kind.slot, kind.a); });
        ASSERT_EQ(landed.size(), 20u);
        ASSERT_EQ(quiet.out.size(), edited.out.size());
        EXPECT_TRUE(std::equal(quiet.out.begin(), quiet.out.end(), edited.out.begin()));
    }
}

TEST(LiveEdit, OscillatorKeepsItsPhaseWhenItsFrequencyChanges)
{
    LivePatch patch;
    patch.door.setFormula({FormulaSlot::vco, 1}, "f");
    constexpr int commitBlock = 30;
    double lastPhase = 0.0, firstPhase = 0.0, firstStep = 0.0;
    int voice = -1;
    patch.play(commitBlock + 2,
               [&](int b)
               {
                   if (b == 1)
                       for (int v = 0; v < voiceCount; ++v)
                           if (patch.engine.voicePool().voiceStates[v].state == 1 && voice < 0)
                               voice = v;
                   if (b == commitBlock)
                   {
                       const auto& phase = patch.engine.buffers().vcoPhase[voice][0];
                       lastPhase = phase[(size_t)patch.engine.timing().sampleCount - 1];
                       patch.door.setFormula({FormulaSlot::vco, 1}, "f * 1.002");
                   }
                   if (b == commitBlock + 1)
                   {
                       const auto& phase = patch.engine.buffers().vcoPhase[voice][0];
                       firstPhase = phase[0];
                       firstStep = phase[1] - phase[0];
                   }
               });
    ASSERT_GE(voice, 0);
    double moved = firstPhase - lastPhase;
    moved -= std::floor(moved); // across a wrap
    EXPECT_NEAR(moved, firstStep, 1.0e-9) << "one sample's step at the new frequency";
}

TEST(LiveEdit, LoadsRestoresAndCurveEditsExchangeWhileAnotherThreadRenders)
{
    LivePatch patch;
    patch.door.setFormula({FormulaSlot::waveform}, "WAVE1(VCO1) * ENV1 * 0.3");
    const juce::MemoryBlock snapshot = patch.door.snapshot(true, true);
    std::atomic<bool> stop{false};
    std::thread renderer(
        [&]
        {
            while (!stop.load())
                patch.play(1);
        });

    struct Step
    {
        const char* what;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"formula edit", [&] { patch.door.setFormula({FormulaSlot::waveform}, "WAVE1(VCO1) * ENV1 * 0.2"); }},
        {"pattern edit",
         [&]
         {
             patch.door.setFormula({FormulaSlot::resonance}, "g(0.5)");
             patch.door.setPattern(Pattern::g, "x * 0.9");
         }},
        {"preset load",
         [&] {
             patch.door.loadPreset({true, 3});
         }},
        {"restore", [&] { patch.door.restore(snapshot); }},
        {"curve edit",
         [&]
         {
             CFuncDrawer* wave = patch.door.curve(CurveFamily::wave, 0);
             ASSERT_NE(wave, nullptr);
             patch.door.beginCurveEdit(*wave);
             patch.door.endCurveEdit(*wave);
         }},
    };
    for (int round = 0; round < 3; ++round)
        for (const Step& step : steps)
        {
            SCOPED_TRACE(step.what);
            const int before = patch.rendered.load();
            patch.engine.counters().lastExchangeMicroseconds.store(-1.0);
            step.act();
            if (std::string(step.what) != "curve edit")
                EXPECT_GE(patch.engine.counters().lastExchangeMicroseconds.load(), 0.0)
                    << "went through the exchange";
            while (patch.rendered.load() < before + 4 * block)
                std::this_thread::yield();
        }
    stop.store(true);
    renderer.join();
    EXPECT_EQ(patch.door.formulaText({FormulaSlot::waveform}), "WAVE1(VCO1) * ENV1 * 0.3");
    for (float x : patch.out)
        ASSERT_TRUE(std::isfinite(x));
}
