// The synthesizer's processor: sound settings, formula slots and curves, the voice pool, the
// per-block buffers the formulas read, the wave tables and the host parameters.
//
// One class whose implementation is split by concern:
//   ZimlaAudioProcessorCore.cpp        construction, prepare/release, buffers, setBlocks
//   ZimlaAudioProcessorParameters.cpp  host parameters, programs, channel names
//   ZimlaAudioProcessorFormulas.cpp    formula slot compilation
//   ZimlaAudioProcessorHighFrequency.cpp  the high-frequency product's filter cascade
//   ZimlaAudioProcessorWaveTables.cpp  band-limited wave tables
//   ZimlaAudioProcessorAllocation.cpp  note allocation in the three modes
//   ZimlaAudioProcessorBlockProcessing.cpp  processBlock
#pragma once

#include "curves/CFuncDrawer.h"
#include "engine/LYDAudioProcessor.h"
#include "engine/LydMidiInput.h"
#include "engine/RandomGenerator.h"
#include "formula/CFormulEdit.h"

#include <array>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

class ZimlaAudioProcessor : public LYDAudioProcessor, public LydMidiInput, public juce::CriticalSection
{
public:
    ZimlaAudioProcessor();
    ~ZimlaAudioProcessor() override;

    static constexpr int numSlots = 9; // VCO1..9, Y1..9, curves and sliders of each kind
    static constexpr int numParameters = 11;

    //==============================================================================
    // juce::AudioProcessor

    const juce::String getName() const override { return "Zimla"; }
    /** Host or message thread, before rendering: rates, buffers, tables, threads. */
    void prepareToPlay(double sampleRate, int blockLength) override;
    /** Host or message thread, not while rendering: frees the per-block buffers. */
    void releaseResources() override;
    /** Audio thread: holds the engine lock for the whole block. */
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")
    // Host parameters 0 "volume", 1 "portamento", 2..10 "X1".."X9". Any thread, no lock.
    int getNumParameters() override { return numParameters; }
    const juce::String getParameterName(int index) override;
    float getParameter(int index) override;
    const juce::String getParameterText(int index) override;
    void setParameter(int index, float value) override;
    const juce::String getInputChannelName(int i) const override { return juce::String(i + 1); }
    const juce::String getOutputChannelName(int i) const override { return juce::String(i + 1); }
    bool isInputChannelStereoPair(int) const override { return true; }
    bool isOutputChannelStereoPair(int) const override { return true; }
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    bool silenceInProducesSilenceOut() const { return false; }

    /** Forwards to setParameterNotifyingHost. Message thread. */
    virtual void setParameterAndNotifyingHostIfItHasToBe(int index, float value);

    //==============================================================================
    // Notes (voice allocation). Audio thread, inside processBlock, no allocation.

    void insertNote(int note, int velocity, int position) override;
    void setVoiceState(voiceState& r, int note, int velocity, int position, int octaveShift) override;
    void insertNoteWithOctaveTranspose(int note, int velocity, int position, int octaveShift) override;
    virtual void processReplacingExecute(int voice, int from, int to);
    virtual void processReplacingExecuteMono(int from, int to);
    virtual void insertMonophonic(voiceState& r);
    void removeNote(int note, int position) override;
    void releaseSustainedNotes(int position) override;

    //==============================================================================
    // Wave tables

    void updateWaveForm(CFuncDrawer* curve) override;
    using LYDAudioProcessor::updateWaveForm;
    void clearWav() override;
    void buildWav() override;
    /** Wave k at phase x, band-limited for the speed at which the phase moves. `phase` and
        `level` are the calling node's memories for its voice. Audio or voice thread. */
    double wavForm(double x, int k, double& phase, int& level);

    //==============================================================================
    // Formulas. Message thread; each takes the engine lock (it is recursive).

    /** Compiles `slot` from its text: g/h expansion, order and type rules, dependents, then
        slots and curves brought in line with what the formulas use. On failure the slot
        holds its last committed text again and pendingMessage says why. The caller runs
        setBlocks(-1) before the engine renders again. Non-empty g or h replace the patterns. */
    bool changeFormula(CFormulEdit* slot, int slotIndex, juce::String g, juce::String h);

    /** Sets a slot's text, compiles it and gives the nodes their buffers: what the editor does
        when the user commits a formula. */
    bool setFormula(CFormulEdit* slot, int slotIndex, const juce::String& text);

    /** The VCO (slotIndex 0..8) or Y (9..17) slot a slot index names, or null. */
    CFormulEdit* slotFor(int slotIndex) const;

    /** Recomputes whether a slot may be computed once per range and held (index: k - 1 for
        VCOk and Yk, -1 for FREQ and RESO). */
    void setAllTheSameTime(CFormulEdit* slot, int index);

    /** The text with every call of g and h replaced by the pattern's body. */
    juce::String InlineSubtititute(const juce::String& text);

    /** Recompiles every present slot with the current patterns; false at the first failure. */
    bool TryToChangeAllFormulasAfterChangingSubtitutePatern();

    /** The pattern-change protocol: installs the new body, recompiles everything, and puts the
        old body back if any slot refuses it. Ends with setBlocks(-1). */
    bool changeSubstitutePattern(bool isG, const juce::String& newText);

    /** Gives every node of every present slot its buffers for blocks of n samples (-1: blockSize),
        in dependency order. Takes the engine lock. */
    void setBlocks(int n);

    /** Calls f(slot) for every present slot in allocation and evaluation order:
        VCO9, Y9, ..., VCO1, Y1, then WVFM, FREQ, RESO. */
    template <typename F>
    void forEachSlotInOrder(F&& f)
    {
        for (int k = numSlots - 1; k >= 0; --k)
        {
            if (vcoSlots[k])
                f(*vcoSlots[k]);
            if (ySlots[k])
                f(*ySlots[k]);
        }
        for (auto* s : {waveformSlot.get(), freqSlot.get(), resoSlot.get()})
            if (s != nullptr)
                f(*s);
    }

    /** Per-sample work of the high-frequency product: both operands through the same
        twelve-pole low-pass cascade, then multiplied. Audio or voice thread. */
    void timesFuncHFAnal(double (*state)[2][3], dataAnal* nodes, int node, int voice, int first, int end);

    //==============================================================================
    // Settings of the current sound (written by the editor without a lock, read per block).

    int filterType = 0;        // 0 LP12, 1 LP24, 2 BP, 3 HP, 4 OFF
    int polyMode = 1;          // 0 monophonic, 1 polyphonic, 2 Doradirar
    double portamento = 0.0;   // 0..1
    int sustainPedalMono = 0;  // 0/1
    int retrigger = 0;         // 0/1
    int releasePortamento = 0; // 0/1
    double polySens = 0.5;     // chord sensitivity of the Doradirar mode
    double volume = 1.0;
    double sliderValues[numSlots] = {};

    juce::String presetName;
    int presetCategory = 0;
    bool isFactoryPreset = true;
    juce::String helpText;

    //==============================================================================
    // Derived and runtime state

    int chordSamples = 0;
    bool multiThread = false; // written under the engine lock
    bool presetModified = false;
    int sampleCount = 0;
    int previousSampleCount = 0;
    bool transportWasPlaying = false;
    bool oddSampleCarry = false;
    double carriedSample = 0.0;
    double rampStep = 0.001;

    /** Recomputes chordSamples from polySens and the internal rate. */
    void updateChordSamples() { chordSamples = (int)(polySens * 0.07 * internalRate); }

    /** True between prepareToPlay and releaseResources. */
    bool isPrepared() const { return !mixBuffer.empty(); }

    // Allocation state (voice modes).
    std::vector<int> pressedNotes;
    std::vector<std::vector<int>> chordList;
    std::vector<int> currentChordNotes;
    int chordNoteCount = 1;
    int lastNotePosition = -1000000;
    bool chordInProgress = false;
    int monoLineVoice = 0;
    int renderedMonoVoice = 0;
    bool monoHandedOver = false;

    // Per-voice filter state.
    double voiceGain[voiceCount];

    // Controller events of the current block: (position, value).
    std::vector<std::pair<int, double>> pitchBendEvents, modWheelEvents, aftertouchEvents;

    //==============================================================================
    // Fixed tables

    float noteFrequency[128];
    static constexpr double hfOmega2 = 1.9044e10; // 138 000^2 rad^2/s^2
    static const double hfDamping[6];             // 2 * 138 000 * cos((2k - 1) pi / 24), k = 1..6
    static constexpr double limit2 = 0.9;         // stability bound of a two-pole section

    //==============================================================================
    // Buffers: blockSize doubles each, allocated by prepareToPlay, freed by releaseResources.
    // Leaves of compiled formulas point into them.

    using Buffer = std::vector<double>;
    Buffer voiceOutput[voiceCount];
    Buffer mixBuffer;
    Buffer vcoPhase[voiceCount][numSlots];
    Buffer envOutput[voiceCount][numSlots];
    Buffer sliderBuffers[numSlots];
    Buffer frequencyBuffer[voiceCount];
    Buffer keyTrackBuffer[voiceCount];
    Buffer velocityBuffer[voiceCount];
    Buffer noteTime[voiceCount];
    Buffer releaseTime[voiceCount];
    Buffer phraseTime, keyTime;
    Buffer absoluteTime;
    Buffer barPhase;
    Buffer pitchBendBuffer, modWheelBuffer, aftertouchBuffer;
    Buffer filterOmega2[voiceCount], filterDamping[voiceCount], filterDamping1[voiceCount];

    double releaseLevel[voiceCount][numSlots] = {};

    //==============================================================================
    // Formula slots and curves

    std::unique_ptr<CFormulEdit> waveformSlot, freqSlot, resoSlot;
    std::unique_ptr<CFormulEdit> vcoSlots[numSlots], ySlots[numSlots];
    std::unique_ptr<CFuncDrawer> waveCurves[numSlots], gCurves[numSlots], envCurves[numSlots],
        relCurves[numSlots];
    juce::String patternG, patternH;
    juce::String pendingMessage;
    bool symbolUsage[13] = {};

    /** Wave tables: for each wave, waveLevels.size() + 1 tables of waveTableSize doubles. */
    std::vector<std::vector<double>> waveTables[numSlots];
    /** Pointers into waveTables, in the shape the table builder takes. */
    std::vector<double*> waveTablePointers[numSlots];

    //==============================================================================
    // Random values: one generator per voice for what its renderer draws (noise, note
    // values applied on a voice thread), one for what the audio thread draws.

    void setRandomSeed(uint64_t seed);
    RandomGenerator voiceRandom[voiceCount];
    RandomGenerator engineRandom;

    /** Set when a block saturated; the editor polls and clears it. Never blocks. */
    std::atomic<bool> saturationSignal{false};

    //==============================================================================
    // Presets (ZimlaAudioProcessorState.cpp: the block; ZimlaAudioProcessorPresets.cpp: the
    // factory and user stores). Message thread.

    /** Appends the sound to `block`: name, category and factory flag only withIdentity, the
        volume only withVolume. Takes no lock. */
    void getStateInformation(juce::MemoryBlock& block, bool withIdentity, bool withVolume);

    static constexpr int numFactoryPresets = 86;

    /** The file of user preset `index`, creating the user-store folder if needed. */
    static juce::File openZimlaFile(int index);
    /** The folder of the user store: "Zimla" in the user's application data, unless
        setUserPresetFolder chose another (a non-existent juce::File restores the default). */
    static juce::File getUserPresetFolder();
    static void setUserPresetFolder(const juce::File& folder);
    /** Name and category of preset (factory, index); true only when the block begins with a
        PGNM chunk directly followed by a complete CATG chunk (name is set when PGNM is). */
    static bool getNameAndCategory(bool factory, int index, juce::String& name, int& category);
    /** Reads preset (factory, index), then marks where it came from; nothing happens when it
        cannot be read. The file is read before the engine lock is taken. */
    void load(bool factory, int index);
    /** Replaces user preset `index` with `block`, through a temporary file in the same folder:
        on failure the old file is left as it was and the result is false. */
    static bool writeToZimlaFile(const juce::MemoryBlock& block, int index);

private:
    bool readsOnlyHigherSlots(const juce::String& text, int k);
    void applyVoiceModeForNewSound(int mode);
    void clearVoiceFiltersForNewSound();
    // End of presets.

private:
    void allocateBuffers();
    void freeBuffers();
    bool isUsedByAnySlot(int usageByte) const;
    void compileSlotText(CFormulEdit& slot);
    void revertSlot(CFormulEdit& slot);
    const char* phaseValuedSlotMessage() const;
    bool recompileDependents(CFormulEdit& changed, int i);
    void commitSlot(CFormulEdit& slot);
    void keepPatternInStep(juce::String& pattern, int usageByte);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZimlaAudioProcessor)
};
