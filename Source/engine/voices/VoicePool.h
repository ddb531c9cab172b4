// The eight voices as the notes see them: which voice a note goes to in each voice mode
// (polyphonic, monophonic, Doradirar), the sustain pedal, and the rules that turn a queued event
// into a voice's applied state when the renderer reaches it.
//
// Audio thread, inside a block, without allocating; mode changes and resets with the engine
// lock held. The pool reads the rest of the engine only through Inputs, and tells the renderer
// what to restart through Requests.
//
//   VoicePool.cpp            the record of a note, dispatch to the mode, pedal, mode change, room
//   VoicePoolPoly.cpp        polyphonic mode
//   VoicePoolMono.cpp        monophonic mode
//   VoicePoolDoradirar.cpp   Doradirar mode
//   VoicePoolEvents.cpp      applying an event where the renderer reaches it
#pragma once

#include "common/PerVoice.h"
#include "common/RandomGenerator.h"
#include "common/SoundTypes.h"
#include "engine/LydMidiInput.h"

#include <vector>

class VoicePool : public LydMidiInput
{
public:
    /** What allocation reads of the rest of the engine. Its owner fills it: the tables, buffers
        and generators once, the rates when it prepares, the settings and counts at the start of
        every block. The buffers are the renderer's, read at the sample before a position. */
    struct Inputs
    {
        bool prepared = false;
        int blockSize = 0;           // internal samples of a full block
        int previousSampleCount = 0; // samples the previous block rendered
        double internalRate = 88200.0;

        double portamento = 0.0; // 0..1
        bool sustainPedalMono = false, retrigger = false, releasePortamento = false;
        int chordSamples = 0; // the Doradirar chord window

        const float* noteFrequency = nullptr;      // 128 values, Hz
        const SampleBuffer* noteTime = nullptr;    // voiceCount buffers
        const SampleBuffer* releaseTime = nullptr; // voiceCount buffers
        const SampleBuffer* frequency = nullptr;   // voiceCount buffers
        const SampleBuffer* keyTime = nullptr;

        /** Draws the polyphonic notes' random values; each voice's own generator draws the
            values of the notes applied on it. */
        RandomGenerator* engineRandom = nullptr;
        PerVoice<RandomGenerator>* voiceRandom = nullptr;
    };

    /** What applying an event asks of the renderer. The renderer consumes (clears) a request
        when it renders that voice's next samples. */
    struct Requests
    {
        PerVoice<bool> restartNoteTime, restartReleaseTime;
        /** A note starts on an idle voice: its filter starts from silence. */
        PerVoice<bool> clearFilterHistory;
        bool restartKeyTime = false, restartPhraseTime = false, restartMonoReleaseTime = false;
    };

    explicit VoicePool(const Inputs& inputs) : in(inputs) {}

    /** Start of the chord window before any note, far outside every window; and the longest
        window, short enough that no note ever joins a chord from there. */
    static constexpr int noNoteYet = -1000000, maxChordSamples = 500000;

    // ---- Notes. Audio thread, inside a block, no allocation ----------------------------------

    void insertNote(int note, int velocity, int position) override;
    void insertNoteWithOctaveTranspose(int note, int velocity, int position, int octaveShift) override;
    void removeNote(int note, int position) override;
    void releaseSustainedNotes(int position) override;
    /** The base record, with the note's frequency. */
    void setVoiceState(voiceState& r, int note, int velocity, int position, int octaveShift) override;
    /** The sustain pedal goes down or up at `position`; up releases the sustained notes. */
    void setSustainPedal(bool down, int position);

    // ---- The renderer's side --------------------------------------------------------------
    // For voice v the renderer walks pendingEvents[v] in order; before each segment it asks
    // rendersMonophonically(v) which renderer draws it, and when rendering reaches an event's
    // position it calls applyVoiceEvent(v, index), after the samples before that position have
    // been written (the monophonic rules read the frequency and key time at the previous
    // sample). Applying touches only voice v's list, state, requests and random generator,
    // except in Doradirar mode, where voices 0 and 1 share the rendered line voice and the
    // monophonic requests: voice 0's events must be applied before voice 1's of the same block.

    /** True when voice v is drawn by the monophonic renderer now. Renderer of v; the formulas'
        timers ask it too. */
    bool rendersMonophonically(int voice) const;
    /** Applies pendingEvents[voice][eventIndex]: it becomes the voice's applied state, unless it
        is a Doradirar hand-over, which only passes the line to the other voice. Renderer of v. */
    void applyVoiceEvent(int voice, int eventIndex);
    /** Releases voice v at once, without an event: what its renderer does to a voice whose
        formulas went wrong. Renderer of v. */
    void releaseNow(int voice);
    /** The voice the monophonic renderer draws. */
    int renderedMonoVoice() const { return renderedMono; }
    Requests requests;

    // ---- Mode and housekeeping. Engine lock held, or before playing -----------------------

    VoiceMode mode() const { return voiceMode; }
    /** Changes the allocation mode: forgets the pressed notes and chords and releases every
        held or sustained voice at once. */
    void setMode(VoiceMode mode);
    /** Forgets the pressed notes, chords and pending events and releases every held or
        sustained voice at once: what a change of mode or of internal rate does. */
    void releaseEveryVoice();
    /** releaseEveryVoice, and the line back on voice 0 with no note before: allocation as on a
        new instance. */
    void startAfresh();
    /** Gives the pending lists, pressed notes and chords the room they use while playing, so
        that insertion never allocates. When prepared, before playing. */
    void reserveRoom();
    /** Doradirar: moves the start of the chord window back by a block of `samples`, so that it
        spans block boundaries. Audio thread, at the end of every Doradirar block. */
    void shiftChordWindow(int samples);

private:
    void insertPolyphonic(voiceState& r);
    void insertMonophonic(voiceState& r);
    /** Doradirar mode: a line note on monoLineVoice, or a chord note on voices 2..7. */
    void insertMonopolyphonic(voiceState& r);
    void removeNotePolyphonic(int note, int position);
    void removeNoteMonophonic(int note, int position);
    void removeNoteMonopolyphonic(int note, int position);
    /** Doradirar: forgets a note in every chord; true when that emptied the last chord. */
    bool removeFromChords(int note);

    void applyMonophonicRules(int voice, int eventIndex);
    void applyPolyphonicRules(int voice, int eventIndex);
    /** Sample `position` - 1 of a buffer, or the previous block's last sample at position 0. */
    double sampleBefore(const SampleBuffer& buffer, int position) const;
    /** Draws one per-note random value, 0, 0.01, ..., 1. */
    static double drawRandomValue(RandomGenerator& generator) { return generator.next() % 101 * 0.01; }

    const Inputs& in;
    VoiceMode voiceMode = polyphonicMode;

    // Keys down, newest last (monophonic), and the Doradirar chords they were played in.
    std::vector<int> pressedNotes;
    std::vector<std::vector<int>> chordList;
    std::vector<int> currentChordNotes;
    int chordNoteCount = 1;
    int lastNotePosition = noNoteYet;
    bool chordInProgress = false;
    /** The line voice that takes the next line note, the one the monophonic renderer draws,
        and whether the latter has handed its line over (Doradirar: voices 0 and 1). */
    int monoLineVoice = 0;
    int renderedMono = 0;
    bool monoHandedOver = false;

    // Room kept from reserveRoom on. A pending list holds max(minPendingEvents, blockSize)
    // events: one per internal sample of the block, far more than MIDI delivers. pressedNotes
    // keeps the latest maxPressedNotes presses. Every note number sits in at most one chord, so
    // chords and their notes never exceed maxChordNotes.
    static constexpr int minPendingEvents = 256;
    static constexpr int maxPressedNotes = 256;
    static constexpr int maxChordNotes = 128;
    /** Emptied chords with their room, reused for new chords so that chordList never allocates. */
    std::vector<std::vector<int>> spareChords;
};
