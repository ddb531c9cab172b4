// The one door to the engine for the editor, the application shell and the tools. Message
// thread unless an operation says otherwise. Reads take no lock (only the message thread
// changes what they read); each edit says whether it takes the engine lock, which the audio
// thread holds for a whole block. Unlocked edits are atomic values the next block reads.
#pragma once

#include "engine/SoundTypes.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class CFuncDrawer;
class ZimlaAudioProcessor;

class SoundController
{
public:
    /** `engine` is Zimla's processor (from createEngine, or the one that made the editor). */
    explicit SoundController(juce::AudioProcessor& engine);
    /** A processor without an editor, for tools and tests. */
    static std::unique_ptr<juce::AudioProcessor> createEngine();

    // Settings and identity.
    SoundSettings settings() const;
    SoundIdentity identity() const;
    void setFilterType(FilterType type);           // no lock
    void setLineSwitch(LineSwitch which, bool on); // no lock
    void setChordSensitivity(double sensitivity);  // no lock; also sets the chord time
    void setVoiceMode(VoiceMode mode);             // engine lock; releases sounding notes
    void setMultithreading(bool on);               // engine lock
    /** Volume, portamento and X1..X9 as the host sees them; the host is notified. No lock. */
    void setHostParameter(HostParameter index, float value);
    void setSlider(int k0, float value) { setHostParameter(HostParameter(firstSliderParameter + k0), value); }
    void setHelpLine(const juce::String& text);
    void setIdentity(const juce::String& name, int category, bool factory); // what a save writes
    bool isModified() const;                                                // edited since load or save
    void setModified(bool modified);

    // Formulas. Every edit takes the engine lock: compile, then buffers; the next block plays it.
    bool slotExists(FormulaSlot slot) const; // main slots always; VCO and Y while some formula reads them
    juce::String formulaText(FormulaSlot slot) const;
    /** False when refused: the slot keeps its last compiling text, the message waits below. */
    bool setFormula(FormulaSlot slot, const juce::String& text);
    int formulaTypeFlags(FormulaSlot slot) const; // TypeFlags of the compiled slot, 0 for none
    juce::String pattern(Pattern which) const;    // empty while no formula calls it
    /** Recompiles every formula with the new body; false (old body back) if one refuses it. */
    bool setPattern(Pattern which, const juce::String& body);
    SymbolsInUse symbolsInUse() const;
    /** The message of the last refused edit, handed over once (empty when none). */
    juce::String takeCompileMessage();
    /** True once for every run of blocks whose output saturated. Any thread, never blocks. */
    bool takeSaturation();

    // Curves, edited in place by the curve editor; null while no formula uses the curve. The
    // engine reads a curve marked as being edited directly, so its tables may be rebuilt.
    CFuncDrawer* curve(CurveFamily family, int k0) const;
    void beginCurveEdit(CFuncDrawer& curve);
    /** Rebuilds what depends on the curve (a wave's band-limited tables), then unmarks it. */
    void endCurveEdit(CFuncDrawer& curve);

    // The sound as a preset block: undo steps, documents, saves.
    juce::MemoryBlock snapshot(bool withIdentity, bool withVolume) const;
    /** Engine lock while reading; the host hears of the new parameters after it. */
    void restore(const juce::MemoryBlock& block);

    // Preset stores. A deleted user preset keeps its number, with category deletedPresetCategory.
    static bool presetNameAndCategory(PresetAddress preset, juce::String& name, int& category);
    void loadPreset(PresetAddress preset); // as restore; nothing happens when it cannot be read
    static bool writeUserPreset(const juce::MemoryBlock& block, int index);
    static bool deleteUserPreset(int index);
    static juce::File userPresetFolder();

    // The standalone application's MIDI-in filter. No lock; the next block applies it.
    MidiInFilterSettings midiInFilter() const;
    void setMidiInFilter(const MidiInFilterSettings& filter);

    // For tools and tests.
    void setRandomSeed(juce::uint64 seed); // before playing: the same seed renders the same samples
    bool isPrepared() const;
    EngineFacts facts() const;

private:
    ZimlaAudioProcessor& p;
};
