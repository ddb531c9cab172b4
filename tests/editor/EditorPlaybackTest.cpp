// Hosts open and close the editor while the sound plays. An audio thread renders blocks with
// notes while the editor is opened, worked (curve gestures, formula edits, its timer) and
// closed, several times: nothing may crash, and ThreadSanitizer must find no race.
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace editor_test;

TEST(EditorDuringPlayback, OpensEditsAndClosesWhileBlocksRender)
{
    auto engine = createZimlaProcessor();
    SoundController sound(engineOf(*engine));
    engine->prepareToPlay(44100.0, 256);
    sound.loadPreset({true, factoryIndex("Space Invaders Lead")});

    // Relaxed on both sides: the test's own pacing must not order the two threads' accesses,
    // or it would hide the races it looks for.
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    constexpr auto relaxed = std::memory_order_relaxed;
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 256);
            juce::MidiBuffer midi;
            for (int n = 0; !stop.load(relaxed); ++n)
            {
                midi.clear();
                if (n % 8 == 0)
                    midi.addEvent(juce::MidiMessage::noteOn(1, 48 + n % 24, (juce::uint8)100), 10);
                if (n % 8 == 5)
                    midi.addEvent(juce::MidiMessage::noteOff(1, 48 + (n - 5) % 24), 20);
                engine->processBlock(buffer, midi);
                blocks.fetch_add(1, relaxed);
            }
        });

    auto waitForBlocks = [&](int count)
    {
        const int until = blocks.load(relaxed) + count;
        while (blocks.load(relaxed) < until)
            std::this_thread::yield();
    };

    for (int round = 0; round < 3; ++round)
    {
        waitForBlocks(4);
        ZimlaAudioProcessorEditor editor(*engine);

        // A wave and an envelope redrawn while they play.
        for (auto* f : {editor.largeWaves[0], editor.largeEnvelopes[0]})
        {
            ASSERT_TRUE(f->showsCurve());
            press(*f, {60 + 10 * round, 30});
            for (int step = 0; step < 5; ++step)
            {
                drag(*f, {70 + 10 * step, 20 + 8 * step});
                waitForBlocks(1);
            }
            release(*f, {110, 60});
        }
        EXPECT_TRUE(editor.canUndo());

        // A formula edit that adds curves, and the refresh that shows them.
        ASSERT_TRUE(sound.setFormula({FormulaSlot::waveform},
                                     round % 2 == 0 ? "(WAVE1(VCO1) + WAVE3(VCO2) * G2(X3)) * ENV2"
                                                    : "(WAVE1(VCO3) + WAVE1(VCO2) + WAVE1(VCO1)) * ENV2"));
        editor.sendProcessorParamsToEditor();
        for (int tick = 0; tick < 5; ++tick)
        {
            editor.timerCallback();
            waitForBlocks(1);
        }
        // Undo puts the whole sound back under the engine lock while blocks render.
        editor.undo();
        editor.sendProcessorParamsToEditor();
        (void)editor.createComponentSnapshot(editor.getLocalBounds(), true, 1.0f);
    }

    waitForBlocks(4);
    stop.store(true, relaxed);
    audio.join();
    engine->releaseResources();
}

TEST(EditorDuringPlayback, SaturationRaisedWhileBlocksRenderFlashesTheWaveform)
{
    auto engine = createZimlaProcessor();
    SoundController sound(engineOf(*engine));
    engine->prepareToPlay(44100.0, 256);
    sound.loadPreset({true, factoryIndex("Empty")});
    ASSERT_TRUE(sound.setFormula({FormulaSlot::waveform}, "100")); // far beyond full scale
    ZimlaAudioProcessorEditor editor(*engine);

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    constexpr auto relaxed = std::memory_order_relaxed;
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 256);
            juce::MidiBuffer midi;
            midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), 0);
            while (!stop.load(relaxed))
            {
                engine->processBlock(buffer, midi);
                midi.clear();
                blocks.fetch_add(1, relaxed);
            }
        });

    // The editor's 50 ms ticks, paced by rendered blocks, and the flash's end in between.
    const auto red = juce::Colour(ZimlaAudioProcessorEditor::StopSaturationThread::flashColour);
    int flashes = 0;
    for (int tick = 0; tick < 40 && flashes < 3; ++tick)
    {
        const int until = blocks.load(relaxed) + 2;
        while (blocks.load(relaxed) < until)
            std::this_thread::yield();
        editor.timerCallback();
        if (editor.waveFormLabel.findColour(juce::Label::backgroundColourId) == red)
        {
            ++flashes;
            editor.stopSaturationThread.timerCallback();
        }
    }
    EXPECT_EQ(flashes, 3);

    stop.store(true, relaxed);
    audio.join();
    engine->releaseResources();
}
