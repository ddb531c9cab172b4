// The user settings file of the standalone application: where it lives, its keys, and the
// MIDI-in filter and audio device state read from it at start-up and written back at quit.
#pragma once

#include "common/SoundTypes.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace LydSettings
{
// The keys, spelt as earlier versions wrote them: old files must keep working.
inline constexpr const char* audioDeviceStateKey = "audioDeviceState";
inline constexpr const char* filterMidiChannelKey = "filter_midi_chanel";
inline constexpr const char* midiChannelKey = "midi_chanel";
inline constexpr const char* filterMidiRangeKey = "filter_midi_range";
inline constexpr const char* highestNoteKey = "highest_note";
inline constexpr const char* lowestNoteKey = "lowest_note";
/** "clean" or "classic"; anything else, or nothing, is the default, clean. */
inline constexpr const char* outputQualityKey = "outputQuality";
/** The instance's tuning as the texts of its Scala scale and keyboard map (empty: twelve-tone
    equal, the map's defaults), and the MPE switch with a member channel's bend range. */
inline constexpr const char* tuningScaleKey = "tuningScale";
inline constexpr const char* tuningKeyboardMapKey = "tuningKeyboardMap";
inline constexpr const char* mpeKey = "mpe";
inline constexpr const char* mpeBendRangeKey = "mpeBendRange";

struct TuningSettings
{
    juce::String scale, keyboardMap;
    bool mpe = false;
    int bendRange = 48;
};

/** The settings file "Zimla.settings" in the folder JUCE derives for the application (on
    Linux ~/.Zimla), saved as XML three seconds after a change. */
juce::PropertiesFile::Options options(const juce::String& applicationName);

/** The five filter fields, with the defaults of a first run for missing keys. */
MidiInFilterSettings readMidiInFilter(const juce::PropertySet& settings);
void writeMidiInFilter(juce::PropertySet& settings, const MidiInFilterSettings& filter);

OutputQuality readOutputQuality(const juce::PropertySet& settings);
void writeOutputQuality(juce::PropertySet& settings, OutputQuality quality);

TuningSettings readTuning(const juce::PropertySet& settings);
void writeTuning(juce::PropertySet& settings, const TuningSettings& tuning);

/** The saved audio device state; null when it is missing, empty or not XML. */
std::unique_ptr<juce::XmlElement> readAudioDeviceState(const juce::PropertySet& settings);
/** Stores `state` as XML text, or an empty value when there is none. */
void writeAudioDeviceState(juce::PropertySet& settings, const juce::XmlElement* state);
} // namespace LydSettings
