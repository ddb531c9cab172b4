// The one door to the engine for the editor, the application shell and the tools.
//
// Threads: every operation runs on the message thread unless it says otherwise. Reads take no
// lock: only the message thread changes what they read. Each edit says which lock it takes:
// "engine lock" is the lock the audio thread holds for a whole block, taken here only for the
// edit itself; "no lock" edits are atomic values, or data the audio thread never reads, and the
// next block plays them.
#pragma once

#include "common/SoundTypes.h"
#include "common/TimedMidiSource.h"
#include "engine/scope/SignalProbe.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

class CFuncDrawer;
class ZimlaEngine;

/** Owns an engine made by SoundController::createEngine. */
struct EngineDeleter
{
    void operator()(ZimlaEngine* engine) const;
};
using EnginePtr = std::unique_ptr<ZimlaEngine, EngineDeleter>;

/** Why a formula edit was refused. The message names the field and says what is wrong and,
    where the compiler can tell, where: " at character 14", the part quoted as the user typed it.
    `position` is that part's first character in the typed text (from 0), -1 when no part of the
    text is to blame (a slot that may not read another, say). */
struct FormulaRefusal
{
    juce::String message;
    int position = -1, length = 0;
};

class SoundController
{
public:
    /** `engine` is Zimla's engine: from createEngine, or the one inside the processor that made
        the editor (plugin/EngineAccess.h). */
    explicit SoundController(ZimlaEngine& engine);
    /** An engine of its own, without a processor or a host, for tools and tests. */
    static EnginePtr createEngine();

    // ---- Settings and identity ------------------------------------------------------------
    SoundSettings settings() const;
    SoundIdentity identity() const;
    void setFilterType(FilterType type);           // no lock
    void setLineSwitch(LineSwitch which, bool on); // no lock
    void setChordSensitivity(double sensitivity);  // no lock; also sets the chord time
    void setVoiceMode(VoiceMode mode);             // engine lock; releases the sounding notes
    void setMultithreading(bool on);               // engine lock
    /** The instance's output quality, not part of a preset. No lock; the host hears of the
        latency it brings. */
    OutputQuality quality() const;
    void setQuality(OutputQuality quality);
    /** The instance's tuning, not part of a preset either: twelve-tone equal, or a Scala scale
        (.scl text) with an optional keyboard map (.kbm text). A text that is refused leaves the
        tuning as it was, and `error` names the line. Engine lock for the key table only. */
    bool loadScale(const juce::String& sclText, juce::String& error);
    bool loadKeyboardMap(const juce::String& kbmText, juce::String& error);
    /** Both at once (empty: none), as the app's settings and the command line give them. */
    bool setTuning(const juce::String& sclText, const juce::String& kbmText, juce::String& error);
    void setEqualTemperament();
    juce::String tuningName() const; // the scale's description, or "12-tone equal temperament"
    juce::String scaleText() const;  // empty for twelve-tone equal
    juce::String keyboardMapText() const;
    /** MPE: per-note bend (a member channel's range in semitones), pressure and slide. No lock;
        the next block plays it. Off by default; not part of a preset. */
    bool mpe() const;
    int mpeBendRange() const;
    void setMpe(bool on, int bendRange = 48);
    /** Volume, portamento, X1..X9, as a host sets them, and the host is told. No lock; never
        call it with the engine lock held (the host may call back). */
    void setHostParameter(HostParameter index, float value);
    /** The name a host shows: "volume", "portamento", "X1".."X9". */
    static juce::String hostParameterName(HostParameter index);
    void setSlider(int k0, float value) { setHostParameter(HostParameter(firstSliderParameter + k0), value); }
    void setHelpLine(const juce::String& text);                             // no lock
    void setIdentity(const juce::String& name, int category, bool factory); // no lock; for saves
    bool isModified() const;                                                // edited since load or save
    void setModified(bool modified);                                        // no lock
    /** Counts the sounds a host gave (a restored state, a program change). Any thread. */
    int hostSoundChanges() const;
    /** The editor's zoom in percent as the user last chose it (a step, or any size between
        them that a host's window was dragged to), kept in the host state; 0 for none yet. No
        lock. */
    float editorZoom() const;
    void setEditorZoom(float percent);

    // ---- Formulas: every edit takes the engine lock, compiles, then gives buffers ------------
    bool slotExists(FormulaSlot slot) const; // main slots always; VCO, Y while a formula reads them
    juce::String formulaText(FormulaSlot slot) const;
    /** False when refused: the slot keeps its last text that compiled and the sound plays it on.
        With `why`, the refusal is told there, naming the field and where the text fails; else
        the compiler's message waits for takeCompileMessage. */
    bool setFormula(FormulaSlot slot, const juce::String& text, FormulaRefusal* why = nullptr);
    /** What messages call a slot's field: "wave form", "frequency", "resonance", "VCO3 freq", "Y2". */
    static juce::String fieldName(FormulaSlot slot);
    int formulaTypeFlags(FormulaSlot slot) const; // TypeFlags of the compiled slot, 0 for none
    juce::String pattern(Pattern which) const;    // empty while no formula calls it
    /** Recompiles every formula with the new body; false, old body back, if one refuses it. */
    bool setPattern(Pattern which, const juce::String& body);
    SymbolsInUse symbolsInUse() const;
    /** The message of the last refused edit, handed over once (empty when none). No lock. */
    juce::String takeCompileMessage();
    /** True once after any number of saturated blocks. Any thread; an exchange, never blocks. */
    bool takeSaturation();

    // ---- Seeing the signal: the scope window and the formula health guard. No lock --------
    /** Which signal the audio thread copies from the next block on; ProbePoint{} stops it. */
    void setProbe(ProbePoint point);
    ProbePoint probePoint() const;
    /** The frames copied since the last read, oldest first, up to `max`; how many. */
    int readProbe(SignalProbe::Frame* dest, int max);
    void discardProbe(); // drops the frames waiting
    /** The voice the probe follows, as of the last probed block. */
    ProbedVoice probedVoice() const;
    /** The blocks' share of the time they cover, over about the last second of probing. */
    BlockLoad blockLoad() const;
    /** The oldest waiting report of a voice silenced for a non-number; false when none. */
    bool takeGuardTrip(GuardTrip& trip);
    /** `point` of the sound as it is now (its sliders included) computed offline, without
        touching this engine: `note` played for `seconds` on a copy of the sound at the
        engine's rate. Frames as readProbe gives them. Message thread; tens of milliseconds. */
    std::vector<SignalProbe::Frame> renderProbeOffline(ProbePoint point, int note, double seconds) const;

    // ---- Curves, edited in place by the curve editor; null while no formula uses one ----------
    CFuncDrawer* curve(CurveFamily family, int k0) const;
    /** Marks the curve: the engine then reads it directly instead of its tables. No lock. */
    void beginCurveEdit(CFuncDrawer& curve);
    /** Rebuilds what depends on the curve (a wave's band-limited tables), then unmarks it.
        The tables are built without a lock and copied in under the engine lock (microseconds). */
    void endCurveEdit(CFuncDrawer& curve);

    // ---- The sound as a preset block (undo steps, documents, saves) --------------------------
    juce::MemoryBlock snapshot(bool withIdentity, bool withVolume) const; // no lock
    /** Engine lock while reading; the host hears of the new parameters after it. A formula of
        the block that was refused leaves its message for takeCompileMessage. The output quality
        stays as it is, whatever the block holds. The notes sounding are released, except with
        `keepHeldNotes` (an undo or redo step) while the block's voice mode is the current one. */
    void restore(const juce::MemoryBlock& block, bool keepHeldNotes = false);

    // ---- Preset stores; files only, no lock. A deleted user preset keeps its number -----------
    static bool presetNameAndCategory(PresetAddress preset, juce::String& name, int& category);
    void loadPreset(PresetAddress preset); // a restore (engine lock); nothing if it cannot be read
    static bool writeUserPreset(const juce::MemoryBlock& block, int index); // via a temporary file
    static bool deleteUserPreset(int index);                                // writes the tombstone
    /** A user file of that number exists, readable or not: a listing goes on past one it
        cannot read and ends at the first number without a file. */
    static bool userPresetFileExists(int index);
    /** Replaces user preset `index` only while its file still holds the preset `expectedName`
        (another instance on the same folder may have changed it); false writes nothing. */
    static bool overwriteUserPreset(const juce::MemoryBlock& block, int index,
                                    const juce::String& expectedName);
    /** A new user preset in the lowest free slot of the folder as it is now, claimed so that no
        other writer gets the same number; its number, or -1 when nothing was written. */
    static int writeNewUserPreset(const juce::MemoryBlock& block);
    static juce::File userPresetFolder();
    /** Developer mode: rewrites factory preset `index`'s text source in a checkout, if there
        is one (see factoryPresetSourceFolder); false when nothing was written. */
    static bool writeFactoryPresetSource(const juce::MemoryBlock& block, int index);
    /** A sound document (any file): its whole content; false, `block` untouched, when it cannot
        be read whole. */
    static bool readSoundFile(const juce::File& file, juce::MemoryBlock& block);
    /** The block holds a sound: reading it reads at least one formula whole. Anything else
        (an empty or foreign file, a save cut short) would only silence every formula. */
    static bool holdsSound(const juce::MemoryBlock& block);
    /** Replaces the file through a temporary one; false leaves the old file as it was. */
    static bool writeSoundFile(const juce::MemoryBlock& block, const juce::File& file);

    // ---- The standalone application's MIDI-in filter; no lock -------------------------------
    MidiInFilterSettings midiInFilter() const;
    void setMidiInFilter(const MidiInFilterSettings& filter);
    /** MIDI that places itself in each block (the JACK port), merged before the filter; null
        for none. Engine lock: once this returns, the old source is read no more. */
    void setTimedMidiSource(TimedMidiSource* source);

    // ---- Playing an engine of one's own (tools and tests); a processor's host does this -----
    /** Rates, buffers and tables for a host rate and its largest block. Not while rendering. */
    void prepareToPlay(double sampleRate, int blockLength);
    void releaseResources();
    /** Audio thread (the caller's): one block; the left channel, copied to the others. */
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    /** Host samples the output stage delays the sound by. */
    int latencySamples() const;
    /** The host's form of the state (the sound and the output quality), written and read. */
    juce::MemoryBlock hostState() const;
    void setHostState(const juce::MemoryBlock& state);

    // ---- For tools and tests ---------------------------------------------------------------
    void setRandomSeed(juce::uint64 seed); // before playing: the same seed renders the same samples
    bool isPrepared() const;
    EngineFacts facts() const; // rates, wave levels and output counters; not while preparing
    /** Before prepareToPlay: the engine runs at the host rate, neither doubled nor halved, as
        the reference a measurement compares a normal render with. */
    void setRunAtHostRate(bool on);

private:
    ZimlaEngine& p;
};
