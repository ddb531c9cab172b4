// The door to the engine: what it hands over once, what its edits reach, that the host hears of
// a preset's parameters only once the engine lock is free, and that settings changed through it
// while another thread renders are safe (this test is meant for the thread sanitizer).
#include "engine/SoundController.h"
#include "curves/CFuncDrawer.h"
#include "engine/ZimlaEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace
{
/** An engine prepared at 44 100 Hz with 256-sample host blocks, and its door. */
struct Engine
{
    // The formula is replaced and the filter switched off so that a test starts from a bare sine,
    // with no filter shaping its level.
    Engine()
    {
        sound.prepareToPlay(44100.0, 256);
        sound.setFormula({FormulaSlot::waveform}, "sin(VCO1)");
        sound.setFilterType(filterOff);
    }

    /** Plays `blocks` host blocks, a note held from the first sample. */
    void play(int blocks, int note = 60)
    {
        // No note-off is ever sent, so the note is still held when play() returns. A second call
        // would send another note-on in its own first block.
        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            midi.clear();
            if (b == 0)
                midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8)100), 0);
            buffer.clear();
            sound.processBlock(buffer, midi);
        }
    }

    // Declared before `sound`, which keeps a reference to it: members are built in this order and
    // destroyed in the reverse, so the door never outlives its engine.
    EnginePtr engine = SoundController::createEngine();
    SoundController sound{*engine};
};

// Shared by two cases below, a refused formula and a refused pattern: both end in the same refusal
// of the wave form.
const char* const s1Message = "syntax error : Wave Form can not be a S1 valued number.";
} // namespace

TEST(SoundController, ARefusedEditNamesItsFieldAndWhereTheTypedTextFails)
{
    // `position` counts from 0 while the message counts characters from 1. In "sin(VCO1) * 2,5"
    // the comma is at index 13, which the message calls character 14. A refusal that points at no
    // place in the text has position -1.
    const struct
    {
        FormulaSlot slot;
        const char* typed;
        const char* message;
        int position;
    } cases[] = {
        {{FormulaSlot::waveform},
         "sin(VCO1) * 2,5",
         "wave form: \",5\" is not understood: decimals take a point at character 14",
         13},
        {{FormulaSlot::frequency}, "f **2", "frequency: \"*\" has nothing on its left at character 4", 3},
        {{FormulaSlot::vco, 1},
         "max(f)",
         "VCO1 freq: \"max\" needs two arguments, separated by a comma at character 1",
         0},
        {{FormulaSlot::y, 2},
         "Y1 * 2",
         "Y2: Please, no \"Yj\" or \"VCOj\" in \"Yi\" or \"VCOi freq\" if j <= i",
         -1},
        {{FormulaSlot::resonance},
         "VCO1",
         "resonance: syntax error : Resonance can not be a S1 valued number.",
         -1},
        // Through the expansion of g (its body is "x * 2"), the argument as typed.
        {{FormulaSlot::waveform},
         "sin(VCO1) * g(foo)",
         "wave form: syntax error : \"foo\" not recognized at character 15",
         14},
    };
    Engine e;
    // The wave form names VCO1, Y2 and g because the cases below edit the first two and call the
    // third.
    ASSERT_TRUE(e.sound.setFormula({FormulaSlot::waveform}, "sin(VCO1) * g(Y2)"));
    ASSERT_TRUE(e.sound.setPattern(Pattern::g, "x * 2"));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        // Read again for each case. A refused edit must leave the slot alone, so one engine can
        // serve all the cases in turn.
        const auto before = e.sound.formulaText(c.slot);
        // A new object for each case, so a message left from the case before cannot satisfy the
        // checks.
        FormulaRefusal why;
        EXPECT_FALSE(e.sound.setFormula(c.slot, c.typed, &why));
        EXPECT_EQ(why.message, c.message);
        EXPECT_EQ(why.position, c.position);
        EXPECT_EQ(e.sound.formulaText(c.slot), before);      // the last good text plays on
        EXPECT_TRUE(e.sound.takeCompileMessage().isEmpty()); // told once, through `why`
    }
}

TEST(SoundController, HandsMessagesAndSaturationOverOnce)
{
    // These edits pass no FormulaRefusal, unlike the test above, so a refusal's message waits in
    // the engine until takeCompileMessage() fetches it.
    const struct
    {
        const char* what;
        std::function<void(Engine&)> act;
        juce::String message;
        bool saturated;
    } cases[] = {
        {"nothing", [](Engine&) {}, "", false},
        {"a refused formula", [](Engine& e) { e.sound.setFormula({FormulaSlot::waveform}, "VCO1"); },
         s1Message, false},
        {"a refused then an accepted formula",
         [](Engine& e)
         {
             e.sound.setFormula({FormulaSlot::waveform}, "VCO1");
             // An accepted edit also clears the message still waiting from the refused one, so the
             // host is not told of an error that no longer stands.
             e.sound.setFormula({FormulaSlot::waveform}, "sin(VCO1) * 0.5");
         },
         "", false},
        {"a refused pattern",
         [](Engine& e)
         {
             // The wave form must call g for the pattern to matter. With the body "VCO1", g(1)
             // would turn the whole wave form into a bare VCO1, so the refusal names the wave form
             // and not the pattern.
             e.sound.setFormula({FormulaSlot::waveform}, "g(1)");
             EXPECT_FALSE(e.sound.setPattern(Pattern::g, "VCO1"));
         },
         s1Message, false},
        {"a quiet note", [](Engine& e) { e.play(4); }, "", false},
        {"a saturating note",
         [](Engine& e)
         {
             // A constant 100 is far beyond full scale, so a single block is enough to raise the
             // saturation mark.
             e.sound.setFormula({FormulaSlot::waveform}, "100");
             e.play(1);
         },
         "", true},
        {"many saturating blocks",
         [](Engine& e)
         {
             // Six saturating blocks still count as one report: the mark is a flag, not a counter,
             // and the first take clears it.
             e.sound.setFormula({FormulaSlot::waveform}, "100");
             e.play(6);
         },
         "", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh engine for each case, so no message or saturation mark carries over from the one
        // before.
        Engine e;
        c.act(e);
        EXPECT_EQ(e.sound.takeCompileMessage(), c.message);
        EXPECT_EQ(e.sound.takeSaturation(), c.saturated);
        // The second take must come back empty, which shows that the first one cleared what it
        // returned.
        EXPECT_EQ(e.sound.takeCompileMessage(), "");
        EXPECT_FALSE(e.sound.takeSaturation());
    }
}

TEST(SoundController, EditsReachTheSoundAndItsSnapshot)
{
    Engine e;
    auto& sound = e.sound;
    sound.setFilterType(filterBandPass);
    sound.setLineSwitch(LineSwitch::retrigger, true);
    sound.setLineSwitch(LineSwitch::sustainPedalMono, false);
    sound.setChordSensitivity(0.25);
    sound.setVoiceMode(monopolyMode);
    // The values 0.5, 0.75 and 0.25 are exact in binary, so the float handed in can be compared
    // with the stored double by plain equality.
    sound.setHostParameter(volumeParameter, 0.5f);
    sound.setSlider(2, 0.75f);
    sound.setIdentity("Door", 3, false);
    sound.setHelpLine("help");
    // Set before the formula of Y2, because it is this text that brings Y2 into use.
    ASSERT_TRUE(sound.setFormula({FormulaSlot::waveform}, "sin(VCO1 + Y2) * ENV1 * X3"));
    ASSERT_TRUE(sound.setFormula({FormulaSlot::y, 2}, "WAVE4(t) * 0.5"));

    const SoundSettings s = sound.settings();
    EXPECT_EQ(s.filterType, filterBandPass);
    EXPECT_EQ(s.voiceMode, monopolyMode);
    EXPECT_TRUE(s.retrigger);
    EXPECT_FALSE(s.sustainPedalMono);
    EXPECT_EQ(s.chordSensitivity, 0.25);
    EXPECT_EQ(s.volume, 0.5);
    EXPECT_EQ(s.sliders[2], 0.75);
    // A slot exists only while the sound uses it: VCO1 is named in the wave form, VCO2 and Y10 are
    // not.
    EXPECT_TRUE(sound.slotExists({FormulaSlot::vco, 1}));
    EXPECT_FALSE(sound.slotExists({FormulaSlot::vco, 2}));
    EXPECT_FALSE(sound.slotExists({FormulaSlot::y, 10}));
    EXPECT_EQ(sound.formulaText({FormulaSlot::y, 2}), "WAVE4(t) * 0.5");
    // Curve and slider indices count from 0 while names in formulas count from 1: WAVE4 is curve
    // 3, and X3 is slider 2 below.
    EXPECT_NE(sound.curve(CurveFamily::wave, 3), nullptr);
    EXPECT_NE(sound.curve(CurveFamily::release, 0), nullptr); // comes with ENV1
    EXPECT_EQ(sound.curve(CurveFamily::transfer, 0), nullptr);
    const SymbolsInUse used = sound.symbolsInUse();
    EXPECT_TRUE(used.sliders[2]);
    EXPECT_FALSE(used.sliders[0]);
    EXPECT_FALSE(used.velocity);

    // A snapshot restored into another engine gives the same sound and identity.
    const juce::MemoryBlock block = sound.snapshot(true, true);
    Engine other;
    other.sound.restore(block);
    // Comparing a snapshot taken again covers everything the block stores, not just the fields
    // checked by name.
    EXPECT_EQ(other.sound.snapshot(true, true), block);
    EXPECT_EQ(other.sound.identity().name, "Door");
    EXPECT_EQ(other.sound.identity().helpLine, "help");
    EXPECT_FALSE(other.sound.identity().factory);

    // Without identity and volume, restoring keeps the other sound's own.
    other.sound.setIdentity("Kept", 1, true);
    // It must differ from the 0.5 held by `sound`, or a volume wrongly carried over would go
    // unseen.
    other.sound.setHostParameter(volumeParameter, 0.25f);
    other.sound.restore(sound.snapshot(false, false));
    EXPECT_EQ(other.sound.identity().name, "Kept");
    EXPECT_EQ(other.sound.settings().volume, 0.25);
}

TEST(SoundController, CurveEditsRebuildTheWaveAndEndUnmarked)
{
    Engine e;
    ASSERT_TRUE(e.sound.setFormula({FormulaSlot::waveform}, "WAVE1(VCO1)"));
    CFuncDrawer* wave = e.sound.curve(CurveFamily::wave, 0);
    ASSERT_NE(wave, nullptr);
    // Each beginCurveEdit() needs its endCurveEdit(). The same pointer is used afterwards, so the
    // curve object has to survive the rebuild.
    e.sound.beginCurveEdit(*wave);
    EXPECT_TRUE(wave->isBeingEdited.load());
    e.sound.endCurveEdit(*wave);
    EXPECT_FALSE(wave->isBeingEdited.load());
}

TEST(SoundController, TheHostHearsOfAPresetOnlyOnceTheEngineLockIsFree)
{
    // A host that answers a notification from another thread, as some do: with the lock still
    // held by the reader, that thread would wait for the reader, which waits for the answer.
    struct Host : EngineHost
    {
        explicit Host(ZimlaEngine& e) : engine(e) {}
        void notifyHostOfParameter(int index, float) override
        {
            bool free = false;
            // The try has to come from another thread: a re-entrant lock, as juce::CriticalSection
            // is, would let its own holder in again and seem free. tryEnter() returns at once, so
            // a held lock fails the test instead of hanging it.
            std::thread answer(
                [&]
                {
                    // The engine is its own lock.
                    free = engine.tryEnter();
                    if (free)
                        engine.exit();
                });
            // Joining first makes `free` safe to read here, since the other thread writes it
            // through a reference.
            answer.join();
            heard.push_back(index);
            // Once false it stays false, so one notification under the lock is enough to fail the
            // test.
            lockWasFree = lockWasFree && free;
        }
        void setParameterNotifyingHost(int index, float value) override { engine.setParameter(index, value); }
        void setLatencySamples(int) override {}
        void currentProgramChanged() override {}
        void captureParameterDefaults() override {}

        ZimlaEngine& engine;
        std::vector<int> heard;
        bool lockWasFree = true;
    };

    Engine e;
    e.sound.setFormula({FormulaSlot::waveform}, "sin(VCO1) * X1 * X9");
    e.sound.setSlider(0, 0.5f);
    const juce::MemoryBlock block = e.sound.snapshot(true, true);

    Engine other;
    Host host(*other.engine);
    // Attached just before restore(), so only the notifications of the restore are recorded.
    other.engine->setHost(&host);
    other.sound.restore(block);
    // `host` is destroyed before `other`, so the engine must let go of the pointer first.
    other.engine->setHost(nullptr);
    EXPECT_TRUE(host.lockWasFree);
    // The order of the notifications is left open. Comparing the sorted list still demands each
    // index from 0 to 10 exactly once, including those of sliders the formula does not use.
    std::sort(host.heard.begin(), host.heard.end());
    EXPECT_EQ(host.heard, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(SoundController, SettingsChangeWhileAnotherThreadRenders)
{
    Engine e;
    auto& sound = e.sound;
    sound.setFormula({FormulaSlot::waveform}, "sin(VCO1) * ENV1 * X1 * 2");
    sound.setFormula({FormulaSlot::frequency}, "1000 + 2000 * X2");
    sound.setFormula({FormulaSlot::resonance}, "0.5");

    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    // Rendering calls the engine directly, as a host's audio thread would, while the main thread
    // makes its changes through the door.
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 256);
            juce::MidiBuffer midi;
            for (int b = 0; !done.load(); ++b)
            {
                midi.clear();
                if (b % 8 == 0)
                    midi.addEvent(juce::MidiMessage::noteOn(1, 48 + b % 24, (juce::uint8)90), 10);
                // Releases the note started five blocks earlier: at b = 13 this is 48 + 8 = 56,
                // the note begun at b = 8.
                if (b % 8 == 5)
                    midi.addEvent(juce::MidiMessage::noteOff(1, 48 + (b - 5) % 24), 3);
                buffer.clear();
                e.engine->processBlock(buffer, midi);
                ++blocks;
            }
        });

    // Settings change at least 300 times and for at least 100 rendered blocks.
    for (int i = 0; i < 300 || blocks.load() < 100; ++i)
    {
        sound.setFilterType(FilterType(i % 5));
        // The periods 3 and 2 share no factor, so each switch is set both ways: switch 0 goes on
        // at i = 0 and off at i = 3.
        sound.setLineSwitch(LineSwitch(i % 3), i % 2 == 0);
        sound.setChordSensitivity((i % 10) * 0.1);
        // The value runs from 0 to 6/7 and so stays within a host parameter's range of 0 to 1.
        sound.setHostParameter(HostParameter(i % hostParameterCount), (float)((i % 7) / 7.0));
        sound.setMidiInFilter({i % 4 == 0, 1, i % 3 == 0, 30, 100});
        if (i % 50 == 0)
            sound.setVoiceMode(VoiceMode(i / 50 % 3));
        // Turns on at i = 0, off at 40, on again at 80, so the change also falls between blocks
        // that are already sounding.
        if (i % 40 == 0)
            sound.setMultithreading(i % 80 == 0);
        sound.takeSaturation();
        if (i % 100 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Must come before the join, as the render loop ends only when it sees this flag.
    done = true;
    audio.join();
    // Every pass sets the same highest note, so the result is known however many passes the loop
    // made.
    EXPECT_EQ(sound.midiInFilter().highestNote, 100);
}
