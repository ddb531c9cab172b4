// Applying a voice event when the renderer reaches its position: which rules apply in which
// mode, the Doradirar hand-over, portamento and release portamento, the per-note random
// values, and the restart requests the renderer consumes.
#include "engine/voices/VoicePool.h"

#include <algorithm>
#include <cmath>

bool VoicePool::rendersMonophonically(int voice) const
{
    switch (voiceMode)
    {
        case monophonicMode:
            return true;
        case monopolyMode:
            // Only voices 0 and 1 carry the line; the others never read the shared line state,
            // which the thread rendering voices 0 and 1 may be changing.
            return voice < 2 && voice == renderedMono && !monoHandedOver;
        case polyphonicMode:
        default:
            return false;
    }
}

void VoicePool::applyVoiceEvent(int voice, int eventIndex)
{
    voiceState& e = pendingEvents[voice][(size_t)eventIndex];
    if (voiceMode == monophonicMode)
    {
        applyMonophonicRules(voice, eventIndex);
        return;
    }
    if (voiceMode != monopolyMode || voice >= 2 || voice != renderedMono)
    {
        applyPolyphonicRules(voice, eventIndex);
        return;
    }
    if (e.handOver)
    {
        // The voice keeps its note and goes on as a chord voice with a fresh note time; the
        // other line voice takes over the monophonic renderer. A release the monophonic
        // renderer has not started yet is carried over to the voice's own release timer.
        monoHandedOver = true;
        if (requests.restartMonoReleaseTime)
            requests.restartReleaseTime[voice] = true;
        requests.restartNoteTime[voice] = true;
        renderedMono = 1 - voice;
        e.pending = false;
        return;
    }
    if (e.state == voiceHeld)
    {
        monoHandedOver = false;
        applyMonophonicRules(voice, eventIndex);
    }
    else if (!monoHandedOver)
        applyMonophonicRules(voice, eventIndex);
    else
        applyPolyphonicRules(voice, eventIndex);
}

void VoicePool::applyMonophonicRules(int voice, int eventIndex)
{
    auto& list = pendingEvents[voice];
    voiceState& e = list[(size_t)eventIndex];
    const int m = renderedMono;
    const voiceState& sounding = voiceStates[m];
    RandomGenerator& random = (*in.voiceRandom)[voice];

    if (e.state == voiceHeld && !e.legatoUpdate)
    {
        // A new key. Even random values follow the key; odd ones follow the phrase, which a
        // key pressed while the line is held continues (legato).
        requests.restartKeyTime = true;
        for (int j = 1; j < 9; j += 2)
            e.random[j] = drawRandomValue(random);
        if (sounding.state == voiceHeld)
        {
            for (int j = 0; j < 9; j += 2)
                e.random[j] = sounding.random[j];
        }
        else
        {
            e.glide = false;
            requests.restartPhraseTime = true;
            for (int j = 0; j < 9; j += 2)
                e.random[j] = drawRandomValue(random);
        }
        if (e.glide)
        {
            // Covers the distance in 0.01 * 10^(3 * portamento) s; the renderer glides only
            // while portamento > 0.
            e.glideRate = (e.frequency - sampleBefore(in.frequency[m], e.position)) * 100.0 *
                          std::pow(10.0, -3.0 * in.portamento) / in.internalRate;
            // Events queued behind this one in the same block were copied before the rate was
            // known; they go on with it.
            for (size_t j = (size_t)eventIndex + 1; j < list.size(); ++j)
                list[j].glideRate = e.glideRate;
        }
    }
    else if (e.state == voiceHeld && e.legatoUpdate && e.glide)
    {
        // The older key of a legato overlap was released.
        const double overlap = sampleBefore(*in.keyTime, e.position);
        if (in.releasePortamento)
        {
            // Finish the glide within the time the keys overlapped.
            const double d = in.internalRate * overlap;
            if (d > 0.0)
            {
                const double r = (e.frequency - sampleBefore(in.frequency[m], e.position)) / d;
                e.glideRate = e.glideRate <= 0.0 ? std::min(r, e.glideRate) : std::max(r, e.glideRate);
            }
            else
                e.glide = false;
        }
        if (overlap < (double)0.04f)
        {
            e.overlapTime = (float)overlap;
            e.overlapBlend = (float)(1.0 - 25.00000055879356 * overlap);
        }
    }
    if (e.state == voiceReleased && sounding.state != voiceReleased)
        requests.restartMonoReleaseTime = true;
    if (e.state == voiceHeld && sounding.state == voiceIdle)
        requests.clearFilterHistory[m] = true;
    e.pending = false;
    voiceStates[voice] = e;
}

void VoicePool::applyPolyphonicRules(int voice, int eventIndex)
{
    voiceState& e = pendingEvents[voice][(size_t)eventIndex];
    const voiceState& applied = voiceStates[voice];
    if (e.state == voiceHeld)
    {
        requests.restartNoteTime[voice] = true;
        // Doradirar chord notes get their values here; polyphonic ones got them when inserted.
        if (voiceMode == monopolyMode)
            for (auto& value : e.random)
                value = drawRandomValue((*in.voiceRandom)[voice]);
        if (applied.state == voiceIdle)
            requests.clearFilterHistory[voice] = true;
    }
    if (e.state == voiceReleased && applied.state != voiceReleased)
        requests.restartReleaseTime[voice] = true;
    e.pending = false;
    voiceStates[voice] = e;
}

void VoicePool::releaseNow(int voice)
{
    auto& applied = voiceStates[voice];
    if (applied.state == voiceReleased)
        return;
    applied.state = voiceReleased;
    if (rendersMonophonically(voice))
        requests.restartMonoReleaseTime = true;
    else
        requests.restartReleaseTime[voice] = true;
}
