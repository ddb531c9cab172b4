// The output quality: the choice between the classic output stage and the clean one, and the
// stage after the mix (engine/CleanOutputStage). The clean mode's voice filter and
// high-frequency product sit beside their classic twins, in ...VoiceFilter.cpp and
// ...HighFrequency.cpp.
#include "engine/ZimlaEngine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

void ZimlaEngine::setOutputQuality(OutputQuality quality)
{
    outputQuality = (int)quality;
    if (followRateNeed())
        return; // the output stage was prepared again, latency included
    reportLatency();
}

/** Tells the host the latency of the current quality's output stage. */
void ZimlaEngine::reportLatency()
{
    latency = outputQuality == (int)OutputQuality::clean ? cleanStage.latencyHostSamples() : 0;
    if (host != nullptr)
        host->setLatencySamples(latency);
}

/** Whether the engine should run at the raised rate now: clean mode and a sound that needs
    it (never for the measurements' reference, which runs at the host rate). */
bool ZimlaEngine::wantsRaisedRate() const
{
    return !runAtHostRate && outputQuality == (int)OutputQuality::clean && soundNeedsRaisedRate();
}

/** Brings the internal rate in line with wantsRaisedRate. When a prepared engine changes
    rate, everything that depends on it is prepared again here, on the calling thread under
    the engine lock (never on the audio thread): tables, buffers, node buffers, constants,
    the output stage and its latency; sounding notes are released. True when it did so.
    Message thread, engine lock held. */
bool ZimlaEngine::followRateNeed()
{
    const juce::ScopedLock engineLock(*this);
    program->playAntiAliasedBends(outputQuality == (int)OutputQuality::clean);
    const bool want = wantsRaisedRate();
    const bool clean = outputQuality == (int)OutputQuality::clean;
    if (want == raisedRate && clean == preparedClean)
        return false;
    if (want == raisedRate && hostSampleRate < 88000.0 &&
        (float)cleanTableRateFor(hostSampleRate) == (float)hostSampleRate)
    {
        // Up to 44.1 kHz, at the usual rate, both qualities read the same tables: only the
        // glides change, and nothing needs preparing again.
        preparedClean = clean;
        setRampStep();
        return false;
    }
    raisedRate = want;
    preparedClean = clean;
    if (!isPrepared())
        return false; // prepareToPlay takes it from here
    // The oscillators go on from where they stand, and the switch draws nothing from the
    // engine's generator: what plays afterwards does not depend on how often the rate changed.
    double phases[voiceCount][numSlots] = {};
    const int last = lastWrittenSample;
    for (int v = 0; v < voiceCount; ++v)
        for (int k = 0; k < numSlots; ++k)
            if (last >= 0 && last < (int)vcoPhase[v][k].size())
                phases[v][k] = vcoPhase[v][k][(size_t)last];
    const RandomGenerator drawn = engineRandom;
    prepareForRate(hostSampleRate, maxHostBlock);
    engineRandom = drawn;
    for (int v = 0; v < voiceCount; ++v)
        for (int k = 0; k < numSlots; ++k)
            std::fill(vcoPhase[v][k].begin(), vcoPhase[v][k].end(), phases[v][k]);
    // The voices' timers and envelopes were buffers of the old rate: what sounded is let go
    // rather than restarted from zeroed signals.
    voices.releaseEveryVoice();
    return true;
}

/** Prepares the clean stage for the rates and block; by prepareForRate. */
void ZimlaEngine::prepareOutputStage()
{
    using Conversion = CleanOutputStage::Conversion;
    cleanStage.prepare(internalRate,
                       rateBand == quadRate     ? Conversion::quarter
                       : rateBand == doubleRate ? Conversion::halve
                       : rateBand == halfRate   ? Conversion::interpolate
                                                : Conversion::none,
                       blockSize);
    appliedQuality = -1;
    reportLatency();
}

/** Audio thread, at the start of a block: takes the quality the block renders in. */
void ZimlaEngine::beginOutputStageBlock()
{
    // At the raised rate the block is clean even in the moment between a switch to classic and
    // the return to the usual rate, which follows under the engine lock: only the clean stage
    // converts from four times the host rate.
    const int quality = raisedRate ? (int)OutputQuality::clean : outputQuality.load();
    // A converter's history from before a switch belongs to another signal path.
    if (quality != appliedQuality)
    {
        cleanStage.reset();
        appliedQuality = quality;
    }
    cleanBlock = quality == (int)OutputQuality::clean;
}
