// Note allocation shared by the three voice modes: the record of a new note, dispatching notes
// to the current mode, the sustain pedal, changing mode, and the room the allocation keeps so
// that it never allocates while playing. The modes themselves live in
// ZimlaAudioProcessorAllocationPoly.cpp, ...Mono.cpp and ...Doradirar.cpp; the rules for
// applying an event when the renderer reaches it in ZimlaAudioProcessorVoiceEvents.cpp.
#include "engine/ZimlaAudioProcessor.h"

#include <algorithm>
#include <cmath>

void ZimlaAudioProcessor::setVoiceState(voiceState& r, int note, int velocity, int position, int octaveShift)
{
    LydMidiInput::setVoiceState(r, note, velocity, position, octaveShift);
    const int n = std::clamp(note, 0, 127);
    r.frequency = octaveShift == -1 ? 2.0 * noteFrequency[n] : noteFrequency[n] / std::pow(2.0, octaveShift);
}

double ZimlaAudioProcessor::sampleBefore(const SampleBuffer& buffer, int position) const
{
    if (buffer.empty())
        return 0.0;
    return previousSample(buffer.data(), std::clamp(position, 0, (int)buffer.size()));
}

void ZimlaAudioProcessor::insertNote(int note, int velocity, int position)
{
    insertNoteWithOctaveTranspose(note, velocity, position, 0);
}

void ZimlaAudioProcessor::insertNoteWithOctaveTranspose(int note, int velocity, int position, int octaveShift)
{
    // Unprepared, there are neither timers to compare nor room for events: nothing can sound.
    if (!isPrepared())
        return;
    voiceState r;
    setVoiceState(r, note, velocity, position, octaveShift);
    switch (polyMode)
    {
        case monophonicMode:
            insertMonophonic(r);
            break;
        case monopolyMode:
            insertMonopolyphonic(r);
            break;
        default:
            insertPolyphonic(r);
            break;
    }
}

void ZimlaAudioProcessor::removeNote(int note, int position)
{
    if (!isPrepared())
        return;
    switch (polyMode)
    {
        case monophonicMode:
            removeNoteMonophonic(note, position);
            break;
        case monopolyMode:
            removeNoteMonopolyphonic(note, position);
            break;
        default:
            removeNotePolyphonic(note, position);
            break;
    }
}

void ZimlaAudioProcessor::releaseSustainedNotes(int position)
{
    if (!isPrepared())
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

void ZimlaAudioProcessor::SetGobhonic(int mode)
{
    const juce::ScopedLock engineLock(*this);
    polyMode = mode;
    releaseEveryVoice();
}

void ZimlaAudioProcessor::releaseEveryVoice()
{
    monoLineVoice = renderedMonoVoice;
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
        restartReleaseTime[v] = true;
        if (v == monoLineVoice)
            restartMonoReleaseTime = true;
    }
}

void ZimlaAudioProcessor::reserveAllocationCapacity()
{
    reservePendingEvents(std::max(minPendingEvents, blockSize));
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

void ZimlaAudioProcessor::shiftChordWindow(int samples)
{
    // The start value already lies far outside any chord window; staying there instead of
    // drifting further keeps hours of playing without a note from overflowing.
    lastNotePosition = std::max(lastNotePosition - samples, noNoteYet);
}

void ZimlaAudioProcessor::updateChordSamples()
{
    const double window = polySens * 0.07 * internalRate;
    chordSamples = std::isfinite(window)
                       ? (int)std::clamp(window, (double)-maxChordSamples, (double)maxChordSamples)
                       : 0;
}
