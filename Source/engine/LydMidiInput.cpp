// Base record filling of the note interface, releasing a note on one voice, and the room of
// the per-voice event lists.
#include "engine/LydMidiInput.h"

#include <algorithm>

// A starting note has its record filled in place, while a release queues a changed copy of the
// voice's latest record, keeping its pitch and velocity.
void LydMidiInput::setVoiceState(voiceState& r, int note, int velocity, int position, int octaveShift)
{
    r.note = note;
    r.frequency = 0.0;
    // Unshifted, note 60 gives 39 / 88; the clamp keeps the result from 0 to 87 / 88.
    r.keyTrack = std::clamp(note - (12 * octaveShift + 21), 0, 87) / 88.0;
    r.velocity = velocity / 127.0;
    r.position = position;
    r.state = voiceHeld;
    r.pending = true;
    r.retriggered = false;
    r.handOver = false;
}

void LydMidiInput::removeOneVoice(int voice, int note, int position, double* velocityOut)
{
    const voiceState& latest = latestRecord(voice);
    // A voice already released or now holding another note ignores this release.
    if ((latest.state != voiceHeld && latest.state != voiceSustained) || latest.note != note)
        return;
    voiceState e = latest;
    e.position = position;
    e.state = sustainPedalDown ? voiceSustained : voiceReleased;
    e.pending = true;
    e.handOver = false;
    queueEvent(voice, e);
    // With the pedal down the note sounds on, so the caller's value stays untouched.
    if (velocityOut != nullptr && !sustainPedalDown)
        *velocityOut = e.velocity;
}

void LydMidiInput::reservePendingEvents(int perVoice)
{
    pendingCapacity = std::max(0, perVoice);
    for (auto& list : pendingEvents)
        list.reserve((size_t)pendingCapacity);
}
