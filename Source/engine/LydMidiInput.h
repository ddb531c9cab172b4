// The note interface of the processor and the per-voice data it feeds: the applied state of
// each voice and its queue of events for the current block.
#pragma once

#include "common/SoundTypes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** A voice's applied state, or an event queued for it. */
struct voiceState
{
    int position = 0;      // sample position of the event in the block, internal rate
    int state = voiceIdle; // a VoiceStage
    bool pending = false;
    bool glide = false;        // portamento glide for this note (monophonic line)
    bool legatoUpdate = false; // starts no note: only updates glide and overlap values
    float overlapBlend = 0.0f; // 1 - overlap / 40 ms after a short legato overlap, else 0
    float overlapTime = 0.0f;  // that overlap, seconds
    bool retriggered = false;  // re-inserted by the Doradirar retrigger
    double velocity = 0.0;     // MIDI velocity / 127
    double random[9] = {};     // rdm1..rdm9
    double glideRate = 0.0;    // frequency step per internal sample, Hz
    bool handOver = false;     // Doradirar: the line voice passes the line to the other one
    int note = 0;
    double frequency = 0.0;
    double keyTrack = 0.0;
};

class LydMidiInput
{
public:
    virtual ~LydMidiInput() = default;

    /** Fills a record for a note; the base gives no frequency. Any thread. */
    virtual void setVoiceState(voiceState& r, int note, int velocity, int position, int octaveShift);

    /** Receives every message that is neither a note nor the sustain pedal. */
    virtual void byPassMidiMessage(const juce::MidiMessage&, int /*samplePosition*/) {}

    virtual void releaseSustainedNotes(int position) = 0;
    virtual void insertNote(int note, int velocity, int position) = 0;
    virtual void insertNoteWithOctaveTranspose(int note, int velocity, int position, int octaveShift) = 0;
    virtual void removeNote(int note, int position) = 0;

    /** Lets go of `note` on one voice: when the voice's latest record holds or sustains that note,
        queues a copy that sustains it (pedal down) or releases it at `position`. With the pedal
        up, the copy's velocity goes to velocityOut when given. Other voices are left alone.
        Audio thread, no allocation. */
    void removeOneVoice(int voice, int note, int position, double* velocityOut);

    /** The latest record of a voice: its last queued event, or its applied state. */
    voiceState& latestRecord(int voice)
    {
        return pendingEvents[voice].empty() ? voiceStates[voice] : pendingEvents[voice].back();
    }

    /** Queues an event for a voice. A list that already holds pendingCapacity events drops it
        (returns false): a flood of MIDI in one block loses its excess notes instead of
        allocating on the audio thread. Audio thread. */
    bool queueEvent(int voice, const voiceState& event)
    {
        auto& list = pendingEvents[voice];
        if ((int)list.size() >= pendingCapacity)
            return false;
        list.push_back(event);
        return true;
    }

    /** Gives every pending list room for `perVoice` events. Message thread, not while rendering. */
    void reservePendingEvents(int perVoice);

    voiceState voiceStates[voiceCount];
    bool sustainPedalDown = false;
    /** Emptied after every block without releasing capacity. */
    std::vector<voiceState> pendingEvents[voiceCount];
    /** Events a pending list takes in one block; 0 until playback is prepared. */
    int pendingCapacity = 0;
};
