// What each voice's renderer keeps across blocks: the filter's history and gain, the envelopes'
// holds and release levels, their time axes, which inputs hold one value over the segment, the
// fade out of a replaced program, and the voice's random generator. Written only by the
// renderer of that voice (the audio thread or the voice's thread). Part of the engine
// (ZimlaEngine::renderState()).
#pragma once

#include "common/PerVoice.h"
#include "common/RandomGenerator.h"
#include "common/SoundTypes.h"

struct VoiceRenderState
{
    using Buffer = SampleBuffer;

    PerVoice<double[3]> filterX, filterY, filterS;
    PerVoice<int> filterRing;
    PerVoice<double> voiceGain;
    /** Clean mode: how many samples a released voice's output has stayed inaudible, counted to
        end the voice before its release fade does (endSilentRelease). */
    PerVoice<int> silentReleaseSamples;
    PerVoice<bool[slotCount]> envelopeHold;
    PerVoice<double[slotCount]> releaseLevel;
    Buffer envelopeTimeScratch[voiceCount][2]; // log time axes of a segment, per time base
    PerVoice<bool[2]> envelopeTimeReady;
    PerVoice<bool> velocityFilledWholeBlock;

    /** Which inputs of the formulas hold one value over the segment a voice is rendering, so
        that formulas reading them compute one value for it. Set while the renderer computes a
        segment and cleared after it: a formula evaluated by anyone else sees none of them. */
    struct SegmentUniformity
    {
        bool frequency = false, keyTrack = false, velocity = false;
        /** The slider and controller buffers are as the block filled them. */
        bool blockSignals = false;
        bool envelope[slotCount] = {};
        bool y[slotCount] = {};
    };
    PerVoice<SegmentUniformity> segmentUniform;

    /** How long sounding voices fade from the old program's waveform to the new one's after
        an exchange that changed the sound: a step would click, and a raised cosine over 10 ms
        keeps the change below 100 Hz; short enough to sound immediate and to keep the double
        computation brief. fadeLeft counts each voice's remaining samples. */
    static constexpr double fadeSeconds = 0.010;
    PerVoice<int> fadeLeft;
    int fadeLength = 1;
    Buffer fadeWave[voiceCount];

    /** One generator per voice for what its renderer draws (noise, note values applied on a
        voice thread), so that threaded rendering draws what serial rendering draws. */
    PerVoice<RandomGenerator> voiceRandom;

    /** The last values of a voice held over a release and new start (releaseResources, then
        prepareToPlay), for the buffers allocated anew. Message thread, engine lock held. */
    struct RestartCarry
    {
        bool keep = false;
        double noteTime = 0.0, frequency = 440.0, phase[slotCount] = {}, envelope[slotCount] = {};
    };
    RestartCarry restartCarry[voiceCount];
    double carriedPhraseTime = 0.0, carriedKeyTime = 0.0;
};
