// The synthesizer's engine: sound settings, the sound program (engine/sound) and curves, the
// voice pool (engine/voices), the per-block buffers the formulas read, the wave tables and the
// values of the host parameters. It knows no plug-in API and no GUI: hosts drive it through
// ZimlaAudioProcessor (plugin/), its JUCE face; the editor, the shell and the tools go through
// SoundController.
//
// One class, its implementation split by concern into ZimlaEngine<Concern>.cpp: Core,
// Parameters, State, Presets, Tuning, Formulas, WaveTables, BlockProcessing, VoiceThreads,
// Rendering, VoiceFilter, OutputStage, Scope. Each member's section below names its file.
#pragma once

#include "common/PerVoice.h"
#include "common/RandomGenerator.h"
#include "common/SoundTypes.h"
#include "curves/CFuncDrawer.h"
#include "engine/CleanOutputStage.h"
#include "engine/EngineHost.h"
#include "engine/expression/MpeExpression.h"
#include "engine/LYDAudioProcessor.h"
#include "engine/parts/BlockTiming.h"
#include "engine/parts/EngineBuffers.h"
#include "engine/parts/EngineSettings.h"
#include "engine/parts/HostSession.h"
#include "engine/parts/KeyTables.h"
#include "engine/parts/OutputCounters.h"
#include "engine/parts/SoundCurves.h"
#include "engine/parts/SoundDocument.h"
#include "engine/parts/VoiceRenderState.h"
#include "engine/scope/HealthGuard.h"
#include "engine/scope/SignalProbe.h"
#include "engine/sound/CurveSet.h"
#include "engine/sound/SoundProgram.h"
#include "engine/voices/VoicePool.h"
#include "engine/voices/VoiceThreadPool.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class ChunkReader;

class ZimlaEngine : public LYDAudioProcessor,
                    public juce::CriticalSection,
                    // The parts of its state (engine/parts/): private, reached through settings(),
                    // buffers() and the other accessors below; the engine's own code names their
                    // fields directly.
                    private EngineSettings,
                    private SoundDocument,
                    private SoundCurves,
                    private EngineBuffers,
                    private VoiceRenderState,
                    private BlockTiming,
                    private HostSession,
                    private OutputCounters,
                    private KeyTables
{
public:
    ZimlaEngine();
    ~ZimlaEngine() override;

    static constexpr int numSlots = slotCount; // VCO1..9, Y1..9, curves and sliders of each kind
    static constexpr int numParameters = hostParameterCount;

    // ==== What the outside uses ===================================================

    // ---- Playing (Core, BlockProcessing) ---------------------------------------------------
    /** Host or message thread, before rendering: rates, buffers, tables, threads. */
    void prepareToPlay(double sampleRate, int blockLength) override;
    /** Host or message thread, not while rendering: frees the per-block buffers. */
    void releaseResources();
    /** Audio thread: holds the engine lock for the whole block. Writes the left channel and
        copies it to the others. */
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                      const HostTransport& transport = {});

    /** The face that tells the host; null for none. Set before playing. */
    void setHost(EngineHost* h) { host = h; }
    /** Host samples the output stage delays the sound by (the clean stage's filters). */
    int getLatencySamples() const { return latency; }

    // ---- Programs (Presets): the factory sounds (presets/PresetStores) as a host's programs --
    /** The factory sound last chosen, by the host or the editor's browser, or the one the
        restored state names; the sound may have been edited since. Any thread. */
    int getCurrentProgram() const { return currentProgram.load(); }
    /** Loads factory preset `index` as the browser does (unmodified, its undo history gone),
        unless a host restored a state less than programShieldMilliseconds ago: a host that
        restores a session and then sends the program it remembers (a stale one, or its default)
        must not replace the restored sound. An index out of range does nothing. */
    void setCurrentProgram(int index);
    static constexpr juce::int64 programShieldMilliseconds = 1000;

    // ---- State (State) ---------------------------------------------------------------------
    /** The whole sound, identity and volume included, with the output quality in a trailing
        QUAL chunk. Message thread, no lock. */
    void getStateInformation(juce::MemoryBlock& destData);
    /** The host's form of the state: readSound, then the output quality from the trailing QUAL
        chunk, or classic when the block has none (a session saved before the choice existed
        keeps the sound it had). Message thread. */
    void setStateInformation(const void* data, int sizeInBytes);
    /** Reads a preset block into a new sound program built beside the playing one, adopts it
        under the engine lock with the block's settings, then notifies the host of the
        parameters it set; the output quality stays as it is. Afterwards pendingMessage is empty, or names the
        first formula of the block that was refused (its slot keeps its default) and why. Returns
        the offset where reading stopped. A new sound releases the notes sounding; with
        `keepHeldNotes` (an undo or redo of an edit) they sound on with the restored sound unless
        its voice mode differs. Message thread. */
    int readSound(const void* data, int sizeInBytes, bool keepHeldNotes = false);
    /** Sets the output quality and tells the host the latency it brings; the next block plays
        it. Message thread; takes the engine lock when the internal rate must follow (see
        followRateNeed). (OutputStage) */
    void setOutputQuality(OutputQuality quality);

    // ---- Tuning and MPE (Tuning): the instance's, not the preset's; in the host state --------
    /** Reads a Scala scale and keyboard map (empty: twelve-tone equal, the map's defaults) and
        plays in it from the next block; false with the message, the tuning unchanged, when
        either is refused. Message thread; engine lock for the key table only. */
    bool setTuning(const std::string& scaleText, const std::string& mapText, std::string& error);
    const InstanceTuning& tuning() const { return instanceTuning; }
    /** MPE on or off, and a member channel's bend range in semitones. No lock. */
    void setMpe(bool on, int bendRange = MpeExpression::defaultBendRange);

    // ---- Host parameters (Parameters) ------------------------------------------------------
    // 0 "volume", 1 "portamento", 2..10 "X1".."X9". Any thread, no lock. Hosts reach them
    // through the face's ZimlaHostParameter objects, which call these.
    static juce::String getParameterName(int index);
    float getParameter(int index) const;
    juce::String getParameterText(int index) const;
    /** Stores the value; a slider's buffer is filled only when the engine lock is free, else by
        the next block. */
    void setParameter(int index, float value);

    // ---- The sound's operations; SoundController calls these --------------------------------
    /** Sets the parameter through the host's parameter object, so that the host hears of it,
        or only sets it without a host. Message thread, never with the engine lock held: a host
        may call back into the processor while it is notified. (Parameters) */
    void setParameterAndNotifyingHostIfItHasToBe(int index, float value);

    /** Changes the allocation mode (VoicePool::setMode). Message thread; takes the engine
        lock. (Core) */
    void SetGobhonic(int mode);

    /** What the editor does when the user commits a formula: a copy of the playing program
        with the slot's new text, compiled and given buffers without the engine lock, then
        adopted (adoptProgram). `slot` is one of the playing program's slots. False, nothing
        changed, when refused; pendingMessage says why. Message thread. (Formulas) */
    bool setFormula(CFormulEdit* slot, int slotIndex, const juce::String& text);

    /** The pattern-change protocol on a copy of the playing program: installs the new body,
        recompiles everything, and puts the old body back if any slot refuses it; the result is
        adopted either way. Message thread. (Formulas) */
    bool changeSubstitutePattern(bool isG, const juce::String& newText);

    /** The sound program playing. Read it on the message thread, or with the engine lock. */
    SoundProgram& sound() const { return *program; }

    /** Plays `next` from the next block on. Without the lock: its node buffers, the curves it
        brings in and their wave tables. Under the engine lock, for the exchange only: the
        voices' node memories carried over, the curves it no longer uses taken out, and a
        crossfade started for the sounding voices when the sound changes. The programs and
        curves it replaces are destroyed here, after the lock. Message thread. (Formulas) */
    void adoptProgram(std::unique_ptr<SoundProgram> next);

    /** Appends the sound to `block`: name, category and factory flag only withIdentity, the
        volume only withVolume. Message thread, no lock. (State) */
    void getStateInformation(juce::MemoryBlock& block, bool withIdentity, bool withVolume);

    // Loading from the preset stores (Presets; the stores are presets/PresetStores). Message thread.
    /** Reads preset (factory, index), then marks where it came from; nothing happens when it
        cannot be read. The file is read before the engine lock is taken. A factory preset
        becomes the host's current program, and the host is told. */
    void load(bool factory, int index);
    /** Loads the factory preset named startSoundName; false when there is none. */
    bool loadStartSound();
    /** load without telling the host; false when the preset cannot be read. */
    bool readPreset(bool factory, int index);
    /** Declares the current values of the host parameters as their defaults: what a new
        instance plays with, so that a host's "reset to default" gives them back. */
    void captureParameterDefaults();

    /** Rebuilds a wave's band-limited tables from its curve. Message thread; the curve is
        marked as being edited, or the engine lock is held. (WaveTables) */
    void updateWaveForm(CFuncDrawer* curve) override;
    using LYDAudioProcessor::updateWaveForm;

    /** Seeds every random generator: the same seed renders the same samples. Every
        prepareToPlay seeds them again with the last seed given (1 unless set). Before playing.
        (Core) */
    void setRandomSeed(uint64_t seed);
    /** Recomputes chordSamples from polySens and the internal rate. polySens may hold any
        finite value a preset stored; the window stays within +-VoicePool::maxChordSamples. */
    void updateChordSamples();
    /** True between prepareToPlay and releaseResources. */
    bool isPrepared() const { return !mixBuffer.empty(); }

    // ---- What the formulas call while they are given buffers and evaluated (Formulas, Core,
    // HighFrequency, WaveTables) --------------------------------------------------------------

    /** Gives every node of the playing program its buffers for blocks of n samples (-1:
        blockSize) and brings the curves in line with it. Takes the engine lock. With -1 the
        internal rate first follows what the formulas need (followRateNeed). */
    void setBlocks(int n);

    /** What formulas of `sound` read as Yk (k = 0..8) for voice v: the root's buffer, or
        heldY[v][k] when the slot is a single symbol whose buffer is the engine's (f, t1, LFO),
        so that the renderer can hold it over a range. Null while the slot is absent. */
    double* yOutput(const SoundProgram& sound, int k, int v);
    /** The program being compiled or given buffers now: a new one, else the one playing. */
    const SoundProgram& programBeingCompiled() const
    {
        return compilingProgram ? *compilingProgram : *program;
    }

    /** The high-frequency product of a node (engine/HighFrequencyProduct) in the block's
        output quality. Audio or voice thread. */
    void timesFuncHFAnal(double (*state)[2][3], dataAnal* nodes, int node, int voice, int first, int end);

    /** Wave k at phase x, band-limited for the speed at which the phase moves. `phase` and
        `level` are the calling node's memories for its voice. Audio or voice thread. */
    double wavForm(double x, int k, double& phase, int& level);
    /** wavForm over samples [first, end) of x into out. */
    void wavFormRange(const double* x, double* out, int first, int end, int k, double& phase, int& level);

    // ==== The engine's parts: its state by what it is and who writes it (engine/parts/) ====

    using Buffer = EngineBuffers::Buffer;
    using SegmentUniformity = VoiceRenderState::SegmentUniformity;

    /** The sound's settings; the controller writes them on the message thread. */
    EngineSettings& settings() { return *this; }
    const EngineSettings& settings() const { return *this; }
    /** The sound as a document: name, category, origin, help, edited, refusal. Message thread. */
    SoundDocument& document() { return *this; }
    const SoundDocument& document() const { return *this; }
    /** The curves and wave tables: write them with the engine lock held. */
    SoundCurves& curves() { return *this; }
    const SoundCurves& curves() const { return *this; }
    /** The per-block buffers the formulas' leaves point into. */
    EngineBuffers& buffers() { return *this; }
    const EngineBuffers& buffers() const { return *this; }
    /** What the renderers keep across blocks; read it while no block renders. */
    const VoiceRenderState& renderState() const { return *this; }
    /** The segment's uniform inputs and the random generator of voice v, for the leaves of the
        formulas that the voice's renderer evaluates. */
    const SegmentUniformity& segmentUniformity(int v) const { return segmentUniform[v]; }
    RandomGenerator& randomOfVoice(int v) { return voiceRandom[v]; }
    const BlockTiming& timing() const { return *this; }
    HostSession& hostSession() { return *this; }
    const HostSession& hostSession() const { return *this; }
    OutputCounters& counters() { return *this; }
    const OutputCounters& counters() const { return *this; }

    /** The voices as the notes see them. Audio thread, or the engine lock held. */
    VoicePool& voicePool() { return voices; }
    const VoicePool& voicePool() const { return voices; }
    /** Per-note bend, pressure and slide. */
    MpeExpression& noteExpression() { return expression; }
    SignalProbe& signalProbe() { return probe; }
    HealthGuard& healthGuard() { return guard; }
    /** The frequency of each key in the instance's tuning. */
    float noteFrequencyOf(int key) const { return noteFrequency[key]; }
    /** Asked for timed MIDI at the start of every block; null for none. Engine lock held. */
    void setTimedMidiSource(TimedMidiSource* source) { timedMidiSource = source; }

    /** Tests set the renderers' and the block's state up directly (tests/engine). */
    friend struct EngineTestAccess;

private:
    // ==== Internals, by the file that holds them; their definitions say what and why ====

    // Core: buffers, rates, the restart carry.
    void allocateBuffers();
    void freeBuffers();
    void settleVoicesForRestart();
    void prepareForRate(double sampleRate, int blockLength);
    void setRampStep();
    void refreshVoiceInputs();
    uint64_t randomSeed = 1; // what every prepareToPlay seeds from again (setRandomSeed)

    // Parameters: the preset reader's notifications, held under the lock, sent after it.
    void setParameterNotifyingLater(int index, float value);
    void sendHeldParameterNotifications();

    // State and Tuning: the block read, the instance's chunks after the sound.
    int readState(const void* data, int sizeInBytes, bool keepHeldNotes);
    void writeInstanceChunks(juce::MemoryBlock& block) const;
    void readInstanceChunks(ChunkReader& in);

    // Formulas: the curves a program uses (engine/sound/CurveSet), made and built beside the
    // engine, installed under the lock; the exchange, with what else a load changes under it.
    CurveSet prepareCurves(const SoundProgram& next, bool allNew);
    void buildWaveTables(CurveSet& curves);
    void installCurves(CurveSet& curves);
    void adoptProgram(std::unique_ptr<SoundProgram> next, CurveSet curves,
                      const std::function<void()>& alsoUnderLock);
    const double* fadeFromOldProgram(int v, int from, int to, const double* wave);

    // WaveTables.
    void clearWav() override;
    void buildWav() override;

    // BlockProcessing (audio thread).
    void processHostBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                          const HostTransport& transport);
    int internalPosition(int hostPosition) const;
    void catchUpSliderBuffers();
    void handleMidiEvent(const juce::uint8* data, int size, int hostPosition);
    void fillControllerBuffer(std::vector<std::pair<int, double>>& events, Buffer& b, bool& uniform);
    int renderVoices();
    void mixVoices(int premixedVoices);

    // VoiceThreads: a threaded block's voices on the pool, and the mix of the finished ones.
    void startVoiceThreads();
    void renderVoiceOnItsThread(int v);
    int renderVoicesThreaded();
    int mixFinishedVoices(int mixed);
    bool isQuietVoice(int v) const;

    // Rendering (a voice's renderer: the audio thread or the voice's thread; no allocation, no
    // lock): a block of voice v, its segments, then calculateModulesAndEvaluate's steps in order.
    void processReplacing(int v);
    void processReplacingExecute(int voice, int from, int to);
    void processReplacingExecuteMono(int from, int to);
    void initElapsedTimeForEnv(bool& restart, int from, int to, double* primary, double* second,
                               double* third);
    void calculateModulesAndEvaluate(int v, int from, int to);
    double previousSample(const double* buffer, int position) const;
    void fillVelocity(int v, int from, int to);
    void renderEnvelopes(int v, int from, int to, bool released, const double* const timeBase[2]);
    const double* envelopeLogTime(int v, int base, const double* time, int from, int to, double scale);
    void computeSlotsInOrder(int v, int from, int to);
    void evaluateYSlot(const SoundProgram& sound, int k, int v, int from, int to);
    const double* evaluateWaveform(int v, int from, int to);
    void endSilentRelease(int v, int from, int to);
    bool releaseEnvelopesSettled(int v, int at) const;

    // VoiceFilter: the classic filter's coefficients and filter with the gain, the clean one.
    void consumeFilterReset(int v);
    bool classicFilterCoefficients(int v, int from, int to);
    void classicFilterAndGain(int v, int from, int to, const double* wave, int type, bool steadyCoefficients);
    const double* filterSegmentClean(int v, int from, int to, const double* wave, int type);

    // OutputStage: the quality, the raised rate, the clean stage and its latency.
    bool soundNeedsRaisedRate() const { return program->needsRaisedRate(); }
    bool wantsRaisedRate() const;
    bool followRateNeed();
    void prepareOutputStage();
    void reportLatency();
    void beginOutputStageBlock();

    // Scope: the probe follows a voice; a voice's segment ends with the guard and the tap.
    void followStartedNote(int note, int position);
    void aimProbe();
    void guardAndProbeSegment(int v, int from, int to, const double* wave);
    std::optional<FormulaSlot> firstNonFiniteSlot(int v, int from, int to);

    // ==== What the engine owns besides its parts ==================================

    /** The program playing, and the one before it, which sounding voices fade out of (kept
        until the next exchange destroys it on the message thread). Swapped under the lock. */
    std::unique_ptr<SoundProgram> program, fadingProgram;
    /** See programBeingCompiled; a program records itself here while it compiles. */
    const SoundProgram* compilingProgram = nullptr;
    friend const SoundProgram*& compilingProgramOf(ZimlaEngine& engine);

    // Audio thread, inside processBlock (and SetGobhonic under the engine lock).
    VoicePool::Inputs voiceInputs; // what the pool reads of the engine (refreshVoiceInputs)
    VoicePool voices{voiceInputs};
    VoiceThreadPool voiceThreads; // started by prepareToPlay, stopped by releaseResources
    MpeExpression expression;     // per-note bend and pressure with MPE on; the slide always
    RandomGenerator engineRandom; // oscillator start phases, polyphonic note values
    CleanOutputStage cleanStage;  // the quality a block renders in is in BlockTiming
    SignalProbe probe;            // the scope's tap (engine/scope)
    HealthGuard guard;            // the formula health guard (engine/scope)
    juce::MidiBuffer pieceMidi;   // a host block's events, piece by piece

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZimlaEngine)
};
