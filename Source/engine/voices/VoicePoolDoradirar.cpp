// Doradirar note allocation: a monophonic line on voice 0 or 1 that accepts chords. Notes that
// follow the last one within the chord time join it as a chord on voices 2..7, and the line
// voice hands the line over to the other of voices 0 and 1 while it goes on sounding as a chord
// note; the next note outside the window is a new line note and releases the chord. chordList
// remembers which keys are down, grouped as they were played, for the retrigger.
#include "engine/voices/VoicePool.h"

#include <algorithm>

namespace
{
bool contains(const std::vector<int>& notes, int note)
{
    return std::find(notes.begin(), notes.end(), note) != notes.end();
}

/** Appends within the reserved room only; every note number fits once. */
void appendNote(std::vector<int>& notes, int note)
{
    if (notes.size() < notes.capacity())
        notes.push_back(note);
}

bool chordListContains(const std::vector<std::vector<int>>& chordList, int note)
{
    return std::any_of(chordList.begin(), chordList.end(),
                       [note](const std::vector<int>& chord) { return contains(chord, note); });
}
} // namespace

void VoicePool::insertMonopolyphonic(voiceState& e)
{
    // Chords are taken from and returned to spareChords with their storage, so that neither a
    // new chord nor an erased one touches the heap on the audio thread.
    auto startChord = [this](int note)
    {
        if (spareChords.empty())
            return;
        chordList.push_back(std::move(spareChords.back()));
        spareChords.pop_back();
        chordList.back().clear();
        appendNote(chordList.back(), note);
    };

    const bool joins = (long long)e.position <= (long long)lastNotePosition + in.chordSamples &&
                       chordNoteCount <= 6 && e.retriggered == latestRecord(monoLineVoice).retriggered;
    if (joins)
    {
        chordInProgress = true;
        queueEvent(chordNoteCount + 1, e); // chord notes occupy voices 2..7
        if (chordNoteCount++ == 1)
        {
            // Second note of the chord: the line note becomes its first note, and its voice
            // passes the line to the other line voice at this position.
            voiceState handOver = latestRecord(monoLineVoice);
            appendNote(currentChordNotes, handOver.note);
            handOver.position = e.position;
            handOver.pending = true;
            handOver.handOver = true;
            queueEvent(monoLineVoice, handOver);
        }
        if (!chordListContains(chordList, e.note))
        {
            const bool extendsLast =
                !chordList.empty() &&
                (chordList.back().empty() ||
                 (!currentChordNotes.empty() &&
                  std::all_of(chordList.back().begin(), chordList.back().end(),
                              [this](int n) { return contains(currentChordNotes, n); })));
            if (extendsLast)
                appendNote(chordList.back(), e.note);
            else
                startChord(e.note);
        }
        appendNote(currentChordNotes, e.note);
    }
    else
    {
        if (chordInProgress)
        {
            monoLineVoice = 1 - monoLineVoice;
            chordInProgress = false;
            currentChordNotes.clear();
        }
        chordNoteCount = 1;
        e.glide = true;
        e.legatoUpdate = false;
        e.overlapBlend = 0.0f;
        queueEvent(monoLineVoice, e);
        if (!chordListContains(chordList, e.note))
            startChord(e.note);
        for (int v = 0; v < voiceCount; ++v)
        {
            const voiceState& latest = latestRecord(v);
            if (v == monoLineVoice || (latest.state != voiceHeld && latest.state != voiceSustained))
                continue;
            voiceState release = latest;
            release.position = e.position;
            release.state = voiceReleased;
            release.pending = true;
            release.handOver = false;
            queueEvent(v, release);
        }
    }
    lastNotePosition = e.position;
}

bool VoicePool::removeFromChords(int note)
{
    bool lastEmptied = false;
    const size_t lastChord = chordList.size() - 1; // wraps when empty: then no chord matches
    size_t i = 0;
    for (size_t original = 0; i < chordList.size(); ++original)
    {
        std::erase(chordList[i], note);
        if (!chordList[i].empty())
        {
            ++i;
            continue;
        }
        lastEmptied = lastEmptied || original == lastChord;
        spareChords.push_back(std::move(chordList[i]));
        chordList.erase(chordList.begin() + (std::ptrdiff_t)i);
    }
    return lastEmptied;
}

void VoicePool::removeNoteMonopolyphonic(int note, int position)
{
    double velocity = 1.0;
    bool retriggerNow = false;
    bool lastEmptied = false;
    bool twoSingles = false;
    const bool wasChord = chordInProgress;
    const int pedalState = (sustainPedalDown && in.sustainPedalMono) ? voiceSustained : voiceReleased;

    if (wasChord)
    {
        for (int v = 0; v < voiceCount; ++v)
            removeOneVoice(v, note, position, &velocity);
        lastEmptied = removeFromChords(note);
        if (chordList.empty())
            return;
        retriggerNow = lastEmptied && in.retrigger;
    }
    else
    {
        twoSingles = chordList.size() == 2 && chordList[0].size() == 1 && chordList[1].size() == 1;
        lastEmptied = removeFromChords(note);
        if (lastEmptied)
        {
            voiceState line = latestRecord(monoLineVoice);
            if (!chordList.empty() && in.retrigger)
            {
                retriggerNow = true;
                velocity = line.velocity;
            }
            else
            {
                line.position = position;
                line.pending = true;
                line.handOver = false;
                line.state = pedalState;
                queueEvent(monoLineVoice, line);
            }
        }
    }

    if (retriggerNow)
    {
        // The keys of the last chord still down come back: the first as the new line note,
        // gliding from the released one, the others joining it as a chord. Inserting may
        // touch chordList, so its notes are copied first.
        int notes[maxChordNotes];
        const auto& last = chordList.back();
        const int count = (int)std::min(last.size(), (size_t)maxChordNotes);
        std::copy_n(last.begin(), count, notes);
        for (int j = 0; j < count; ++j)
        {
            voiceState r;
            setVoiceState(r, notes[j], (int)(velocity * 127), position, 0);
            r.retriggered = true;
            // The first note is the line note whatever the time since the last note: were it
            // to join the chord of an earlier retrigger, the line voice would be handed over
            // with its key already up and hold its note for good.
            if (j == 0)
                lastNotePosition = noNoteYet;
            insertMonopolyphonic(r);
        }
    }
    else if (!wasChord && twoSingles && !lastEmptied && chordList.size() == 1)
    {
        // End of a legato overlap between two single notes, as in the monophonic mode.
        voiceState line = latestRecord(monoLineVoice);
        line.position = position;
        line.pending = true;
        line.handOver = false;
        line.legatoUpdate = true;
        queueEvent(monoLineVoice, line);
    }
}
