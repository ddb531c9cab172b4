// The names under which the engine's settings and parts are known outside it: voice modes,
// voice stages, filter types, formula slots, curve families, host parameters and the records
// the controller reads and writes. No engine header is needed to use them.
#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

/** Voices of the engine; every per-voice array has this size. */
inline constexpr int voiceCount = 8;
/** Members of each numbered family: VCO1..9, Y1..9, X1..9, WAVE, G, ENV and REL 1..9. */
inline constexpr int slotCount = 9;

/** How notes are given to voices (chunk POLY). The values are those a preset stores. */
enum VoiceMode : int
{
    monophonicMode = 0, // one line voice
    polyphonicMode = 1, // a voice per note
    monopolyMode = 2    // a line that turns notes played together into chords
};

/** Where a voice stands (voiceState::state). */
enum VoiceStage : int
{
    voiceIdle = 0,
    voiceHeld = 1,
    voiceSustained = 2, // let go while the pedal is down
    voiceReleased = 3
};

/** The voice filter (chunk FTYP). */
enum FilterType : int
{
    filterLowPass12 = 0,
    filterLowPass24 = 1,
    filterBandPass = 2,
    filterHighPass = 3,
    filterOff = 4
};

/** How the output stage renders. Classic is the engine as it always played, which sessions
    saved before the choice existed keep; clean adds a proper rate converter, filters that stay
    accurate up to the internal Nyquist frequency, a DC blocker and a soft limiter. New instances
    are clean. Host state carries it (chunk QUAL); presets do not. */
enum class OutputQuality : int
{
    classic = 0,
    clean = 1
};

/** The host parameters by index: volume, portamento, then X1..X9. */
enum HostParameter : int
{
    volumeParameter = 0,
    portamentoParameter = 1,
    firstSliderParameter = 2,
    hostParameterCount = 11
};

/** The factory sound a new plug-in instance plays, and the application on its first start. */
inline constexpr const char* startSoundName = "Space Invaders Lead";

/** Slot numbers as the engine's compiler takes them: VCO1..9 are 0..8, Y1..9 are 9..17, and
    the waveform, frequency and resonance slots share mainSlotNumber, which also compiles a VCO
    or Y slot without the rule that it reads only higher-numbered slots. */
inline constexpr int mainSlotNumber = -1;
constexpr int vcoSlotNumber(int k0)
{
    return k0;
}
constexpr int ySlotNumber(int k0)
{
    return slotCount + k0;
}

/** A formula slot of the sound; `number` is 1..9 for VCO and Y slots, unused otherwise. */
struct FormulaSlot
{
    enum Kind
    {
        waveform,
        frequency,
        resonance,
        vco,
        y
    } kind = waveform;
    int number = 0;
};

/** Static facts about a formula's values, derived from its parts. 0 means refused. */
enum TypeFlags
{
    Valid = 1,
    S1 = 2,              // a phase: only its position modulo 1 matters
    HighFreq = 4,        // carries an oscillator's audio-rate motion
    Integer = 8,         // every value is a whole number
    PositiveOrNull = 16, // every value is >= 0
    Positive = 32        // every value is > 0
};

/** The drawn curves, in the order the curve editor numbers them. */
enum class CurveFamily
{
    wave,     // WAVE1..9: one period of an oscillator
    transfer, // G1..9: transfer curves
    envelope, // ENV1..9
    release   // REL1..9, the release part of ENVk
};

/** The two substitution patterns g(x, y, z) and h(x, y, z). */
enum class Pattern
{
    g,
    h
};

/** The on/off settings of the monophonic line. */
enum class LineSwitch
{
    sustainPedalMono, // the sustain pedal holds line notes
    retrigger,        // releasing the newest key plays an older one still down
    releasePortamento // releasing sooner shortens the glide
};

/** Settings of the current sound, as the editor shows them. */
struct SoundSettings
{
    FilterType filterType = filterLowPass12;
    VoiceMode voiceMode = polyphonicMode;
    double portamento = 0.0;
    bool sustainPedalMono = false, retrigger = false, releasePortamento = false;
    double chordSensitivity = 0.5;
    double volume = 1.0;
    std::array<double, slotCount> sliders{}; // X1..X9
    bool multithreading = false;             // not part of a preset
};

/** Who the current sound is. */
struct SoundIdentity
{
    juce::String name;
    int category = 0; // 0..9, see presetCategoryNames
    bool factory = true;
    juce::String helpLine;
};

/** Which live inputs some formula reads. */
struct SymbolsInUse
{
    std::array<bool, slotCount> sliders{}; // X1..X9
    bool velocity = false, pitchBend = false, modWheel = false, aftertouch = false;
};

/** The MIDI-in filter of the standalone application. Both note limits are inclusive. */
struct MidiInFilterSettings
{
    bool filterChannel = false;
    int channel = 1; // 1..16
    bool filterRange = false;
    int lowestNote = 0;
    int highestNote = 127;
};

/** A preset of one of the two stores. */
struct PresetAddress
{
    bool factory = true;
    int index = 0;
};

/** Labels of the preset categories 0..9, in the order the editor shows them. */
inline constexpr const char* presetCategoryNames[] = {"Basses",  "Leads", "Pads", "Brasses", "Keyboards",
                                                      "Strings", "Drums", "SFX",  "Others",  "Templates"};
inline constexpr int numPresetCategories = 10;
/** The category of a deleted user preset: never listed, its slot reused by the next save. */
inline constexpr int deletedPresetCategory = 10;

/** One band-limited wave-table level: it serves phase frequencies above `step` Hz (up to the
    next level's step) and keeps `harmonics` harmonics. */
struct WaveLevel
{
    double step;
    int harmonics;
};

/** What the tools report about the engine. */
struct EngineFacts
{
    double internalRate = 0.0; // Hz
    int internalBlockSize = 0; // samples at the internal rate
    int chordSamples = 0;      // the chord sensitivity in internal samples
    std::vector<WaveLevel> waveLevels;
    /** Mixed samples beyond +-0.85 before clipping, and those that were not finite. */
    juce::uint64 saturatedSamples = 0, nonFiniteSamples = 0;
    /** Mixed samples beyond +-1, at the internal rate. */
    juce::uint64 clippedSamples = 0;
};
