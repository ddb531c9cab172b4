// Processor core: construction with the fixed tables and the first sound program, preparing and
// releasing playback with every per-block buffer.
#include "engine/ZimlaEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

ZimlaEngine::ZimlaEngine()
{
    for (int v = 0; v < voiceCount; ++v)
        voiceGain[v] = 1.0;
    updateChordSamples();
    setRandomSeed(1);
    voiceInputs.noteFrequency = noteFrequency;
    voiceInputs.noteTime = noteTime;
    voiceInputs.releaseTime = releaseTime;
    voiceInputs.frequency = frequencyBuffer;
    voiceInputs.keyTime = &keyTime;
    voiceInputs.engineRandom = &engineRandom;
    voiceInputs.voiceRandom = &voiceRandom;

    program = std::make_unique<SoundProgram>(*this);
}

ZimlaEngine::~ZimlaEngine()
{
    releaseResources();
}

void ZimlaEngine::SetGobhonic(int mode)
{
    const juce::ScopedLock engineLock(*this);
    voices.setMode(VoiceMode(std::clamp(mode, 0, 2)));
}

void ZimlaEngine::updateChordSamples()
{
    const double window = polySens * 0.07 * internalRate;
    chordSamples = std::isfinite(window) ? (int)std::clamp(window, (double)-VoicePool::maxChordSamples,
                                                           (double)VoicePool::maxChordSamples)
                                         : 0;
}

/** Copies the settings and counts note allocation reads into voiceInputs: at every block's
    start, and when prepared. Audio thread, or the engine lock held. */
void ZimlaEngine::refreshVoiceInputs()
{
    auto& in = voiceInputs;
    in.prepared = isPrepared();
    in.blockSize = blockSize;
    in.previousSampleCount = previousSampleCount;
    in.internalRate = internalRate;
    in.portamento = portamento;
    in.sustainPedalMono = sustainPedalMono != 0;
    in.retrigger = retrigger != 0;
    in.releasePortamento = releasePortamento != 0;
    in.chordSamples = chordSamples;
}

void ZimlaEngine::setRandomSeed(uint64_t seed)
{
    randomSeed = seed;
    engineRandom.setSeed(seed);
    for (int v = 0; v < voiceCount; ++v)
        voiceRandom[v].setSeed(seed * (uint64_t)0x100000001B3 + (uint64_t)v + 1);
}

void ZimlaEngine::prepareToPlay(double sampleRate, int blockLength)
{
    const juce::ScopedLock engineLock(*this);
    if (isPrepared())
        releaseResources();

    // A rate or block no host can mean leaves the processor unprepared: it outputs silence.
    if (!(sampleRate > 0.0 && sampleRate < 1.0e7) || blockLength < 1)
        return;

    // Every start of playback draws from the seed again: a host that renders the same region
    // twice (a bounce, then an export) gets the same samples, oscillator phases included.
    setRandomSeed(randomSeed);
    raisedRate = wantsRaisedRate();
    preparedClean = outputQuality == (int)OutputQuality::clean;
    prepareForRate(sampleRate, blockLength);
    startVoiceThreads();
}

/** The glides' step per sample for the rates and the quality prepared. (Core) */
void ZimlaEngine::setRampStep()
{
    // The voice gain's fade-in and the smoothing operator step per sample: at the raised rate
    // they take the same time as at the usual one. In clean mode they take the same time at
    // every host rate, that of 44.1 kHz: how far two oscillators drift apart while their
    // frequencies glide in decides how their sum or their modulation sounds.
    rampStep = 0.001 * (preparedClean ? 88200.0 : (double)usualInternalRate) / (double)internalRate;
}

/** What prepareToPlay sets up for the rates and the block, voice threads aside. Engine
    lock held. (Core) */
void ZimlaEngine::prepareForRate(double sampleRate, int blockLength)
{
    LYDAudioProcessor::prepareToPlay(sampleRate, blockLength);
    sampleCount = previousSampleCount = blockSize;
    lastWrittenSample = blockSize - 1;
    setRampStep();
    noiseHold = internalRate > usualInternalRate ? 2 : 1;
    fadeLength = std::max(1, juce::roundToInt(fadeSeconds * internalRate));
    oddSampleCarry = false;
    carriedSample = 0.0;

    // Controller lists keep only their last value, as the first event of the next block.
    for (auto* events : {&modWheelEvents, &aftertouchEvents, &pitchBendEvents})
    {
        const double last = events->empty() ? 0.0 : events->back().second;
        events->clear();
        events->reserve((size_t)std::max(1, blockSize));
        events->push_back({0, last});
    }

    allocateBuffers();
    expression.prepare(blockSize);
    refreshVoiceInputs();
    voices.reserveRoom();
    // Room for a dense block of MIDI, so the filter never grows its buffer while playing.
    reserveMidiFilterScratch(std::max(4096, 64 * blockLength));
    pieceMidi.ensureSize((size_t)std::max(4096, 64 * blockLength));
    maxHostBlock = blockLength;
    pitchBendUniform = modWheelUniform = aftertouchUniform = false;
    setBlocks(blockSize);
    updateChordSamples();
    prepareOutputStage();
    probe.prepare(blockSize, sampleRate);
    guard.prepare(internalRate);
}

void ZimlaEngine::releaseResources()
{
    const juce::ScopedLock engineLock(*this);
    voiceThreads.stop();
    if (isPrepared())
        settleVoicesForRestart();
    freeBuffers();
}

/** Before the buffers go: ends the released voices and keeps what the held ones need to go
    on at the next start (restartCarry). Engine lock held. */
void ZimlaEngine::settleVoicesForRestart()
{
    // A voice's timers, envelopes and phases live in buffers that are about to go. A released
    // voice is let go: restarted from zeroed timers it would play its release again, out of
    // nothing, at the next start. A held or sustained one is a key the host may still hold; it
    // keeps the last values of its running signals, so it goes on where it stood and still ends
    // at its note-off. (Their events still waiting for a block stay queued.)
    // The newest sample: the last block's, or the one before it when the last had no samples.
    const int last = std::min(sampleCount > 0 ? sampleCount : previousSampleCount, blockSize) - 1;
    auto lastOf = [last](const Buffer& b, double otherwise)
    { return last >= 0 && last < (int)b.size() ? b[(size_t)last] : otherwise; };
    bool anySounding = false;
    for (int v = 0; v < voiceCount; ++v)
    {
        auto& carried = restartCarry[v];
        auto& state = voices.voiceStates[v].state;
        carried.keep = state == voiceHeld || state == voiceSustained;
        if (state == voiceReleased)
            state = voiceIdle;
        if (state == voiceIdle)
        {
            // Its render state as on a new instance.
            voiceGain[v] = 1.0;
            filterRing[v] = 0;
            for (int i = 0; i < 3; ++i)
                filterX[v][i] = filterY[v][i] = filterS[v][i] = 0.0;
            for (int k = 0; k < numSlots; ++k)
            {
                envelopeHold[v][k] = false;
                releaseLevel[v][k] = 0.0;
            }
            velocityFilledWholeBlock[v] = false;
            auto& requests = voices.requests;
            requests.restartNoteTime[v] = requests.restartReleaseTime[v] = requests.clearFilterHistory[v] =
                false;
        }
        anySounding = anySounding || carried.keep || !voices.pendingEvents[v].empty();
        if (!carried.keep)
            continue;
        carried.noteTime = lastOf(noteTime[v], 0.0);
        carried.frequency = lastOf(frequencyBuffer[v], 440.0);
        for (int k = 0; k < numSlots; ++k)
        {
            carried.phase[k] = lastOf(vcoPhase[v][k], 0.0);
            carried.envelope[k] = lastOf(envOutput[v][k], 0.0);
        }
    }
    // What the formulas remember of a voice that starts afresh goes with it, so that its next
    // note plays as on a new instance.
    program->forEachSlotInOrder(
        [this](CFormulEdit& slot)
        {
            if (!slot.anal || slot.anal->nodes == nullptr)
                return;
            for (int i = 0; i < slot.anal->nodeCount; ++i)
                for (int v = 0; v < voiceCount; ++v)
                    if (!restartCarry[v].keep)
                    {
                        dataAnal& n = slot.anal->nodes[i];
                        std::memset(&n.hfState[v], 0, sizeof(n.hfState[v]));
                        n.hfRing[v] = n.waveLevel[v] = n.heldNoiseLeft[v] = 0;
                        n.heldNoise[v] = n.wavePhase[v] = 0.0;
                        n.uniform[v] = false;
                    }
        });
    // The monophonic renderer's timers go on for the voice it renders.
    carriedPhraseTime = anySounding ? lastOf(phraseTime, 0.0) : 0.0;
    carriedKeyTime = anySounding ? lastOf(keyTime, 0.0) : 0.0;
    // Nothing sounds and nothing waits: the next start allocates as a new instance does.
    if (!anySounding)
    {
        voices.startAfresh();
    }
}

void ZimlaEngine::allocateBuffers()
{
    const auto n = (size_t)blockSize;
    auto make = [n](Buffer& b, double value) { b.assign(n, value); };

    for (int v = 0; v < voiceCount; ++v)
    {
        make(voiceOutput[v], 0.0);
        make(fadeWave[v], 0.0);
        // A voice still held over a restart goes on from its last values (settleVoicesForRestart);
        // its phases are drawn all the same, so that the other voices draw what they would.
        const auto& carried = restartCarry[v];
        for (int k = 0; k < numSlots; ++k)
        {
            // Each oscillator starts at a random phase, held over the first block.
            const double drawn = (engineRandom.next() % 1000) * 0.001;
            make(vcoPhase[v][k], carried.keep ? carried.phase[k] : drawn);
            make(envOutput[v][k], carried.keep ? carried.envelope[k] : 0.0);
        }
        make(frequencyBuffer[v], carried.keep ? carried.frequency : 440.0);
        make(keyTrackBuffer[v], 0.0);
        make(velocityBuffer[v], 0.0);
        make(noteTime[v], carried.keep ? carried.noteTime : 0.0);
        make(releaseTime[v], 0.0);
        make(filterOmega2[v], 0.0);
        make(filterDamping[v], 0.0);
        make(filterDamping1[v], 0.0);
        make(envelopeTimeScratch[v][0], 0.0);
        make(envelopeTimeScratch[v][1], 0.0);
        for (auto& b : heldY[v])
            make(b, 0.0);
    }
    make(mixBuffer, 0.0);
    make(silence, 0.0);
    for (int k = 0; k < numSlots; ++k)
        make(sliderBuffers[k], sliderValues[k]);
    for (auto* b : {&absoluteTime, &barPhase, &pitchBendBuffer, &modWheelBuffer, &aftertouchBuffer})
        make(*b, 0.0);
    make(phraseTime, carriedPhraseTime);
    make(keyTime, carriedKeyTime);
    for (auto& carried : restartCarry)
        carried.keep = false;
    carriedPhraseTime = carriedKeyTime = 0.0;
}

void ZimlaEngine::freeBuffers()
{
    auto release = [](Buffer& b) { Buffer().swap(b); };
    for (int v = 0; v < voiceCount; ++v)
    {
        release(voiceOutput[v]);
        release(fadeWave[v]);
        for (int k = 0; k < numSlots; ++k)
        {
            release(vcoPhase[v][k]);
            release(envOutput[v][k]);
        }
        for (auto* b : {&frequencyBuffer[v], &keyTrackBuffer[v], &velocityBuffer[v], &noteTime[v],
                        &releaseTime[v], &filterOmega2[v], &filterDamping[v], &filterDamping1[v],
                        &envelopeTimeScratch[v][0], &envelopeTimeScratch[v][1]})
            release(*b);
        for (auto& b : heldY[v])
            release(b);
    }
    for (auto& b : sliderBuffers)
        release(b);
    for (auto* b : {&mixBuffer, &silence, &phraseTime, &keyTime, &absoluteTime, &barPhase, &pitchBendBuffer,
                    &modWheelBuffer, &aftertouchBuffer})
        release(*b);
    expression.release();
    refreshVoiceInputs();
}
