// Zimla as a JUCE processor: what plug-in hosts and the application play. It owns the engine
// (engine/ZimlaEngine.h) and turns the host's calls into the engine's: the stereo bus, the
// transport, the host parameter objects, the state, the programs and the editor. Everything it
// knows of the sound it asks the engine; the editor and the shell reach that engine through
// SoundController (engineOf gives it to them).
#pragma once

#include "engine/ZimlaEngine.h"
#include "presets/PresetStores.h"

#include <juce_audio_processors/juce_audio_processors.h>

class ZimlaAudioProcessor : public juce::AudioProcessor, private EngineHost
{
public:
    ZimlaAudioProcessor();
    ~ZimlaAudioProcessor() override;

    /** The engine this processor plays. */
    ZimlaEngine& engine() { return sound; }

    const juce::String getName() const override { return "Zimla"; }
    /** Host or message thread, before rendering. */
    void prepareToPlay(double sampleRate, int blockLength) override;
    void releaseResources() override;
    /** Audio thread: the engine's block with the host's transport. */
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    double getTailLengthSeconds() const override { return 0.0; }
    /** True: hosts route MIDI only to processors that say they take it. */
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool hasEditor() const override { return true; }
    /** A processor made without the editor (tools, tests) shows the generic parameter editor. */
    juce::AudioProcessorEditor* createEditor() override;

    // The factory sounds, for a host's preset browser (ZimlaEngine's programs).
    int getNumPrograms() override { return factoryPresetCount; }
    int getCurrentProgram() override { return sound.getCurrentProgram(); }
    void setCurrentProgram(int index) override { sound.setCurrentProgram(index); }
    const juce::String getProgramName(int index) override { return factoryPresetName(index); }
    void changeProgramName(int, const juce::String&) override {}

    /** The engine's state: the whole sound and the output quality. Message thread. */
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")
    // The indexed parameter calls, which the ZimlaHostParameter objects use. Any thread, no lock.
    int getNumParameters() override { return ZimlaEngine::numParameters; }
    using juce::AudioProcessor::getParameterName;
    using juce::AudioProcessor::getParameterText;
    const juce::String getParameterName(int index) override { return ZimlaEngine::getParameterName(index); }
    float getParameter(int index) override { return sound.getParameter(index); }
    const juce::String getParameterText(int index) override { return sound.getParameterText(index); }
    void setParameter(int index, float value) override { sound.setParameter(index, value); }
    const juce::String getInputChannelName(int i) const override { return juce::String(i + 1); }
    const juce::String getOutputChannelName(int i) const override { return juce::String(i + 1); }
    bool isInputChannelStereoPair(int) const override { return true; }
    bool isOutputChannelStereoPair(int) const override { return true; }
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    bool silenceInProducesSilenceOut() const override { return false; }

private:
    // EngineHost: what the engine tells the host through this processor.
    void setParameterNotifyingHost(int index, float value) override;
    void notifyHostOfParameter(int index, float value) override;
    void currentProgramChanged() override;
    void setLatencySamples(int samples) override;
    void captureParameterDefaults() override;

    ZimlaEngine sound;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZimlaAudioProcessor)
};
