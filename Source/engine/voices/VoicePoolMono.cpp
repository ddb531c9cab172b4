// Monophonic note allocation: one line voice plays the newest pressed key; releasing it falls
// back to a still-pressed key (retrigger) or releases the line, and releasing the older key of
// a two-key overlap marks the end of the legato for release portamento.
#include "engine/voices/VoicePool.h"

#include <algorithm>

void VoicePool::insertMonophonic(voiceState& r)
{
    r.glide = true;
    r.legatoUpdate = false;
    r.overlapBlend = 0.0f;
    queueEvent(monoLineVoice, r);
    // Only repeated note-ons without note-offs fill the list; the oldest press is forgotten so
    // the newest, which the line plays, stays last.
    if ((int)pressedNotes.size() >= maxPressedNotes)
        pressedNotes.erase(pressedNotes.begin());
    pressedNotes.push_back(r.note);
}

void VoicePool::removeNoteMonophonic(int note, int position)
{
    const bool wasCurrent = !pressedNotes.empty() && pressedNotes.back() == note;
    const bool otherOfTwo = pressedNotes.size() == 2 && !wasCurrent;
    std::erase(pressedNotes, note);

    voiceState e = latestRecord(monoLineVoice);
    e.position = position;
    e.pending = true;
    e.handOver = false;
    if (wasCurrent)
    {
        if (!pressedNotes.empty() && in.retrigger)
        {
            // Back to the newest key still down, gliding, with the state and velocity of the
            // key just released.
            const int n = pressedNotes.back();
            e.note = n;
            e.frequency = in.noteFrequency[std::clamp(n, 0, 127)];
            e.keyTrack = std::clamp(n - 21, 0, 87) / 88.0;
        }
        else
        {
            e.state = (sustainPedalDown && in.sustainPedalMono) ? voiceSustained : voiceReleased;
        }
        queueEvent(monoLineVoice, e);
    }
    else if (otherOfTwo && pressedNotes.size() == 1)
    {
        e.legatoUpdate = true;
        queueEvent(monoLineVoice, e);
    }
}
