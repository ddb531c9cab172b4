// Polyphonic note allocation: a re-struck note stays on its voice, a new one takes the lowest
// free voice, and with all eight busy the stealing rules pick the voice that will be missed
// least: the one releasing longest, then the oldest note.
#include "engine/voices/VoicePool.h"

void VoicePool::insertPolyphonic(voiceState& r)
{
    for (auto& value : r.random)
        value = drawRandomValue(*in.engineRandom);

    int chosen = -1;
    for (int v = 0; v < voiceCount && chosen < 0; ++v)
    {
        const voiceState& latest = latestRecord(v);
        if (latest.state != voiceIdle && latest.note == r.note)
            chosen = v;
    }
    for (int v = 0; v < voiceCount && chosen < 0; ++v)
        if (latestRecord(v).state == voiceIdle)
            chosen = v;

    // Stealing. Each rule keeps the first voice that is strictly better, so the lowest voice
    // wins among equals. Timers are read at the last sample of the previous block, which is
    // the newest sample every voice has rendered.
    if (chosen < 0)
    {
        double longest = 0.0;
        for (int v = 0; v < voiceCount; ++v)
        {
            const voiceState& latest = latestRecord(v);
            const double t = sampleBefore(in.releaseTime[v], 0);
            if (latest.state == voiceReleased && !latest.pending && t > longest)
            {
                longest = t;
                chosen = v;
            }
        }
    }
    if (chosen < 0)
    {
        int earliest = in.blockSize + 1;
        for (int v = 0; v < voiceCount; ++v)
        {
            const voiceState& latest = latestRecord(v);
            if (latest.state == voiceReleased && latest.position < earliest)
            {
                earliest = latest.position;
                chosen = v;
            }
        }
    }
    if (chosen < 0)
    {
        double oldest = 0.0;
        for (int v = 0; v < voiceCount; ++v)
        {
            const double t = sampleBefore(in.noteTime[v], 0);
            if (!latestRecord(v).pending && t > oldest)
            {
                oldest = t;
                chosen = v;
            }
        }
    }
    if (chosen < 0)
    {
        int earliest = in.blockSize + 1;
        for (int v = 0; v < voiceCount; ++v)
        {
            if (latestRecord(v).position < earliest)
            {
                earliest = latestRecord(v).position;
                chosen = v;
            }
        }
    }
    // No voice found: every record lies beyond the block, and the note is dropped silently.
    if (chosen >= 0)
        queueEvent(chosen, r);
}

void VoicePool::removeNotePolyphonic(int note, int position)
{
    for (int v = 0; v < voiceCount; ++v)
        removeOneVoice(v, note, position, nullptr);
}
