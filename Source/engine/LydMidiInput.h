// The note interface of the processor and the per-voice data it feeds: the applied state of
// each voice and its queue of events for the current block.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** A voice's applied state, or an event queued for it. */
struct voiceState
{
    int position = 0; // sample position of the event in the block, internal rate
    int state = 0;    // 0 idle, 1 held, 2 sustained, 3 released
    bool pending = false;
    bool glide = false;
    bool legatoUpdate = false;
    float overlapBlend = 0.0f;
    float overlapTime = 0.0f;
    bool retriggered = false;
    double velocity = 0.0;
    double random[9] = {};
    double glideRate = 0.0;
    bool handOver = false;
    int note = 0;
    double frequency = 0.0;
    double keyTrack = 0.0;
};

class LydMidiInput
{
public:
    static constexpr int voiceCount = 8;

    virtual ~LydMidiInput() = default;

    /** Fills a record for a note; the base gives no frequency. */
    virtual void setVoiceState(voiceState& r, int note, int velocity, int position, int octaveShift);

    /** Receives every message that is neither a note nor the sustain pedal. */
    virtual void byPassMidiMessage(const juce::MidiMessage&, int /*samplePosition*/) {}

    virtual void releaseSustainedNotes(int position) = 0;
    virtual void insertNote(int note, int velocity, int position) = 0;
    virtual void insertNoteWithOctaveTranspose(int note, int velocity, int position, int octaveShift) = 0;
    virtual void removeNote(int note, int position) = 0;

    /** The latest record of a voice: its last queued event, or its applied state. */
    voiceState& latestRecord(int voice)
    {
        return pendingEvents[voice].empty() ? voiceStates[voice] : pendingEvents[voice].back();
    }

    voiceState voiceStates[voiceCount];
    bool sustainPedalDown = false;
    /** Emptied after every block without releasing capacity. */
    std::vector<voiceState> pendingEvents[voiceCount];
};
