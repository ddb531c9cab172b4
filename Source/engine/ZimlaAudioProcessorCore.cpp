// Processor core: construction with the fixed tables and slots, preparing and releasing
// playback with every per-block buffer, and the allocation pass over the formula slots.
#include "engine/ZimlaAudioProcessor.h"

#include "engine/ZimlaHostParameter.h"

#include <algorithm>

const double ZimlaAudioProcessor::hfDamping[6] = {273638.78173917165, 254990.75097311515, 218965.52192038094,
                                                  168018.1544064069,  105620.6273327648,  36025.229052734285};

ZimlaAudioProcessor::ZimlaAudioProcessor()
    // An instrument without an audio input: a host that finds one takes the plug-in for an
    // effect. The output is stereo, its right channel a copy of the left.
    : LYDAudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true))
{
    // Equal temperament from MIDI note 0, built a major third (four notes) at a time.
    double x = 8.175798915636872;
    for (int g = 0; g < 32; ++g)
    {
        noteFrequency[4 * g] = (float)x;
        noteFrequency[4 * g + 1] = (float)(x * 1.059463094359);
        noteFrequency[4 * g + 2] = (float)(x * 1.1224620483087473);
        noteFrequency[4 * g + 3] = (float)(x * 1.1892071150017267);
        x *= 1.2599210498934685;
    }

    for (int v = 0; v < voiceCount; ++v)
        voiceGain[v] = 1.0;
    updateChordSamples();
    setRandomSeed(1);

    program = std::make_unique<SoundProgram>(*this);

    for (int i = 0; i < numParameters; ++i)
        addParameter(new ZimlaHostParameter(*this, i));
}

ZimlaAudioProcessor::~ZimlaAudioProcessor()
{
    releaseResources();
}

void ZimlaAudioProcessor::setRandomSeed(uint64_t seed)
{
    engineRandom.setSeed(seed);
    for (int v = 0; v < voiceCount; ++v)
        voiceRandom[v].setSeed(seed * (uint64_t)0x100000001B3 + (uint64_t)v + 1);
}

bool ZimlaAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo() &&
           layouts.getMainInputChannelSet().isDisabled();
}

void ZimlaAudioProcessor::prepareToPlay(double sampleRate, int blockLength)
{
    const juce::ScopedLock engineLock(*this);
    if (isPrepared())
        releaseResources();

    // A rate or block no host can mean leaves the processor unprepared: it outputs silence.
    if (!(sampleRate > 0.0 && sampleRate < 1.0e7) || blockLength < 1)
        return;

    raisedRate = wantsRaisedRate();
    prepareForRate(sampleRate, blockLength);
    startVoiceThreads();
}

void ZimlaAudioProcessor::prepareForRate(double sampleRate, int blockLength)
{
    LYDAudioProcessor::prepareToPlay(sampleRate, blockLength);
    sampleCount = previousSampleCount = blockSize;
    // The voice gain's fade-in and the smoothing operator step per sample: at the raised rate
    // they take the same time as at the usual one.
    rampStep = 0.001 * (double)usualInternalRate / (double)internalRate;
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
    reserveAllocationCapacity();
    // Room for a dense block of MIDI, so the filter never grows its buffer while playing.
    reserveMidiFilterScratch(std::max(4096, 64 * blockLength));
    pieceMidi.ensureSize((size_t)std::max(4096, 64 * blockLength));
    maxHostBlock = blockLength;
    pitchBendUniform = modWheelUniform = aftertouchUniform = false;
    setBlocks(blockSize);
    updateChordSamples();
    prepareOutputStage();
}

void ZimlaAudioProcessor::releaseResources()
{
    const juce::ScopedLock engineLock(*this);
    stopVoiceThreads();
    freeBuffers();
}

void ZimlaAudioProcessor::allocateBuffers()
{
    const auto n = (size_t)blockSize;
    auto make = [n](Buffer& b, double value) { b.assign(n, value); };

    for (int v = 0; v < voiceCount; ++v)
    {
        make(voiceOutput[v], 0.0);
        make(fadeWave[v], 0.0);
        for (int k = 0; k < numSlots; ++k)
        {
            // Each oscillator starts at a random phase, held over the first block.
            make(vcoPhase[v][k], (engineRandom.next() % 1000) * 0.001);
            make(envOutput[v][k], 0.0);
        }
        make(frequencyBuffer[v], 440.0);
        make(keyTrackBuffer[v], 0.0);
        make(velocityBuffer[v], 0.0);
        make(noteTime[v], 0.0);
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
    for (int k = 0; k < numSlots; ++k)
        make(sliderBuffers[k], sliderValues[k]);
    for (auto* b : {&phraseTime, &keyTime, &absoluteTime, &barPhase, &pitchBendBuffer, &modWheelBuffer,
                    &aftertouchBuffer})
        make(*b, 0.0);
}

void ZimlaAudioProcessor::freeBuffers()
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
    for (auto* b : {&mixBuffer, &phraseTime, &keyTime, &absoluteTime, &barPhase, &pitchBendBuffer,
                    &modWheelBuffer, &aftertouchBuffer})
        release(*b);
}
