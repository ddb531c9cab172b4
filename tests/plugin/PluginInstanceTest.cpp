// The processor as plug-in hosts create and drive it: a new instance plays the start sound, its
// eleven host parameters are objects with stable IDs and true defaults, the host state keeps what
// a host set, and the lifecycle calls hosts make in any order, on any threads, stay safe.
#include "engine/RenderTestUtil.h"
#include "plugin/EngineAccess.h"
#include "plugin/PluginTestSupport.h"
#include "plugin/ZimlaAudioProcessorWithEditor.h"
#include "plugin/ZimlaHostParameter.h"
#include "presets/PresetStores.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <thread>

namespace
{
float peakOf(const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (const float s : samples)
        peak = std::max(peak, std::abs(s));
    return peak;
}

bool allFinite(const std::vector<float>& samples)
{
    return std::all_of(samples.begin(), samples.end(), [](float s) { return std::isfinite(s); });
}

// Records what the host hears of parameter changes, and whether the engine lock was free then:
// another thread tries to take it, since the lock is recursive for the notified thread itself.
struct HostListener : juce::AudioProcessorListener
{
    explicit HostListener(ZimlaAudioProcessor& p) : processor(p) { processor.addListener(this); }
    ~HostListener() override { processor.removeListener(this); }

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
    {
        changes.emplace_back(index, value);
        bool free = false;
        std::thread([&] { free = processor.engine().tryEnter() && (processor.engine().exit(), true); })
            .join();
        notifiedWhileLocked = notifiedWhileLocked || !free;
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    ZimlaAudioProcessor& processor;
    std::vector<std::pair<int, float>> changes;
    bool notifiedWhileLocked = false;
};
} // namespace

TEST(PluginInstance, ANewInstancePlaysTheStartSound)
{
    const auto p = newPluginInstance();
    EXPECT_EQ(p->engine().document().presetName, startSoundName);
    EXPECT_EQ(p->getProgramName(p->getCurrentProgram()), startSoundName);
    p->prepareToPlay(44100.0, 512);
    const auto out = renderNotes(p->engine(), {{69, 0.0, 0.4}}, 0.5);
    EXPECT_GT(peakOf(out), 0.05f);

    // The bare processor (what the application starts from) holds the constructed sound.
    ZimlaAudioProcessorWithEditor bare;
    EXPECT_EQ(bare.engine().document().presetName, "");
}

TEST(PluginInstance, AnInstrumentWithAStereoOutputAndNoAudioInput)
{
    const auto p = newPluginInstance();
    EXPECT_EQ(p->getBusCount(true), 0);
    ASSERT_EQ(p->getBusCount(false), 1);
    EXPECT_EQ(p->getBus(false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE(p->acceptsMidi());
    EXPECT_FALSE(p->producesMidi());
    EXPECT_EQ(p->getInputChannelName(0), "1");
    EXPECT_EQ(p->getOutputChannelName(1), "2");
    EXPECT_EQ(p->getName(), "Zimla");
    EXPECT_EQ(p->getTailLengthSeconds(), 0.0);

    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add(juce::AudioChannelSet::stereo());
    EXPECT_TRUE(p->checkBusesLayoutSupported(layout));
    layout.inputBuses.add(juce::AudioChannelSet::stereo());
    EXPECT_FALSE(p->checkBusesLayoutSupported(layout));
}

TEST(PluginInstance, HostParametersHaveStableIdsAndTheNewInstancesValuesAsDefaults)
{
    const auto p = newPluginInstance();
    const auto& parameters = p->getParameters();
    ASSERT_EQ(parameters.size(), 11);
    const char* names[] = {"volume", "portamento", "X1", "X2", "X3", "X4", "X5", "X6", "X7", "X8", "X9"};
    std::set<juce::String> ids;
    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameters[i]);
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter->paramID, names[i]);
        EXPECT_EQ(parameter->getName(100), names[i]);
        EXPECT_TRUE(parameter->isAutomatable());
        // A host's "reset to default" gives back what a new instance plays with.
        EXPECT_EQ(parameter->getDefaultValue(), parameter->getValue()) << names[i];
        ids.insert(parameter->paramID);
    }
    EXPECT_EQ(ids.size(), 11u);
    EXPECT_EQ(parameters[volumeParameter]->getDefaultValue(), 1.0f);
    EXPECT_FLOAT_EQ(parameters[firstSliderParameter]->getDefaultValue(), 0.16f); // the start sound's X1
}

TEST(PluginInstance, HostParameterObjectsBehaveAsTheProcessorsParameters)
{
    const auto p = newPluginInstance();
    p->prepareToPlay(44100.0, 128);
    HostListener host(*p);
    auto& parameters = p->getParameters();

    parameters[firstSliderParameter + 3]->setValueNotifyingHost(0.25f); // X4
    EXPECT_EQ(p->engine().settings().sliderValues[3], 0.25);
    EXPECT_EQ(p->engine().buffers().sliderBuffers[3][0], 0.25);
    EXPECT_EQ(p->engine().buffers().sliderBuffers[3][255], 0.25);
    EXPECT_EQ(parameters[firstSliderParameter + 3]->getCurrentValueAsText(), "0.25");

    parameters[portamentoParameter]->setValueNotifyingHost(1.5f); // not clamped
    EXPECT_EQ(p->engine().settings().portamento, 1.5);
    EXPECT_EQ(parameters[portamentoParameter]->getValue(), 1.5f);
    EXPECT_EQ(parameters[portamentoParameter]->getText(0.5f, 100), "0.50");
    EXPECT_FLOAT_EQ(parameters[volumeParameter]->getValueForText("0.75"), 0.75f);

    // The processor's own calls and the objects are one and the same parameter.
    doorOf(*p).setHostParameter(volumeParameter, 0.4f);
    EXPECT_FLOAT_EQ(parameters[volumeParameter]->getValue(), 0.4f);
    const std::vector<std::pair<int, float>> heard = {
        {firstSliderParameter + 3, 0.25f}, {portamentoParameter, 1.5f}, {volumeParameter, 0.4f}};
    EXPECT_EQ(host.changes, heard);
}

TEST(PluginInstance, TheHostStateKeepsWhatTheHostSetAndTellsItOutsideTheLock)
{
    const auto p = newPluginInstance();
    p->prepareToPlay(44100.0, 512);
    p->getParameters()[volumeParameter]->setValueNotifyingHost(0.5f);
    p->getParameters()[firstSliderParameter]->setValueNotifyingHost(0.7f);
    juce::MemoryBlock state;
    p->getStateInformation(state);

    const auto reopened = newPluginInstance();
    HostListener host(*reopened);
    reopened->setStateInformation(state.getData(), (int)state.getSize());
    EXPECT_FLOAT_EQ(reopened->getParameters()[volumeParameter]->getValue(), 0.5f);
    EXPECT_FLOAT_EQ(reopened->getParameters()[firstSliderParameter]->getValue(), 0.7f);
    EXPECT_FALSE(host.notifiedWhileLocked);
    EXPECT_NE(std::find(host.changes.begin(), host.changes.end(), std::pair{volumeParameter + 0, 0.5f}),
              host.changes.end());

    // The same sound: the same samples from the same seed.
    p->engine().setRandomSeed(7);
    reopened->engine().setRandomSeed(7);
    p->prepareToPlay(44100.0, 512);
    reopened->prepareToPlay(44100.0, 512);
    const auto before = renderNotes(p->engine(), {{60, 0.0, 0.3}}, 0.4);
    EXPECT_EQ(renderNotes(reopened->engine(), {{60, 0.0, 0.3}}, 0.4), before);
    EXPECT_GT(peakOf(before), 0.01f);
}

TEST(PluginInstance, PrepareAndReleaseInAnyOrderWithChangingRatesAndBlocks)
{
    const auto p = newPluginInstance();

    // A block before any prepareToPlay is silence, and the MIDI goes nowhere.
    juce::AudioBuffer<float> buffer(2, 256);
    buffer.setSample(0, 3, 0.5f);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), 0);
    p->processBlock(buffer, midi);
    EXPECT_EQ(buffer.getMagnitude(0, 256), 0.0f);
    EXPECT_TRUE(midi.isEmpty());

    const struct
    {
        double rate;
        int block;
        bool releaseFirst;
    } steps[] = {{44100, 512, false}, {48000, 64, false}, {96000, 1, true},      {192000, 333, false},
                 {22050, 4096, true}, {44100, 7, true},   {176400, 1024, false}, {44100, 512, false}};
    for (const auto& step : steps)
    {
        if (step.releaseFirst)
        {
            p->releaseResources();
            p->releaseResources();         // twice is harmless
            p->processBlock(buffer, midi); // released: silence again
            EXPECT_EQ(buffer.getMagnitude(0, buffer.getNumSamples()), 0.0f);
        }
        p->prepareToPlay(step.rate, step.block);
        // Hosts may send blocks shorter or longer than announced.
        const auto out =
            renderNotes(p->engine(), {{69, 0.0, 0.2}}, 0.25, step.rate, std::max(1, step.block * 3 / 2));
        EXPECT_TRUE(allFinite(out)) << step.rate << " Hz, " << step.block;
        EXPECT_GT(peakOf(out), 0.01f) << step.rate << " Hz, " << step.block;
    }
    p->releaseResources();
}

TEST(PluginInstance, InstancesOnTwoThreadsRenderAsEachAlone)
{
    // What one instance renders alone, from a given seed, with its sound loaded anew.
    auto render = [](uint64_t seed, int note)
    {
        const auto p = newPluginInstance();
        p->engine().setRandomSeed(seed);
        p->prepareToPlay(48000.0, 256);
        p->engine().load(true, 4 + (int)seed % 3); // the preset load under way while the other renders
        (void)userPresetFolder();
        auto out = renderNotes(p->engine(), {{note, 0.0, 0.3}, {note + 7, 0.1, 0.35}}, 0.4, 48000.0, 256);
        p->releaseResources();
        return out;
    };
    const auto aloneA = render(1, 60), aloneB = render(2, 67);

    std::vector<float> a, b;
    for (int round = 0; round < 3; ++round)
    {
        std::thread first([&] { a = render(1, 60); });
        std::thread second([&] { b = render(2, 67); });
        first.join();
        second.join();
        EXPECT_EQ(a, aloneA) << round;
        EXPECT_EQ(b, aloneB) << round;
    }
    EXPECT_GT(peakOf(aloneA), 0.01f);
}

TEST(PluginInstance, AStopAndNewStartLeavesNoVoiceSounding)
{
    // Host calls after a note that ended before playback stopped: a release and a new prepare
    // (a second bounce), a prepare alone (a new buffer size), and each in the three modes.
    const struct
    {
        int mode;
        bool releaseFirst;
        int newBlock;
    } cases[] = {{1, true, 512}, {1, false, 64}, {1, true, 1024}, {0, true, 512}, {2, false, 256}};
    for (const auto& c : cases)
    {
        const auto p = newPluginInstance();
        if (c.mode != 1)
            p->engine().SetGobhonic(c.mode);
        p->prepareToPlay(44100.0, 512);
        // The note's release is still sounding when the host stops.
        const auto first = renderNotes(p->engine(), {{69, 0.0, 0.3}}, 0.4);
        ASSERT_GT(peakOf({first.end() - 512, first.end()}), 0.001f) << c.mode;
        if (c.releaseFirst)
            p->releaseResources();
        p->prepareToPlay(44100.0, c.newBlock);
        EXPECT_EQ(peakOf(renderNotes(p->engine(), {}, 1.0, 44100.0, c.newBlock)), 0.0f)
            << "mode " << c.mode << ", block " << c.newBlock;
    }
}

TEST(PluginInstance, ANoteHeldOverANewStartGoesOnAndEndsAtItsNoteOff)
{
    for (const int mode : {0, 1, 2})
    {
        const auto p = newPluginInstance();
        if (mode != 1)
            p->engine().SetGobhonic(mode);
        p->prepareToPlay(44100.0, 512);
        const auto held = renderNotes(p->engine(), {{69, 0.0, 10.0}}, 0.5);
        p->releaseResources();
        p->prepareToPlay(44100.0, 128);
        // Still held: it sounds, without starting its envelope again from silence.
        const auto after = renderNotes(p->engine(), {}, 0.3, 44100.0, 128);
        EXPECT_GT(peakOf({after.begin(), after.begin() + 256}),
                  0.5f * peakOf({held.end() - 2048, held.end()}))
            << "mode " << mode;
        // Its note-off ends it: the release fades out within three seconds.
        juce::AudioBuffer<float> buffer(2, 128);
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOff(1, 69), 0);
        buffer.clear();
        p->processBlock(buffer, midi);
        renderNotes(p->engine(), {}, 3.2, 44100.0, 128);
        EXPECT_EQ(peakOf(renderNotes(p->engine(), {}, 0.5, 44100.0, 128)), 0.0f) << "mode " << mode;
    }
}

TEST(PluginInstance, EveryStartRendersTheSameRegionAlike)
{
    // A bounce, then an export of the same region: each starts with a prepare. The sound draws
    // random phases and per-note values.
    const auto p = newPluginInstance();
    const std::vector<HostNote> region = {{60, 0.05, 0.3}, {64, 0.1, 0.35}, {67, 0.2, 0.4}};
    p->prepareToPlay(48000.0, 256);
    const auto first = renderNotes(p->engine(), region, 0.6, 48000.0, 256);
    EXPECT_GT(peakOf(first), 0.01f);
    p->releaseResources();
    p->prepareToPlay(48000.0, 256);
    EXPECT_EQ(renderNotes(p->engine(), region, 0.6, 48000.0, 256), first);
    // A new buffer size without a release: the same samples too, also when the releases
    // ended while playing on before it.
    p->prepareToPlay(48000.0, 512);
    EXPECT_EQ(renderNotes(p->engine(), region, 0.6, 48000.0, 256), first);
    renderNotes(p->engine(), {}, 3.5, 48000.0, 256);
    p->prepareToPlay(48000.0, 256);
    EXPECT_EQ(renderNotes(p->engine(), region, 0.6, 48000.0, 256), first);

    // Playing on without a new start goes on drawing: the region sounds otherwise.
    EXPECT_NE(renderNotes(p->engine(), region, 0.6, 48000.0, 256), first);
}
