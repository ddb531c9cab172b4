// Note allocation in the three voice modes.
#include "engine/ZimlaAudioProcessor.h"

#include <algorithm>
#include <cmath>

void ZimlaAudioProcessor::setVoiceState(voiceState& r, int note, int velocity, int position, int octaveShift)
{
    LydMidiInput::setVoiceState(r, note, velocity, position, octaveShift);
    // The frequency table has 128 entries, so the lookup index is clamped, while the base class
    // call above receives the note as it came.
    const int n = std::clamp(note, 0, 127);
    // A positive shift lowers the pitch: shift 1 turns 440 Hz into 220. Shift -1 doubles directly,
    // without the pow.
    r.frequency = octaveShift == -1 ? 2.0 * noteFrequency[n] : noteFrequency[n] / std::pow(2.0, octaveShift);
}

void ZimlaAudioProcessor::insertNote(int note, int velocity, int position)
{
    insertNoteWithOctaveTranspose(note, velocity, position, 0);
}

void ZimlaAudioProcessor::insertNoteWithOctaveTranspose(int, int, int, int) {}
void ZimlaAudioProcessor::insertMonophonic(voiceState&) {}
void ZimlaAudioProcessor::removeNote(int, int) {}
void ZimlaAudioProcessor::releaseSustainedNotes(int) {}
