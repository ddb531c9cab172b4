// The user settings file: its options and the values the application keeps in it.
#include "shell/LydSettings.h"

namespace LydSettings
{
juce::PropertiesFile::Options options(const juce::String& applicationName)
{
    juce::PropertiesFile::Options o;
    o.applicationName = applicationName;
    o.filenameSuffix = "settings";
    // Left empty, this makes JUCE build the folder name from applicationName; initialise()
    // replaces it with the session's folder when there is one.
    o.folderName = {};
    o.osxLibrarySubFolder = "Preferences";
    o.commonToAllUsers = false;
    o.ignoreCaseOfKeyNames = false;
    o.doNotSave = false;
    o.millisecondsBeforeSaving = 3000;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    o.processLock = nullptr;
    return o;
}

MidiInFilterSettings readMidiInFilter(const juce::PropertySet& settings)
{
    // A default-constructed filter supplies the fallback for each missing key, so the first-run
    // values are kept in the type alone and a change there needs none here.
    const MidiInFilterSettings defaults;
    MidiInFilterSettings f;
    f.filterChannel = settings.getBoolValue(filterMidiChannelKey, defaults.filterChannel);
    f.channel = settings.getIntValue(midiChannelKey, defaults.channel);
    f.filterRange = settings.getBoolValue(filterMidiRangeKey, defaults.filterRange);
    f.highestNote = settings.getIntValue(highestNoteKey, defaults.highestNote);
    f.lowestNote = settings.getIntValue(lowestNoteKey, defaults.lowestNote);
    return f;
}

// Each field goes under the key and in the type that readMidiInFilter() asks for; a key changed on
// one side alone would make the next start fall back to the default.
void writeMidiInFilter(juce::PropertySet& settings, const MidiInFilterSettings& filter)
{
    settings.setValue(filterMidiChannelKey, filter.filterChannel);
    settings.setValue(midiChannelKey, filter.channel);
    settings.setValue(filterMidiRangeKey, filter.filterRange);
    settings.setValue(highestNoteKey, filter.highestNote);
    settings.setValue(lowestNoteKey, filter.lowestNote);
}

OutputQuality readOutputQuality(const juce::PropertySet& settings)
{
    // The comparison is case-sensitive: "classic" selects the classic quality, while "Classic"
    // reads as clean, as does the empty string a missing key gives.
    return settings.getValue(outputQualityKey) == "classic" ? OutputQuality::classic : OutputQuality::clean;
}

void writeOutputQuality(juce::PropertySet& settings, OutputQuality quality)
{
    settings.setValue(outputQualityKey, quality == OutputQuality::classic ? "classic" : "clean");
}

TuningSettings readTuning(const juce::PropertySet& settings)
{
    TuningSettings t;
    t.scale = settings.getValue(tuningScaleKey);
    t.keyboardMap = settings.getValue(tuningKeyboardMapKey);
    t.mpe = settings.getBoolValue(mpeKey, false);
    // The fallback is the member's own initial value, read before the assignment: without the key,
    // bendRange stays 48.
    t.bendRange = settings.getIntValue(mpeBendRangeKey, t.bendRange);
    return t;
}

void writeTuning(juce::PropertySet& settings, const TuningSettings& tuning)
{
    settings.setValue(tuningScaleKey, tuning.scale);
    settings.setValue(tuningKeyboardMapKey, tuning.keyboardMap);
    settings.setValue(mpeKey, tuning.mpe);
    settings.setValue(mpeBendRangeKey, tuning.bendRange);
}

std::unique_ptr<juce::XmlElement> readAudioDeviceState(const juce::PropertySet& settings)
{
    const juce::String text = settings.getValue(audioDeviceStateKey);
    // The empty text is what writeAudioDeviceState() stores for "no state", so it means no saved
    // device rather than a damaged one. Both cases give null, as parseXML() also does for
    // malformed text.
    if (text.isEmpty())
        return nullptr;
    return juce::parseXML(text);
}

void writeAudioDeviceState(juce::PropertySet& settings, const juce::XmlElement* state)
{
    // Without a state the key is overwritten with an empty string, so a device saved by an earlier
    // run does not come back at the next start.
    settings.setValue(audioDeviceStateKey, state != nullptr ? state->toString() : juce::String());
}
} // namespace LydSettings
