// Note allocation shared by the three voice modes: the record of a new note, dispatching notes
// to the current mode, the sustain pedal, changing mode, and the room the allocation keeps so
// that it never allocates while playing. The modes themselves live in VoicePoolPoly.cpp,
// ...Mono.cpp and ...Doradirar.cpp; the rules for applying an event when the renderer reaches
// it in VoicePoolEvents.cpp.
#include "engine/voices/VoicePool.h"

#include <algorithm>
#include <cmath>

void VoicePool::setVoiceState(voiceState& r, int note, int velocity, int position, int octaveShift)
{
    LydMidiInput::setVoiceState(r, note, velocity, position, octaveShift);
    const int n = std::clamp(note, 0, 127);
    r.frequency =
        octaveShift == -1 ? 2.0 * in.noteFrequency[n] : in.noteFrequency[n] / std::pow(2.0, octaveShift);
}

double VoicePool::sampleBefore(const SampleBuffer& buffer, int position) const
{
    if (buffer.empty())
        return 0.0;
    if (position > 0)
        return buffer[(size_t)std::min(position, (int)buffer.size()) - 1];
    const int last = std::min({in.previousSampleCount, in.blockSize, (int)buffer.size()}) - 1;
    return last >= 0 ? buffer[(size_t)last] : 0.0;
}

void VoicePool::insertNote(int note, int velocity, int position)
{
    insertNoteWithOctaveTranspose(note, velocity, position, 0);
}

void VoicePool::insertNoteWithOctaveTranspose(int note, int velocity, int position, int octaveShift)
{
    // Unprepared, there are neither timers to compare nor room for events: nothing can sound.
    if (!in.prepared)
        return;
    voiceState r;
    setVoiceState(r, note, velocity, position, octaveShift);
    switch (voiceMode)
    {
        case monophonicMode:
            insertMonophonic(r);
            break;
        case monopolyMode:
            insertMonopolyphonic(r);
            break;
        case polyphonicMode:
        default:
            insertPolyphonic(r);
            break;
    }
}

void VoicePool::removeNote(int note, int position)
{
    if (!in.prepared)
        return;
    switch (voiceMode)
    {
        case monophonicMode:
            removeNoteMonophonic(note, position);
            break;
        case monopolyMode:
            removeNoteMonopolyphonic(note, position);
            break;
        case polyphonicMode:
        default:
            removeNotePolyphonic(note, position);
            break;
    }
}

void VoicePool::releaseSustainedNotes(int position)
{
    if (!in.prepared)
        return;
    for (int v = 0; v < voiceCount; ++v)
    {
        const voiceState& latest = latestRecord(v);
        if (latest.state != voiceSustained)
            continue;
        voiceState e = latest;
        e.position = position;
        e.state = voiceReleased;
        e.pending = true;
        e.handOver = false; // a release never passes the Doradirar line on
        queueEvent(v, e);
    }
}

void VoicePool::setSustainPedal(bool down, int position)
{
    if (down)
        sustainPedalDown = true;
    else if (sustainPedalDown)
    {
        sustainPedalDown = false;
        releaseSustainedNotes(position);
    }
}

void VoicePool::setMode(VoiceMode mode)
{
    voiceMode = mode;
    releaseEveryVoice();
}

void VoicePool::startAfresh()
{
    releaseEveryVoice();
    monoLineVoice = renderedMono = 0;
    monoHandedOver = false;
    lastNotePosition = noNoteYet;
}

void VoicePool::releaseEveryVoice()
{
    monoLineVoice = renderedMono;
    pressedNotes.clear();
    while (!chordList.empty())
    {
        spareChords.push_back(std::move(chordList.back()));
        chordList.pop_back();
    }
    // Every sounding voice is released below, so no chord is in progress any more. Left set, a
    // stale chord would send the next Doradirar line note to the voice that no longer renders
    // the line.
    chordInProgress = false;
    currentChordNotes.clear();
    chordNoteCount = 1;
    // Events still waiting for a block with samples (after a one-sample host block at high
    // rates) belong to the old state, whose note lists are gone: a note they started could
    // never be released.
    for (auto& list : pendingEvents)
        list.clear();

    for (int v = 0; v < voiceCount; ++v)
    {
        auto& applied = voiceStates[v];
        if (applied.state != voiceHeld && applied.state != voiceSustained)
            continue;
        applied.state = voiceReleased;
        requests.restartReleaseTime[v] = true;
        if (v == monoLineVoice)
            requests.restartMonoReleaseTime = true;
    }
}

void VoicePool::reserveRoom()
{
    reservePendingEvents(std::max(minPendingEvents, in.blockSize));
    pressedNotes.reserve((size_t)maxPressedNotes);
    currentChordNotes.reserve((size_t)maxChordNotes);
    chordList.reserve((size_t)maxChordNotes);
    spareChords.reserve((size_t)maxChordNotes);
    for (auto& chord : chordList)
        chord.reserve((size_t)maxChordNotes);
    // One chord per note number at most: chords in use and spare ones together make that many.
    while (chordList.size() + spareChords.size() < (size_t)maxChordNotes)
    {
        spareChords.emplace_back();
        spareChords.back().reserve((size_t)maxChordNotes);
    }
}

void VoicePool::shiftChordWindow(int samples)
{
    // The start value already lies far outside any chord window; staying there instead of
    // drifting further keeps hours of playing without a note from overflowing.
    lastNotePosition = std::max(lastNotePosition - samples, noNoteYet);
}
