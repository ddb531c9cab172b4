// The audio callback: MIDI to voice events and controller curves at the internal rate, the
// shared time and tempo signals, the voices (inline or on their threads), the mix with its
// saturation signal, clipping and volume, and the conversion back to the host rate.
#include "engine/ZimlaEngine.h"

#include "common/ControllerSteps.h"
#include "common/PhaseWrap.h"
#include "common/RangeChecks.h"
#include "common/VectorClones.h"

#include <cmath>

namespace
{
/** The four messages that reset the controllers when the host transport starts or stops. */
const juce::uint8 transportResetMessages[4][3] = {
    {0xE0, 0x00, 0x40}, // pitch bend to the centre
    {0xA0, 0x40, 0x00}, // key pressure 0
    {0xB0, 0x01, 0x00}, // modulation wheel 0
    {0xB0, 0x40, 0x00}, // sustain pedal up
};
} // namespace

/** The internal position of a host sample position, by rate band. */
int ZimlaEngine::internalPosition(int hostPosition) const
{
    if (rateBand == quadRate)
        return 4 * hostPosition;
    if (rateBand == doubleRate)
        return 2 * hostPosition;
    if (rateBand == sameRate)
        return hostPosition;
    // Each internal sample covers two host samples. After an odd block the first host sample
    // is the second half of a sample already played; it counts from the block's first sample,
    // so that the position does not depend on how the host cuts its blocks.
    return (hostPosition - (oddSampleCarry ? 1 : 0)) / 2;
}

void ZimlaEngine::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                               const HostTransport& transport)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();
    {
        // Before anything else, so that the source's events are taken (and, unprepared,
        // dropped with the rest) block by block and keep their positions in the whole block.
        const juce::ScopedLock engineLock(*this);
        if (timedMidiSource != nullptr && n > 0)
            timedMidiSource->addEventsForBlock(midi, n);
    }
    if (!isPrepared() || buffer.getNumChannels() < 1)
    {
        buffer.clear();
        midi.clear();
        return;
    }

    if (n <= maxHostBlock)
    {
        processHostBlock(buffer, midi, transport);
        return;
    }

    // A host block longer than announced is played in pieces that fit the buffers, each with
    // the MIDI of its own time span.
    for (int start = 0; start < n; start += maxHostBlock)
    {
        const int length = std::min(maxHostBlock, n - start);
        juce::AudioBuffer<float> piece(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                       length);
        pieceMidi.clear();
        for (const auto metadata : midi)
            if (metadata.samplePosition >= start && metadata.samplePosition < start + length)
                pieceMidi.addEvent(metadata.data, metadata.numBytes, metadata.samplePosition - start);
        processHostBlock(piece, pieceMidi, transport);
    }
    midi.clear();
}

void ZimlaEngine::handleMidiEvent(const juce::uint8* data, int size, int hostPosition)
{
    if (size < 1)
        return;
    const int q = std::clamp(internalPosition(hostPosition), 0, std::max(0, sampleCount - 1));
    const int status = data[0] & 0xF0;
    const int d1 = size > 1 ? data[1] & 0x7F : 0;
    const int d2 = size > 2 ? data[2] & 0x7F : 0;
    expression.take(data, size, q);

    if (status == 0x90 && size >= 3 && d2 > 0)
    {
        if (!keySounds[(size_t)d1]) // the tuning gives this key no degree
            return;
        voices.insertNote(d1, d2, q);
        if (probe.capturing())
            followStartedNote(d1, q);
    }
    else if ((status == 0x80 || status == 0x90) && size >= 3)
        voices.removeNote(d1, q);
    else if (status == 0xB0 && size >= 3 && d1 == 123)
    {
        for (int k = 0; k < 128; ++k)
            voices.removeNote(k, q);
    }
    else if (status == 0xB0 && size >= 3 && d1 == 64)
        voices.setSustainPedal(d2 > 63, q);

    auto append = [](std::vector<std::pair<int, double>>& events, int position, double value)
    {
        // A later value at the same sample replaces the earlier one, which would have filled
        // nothing; so the lists need no more than one entry per internal sample, the room they
        // have, however short the block. Beyond that (never, then) the latest value wins.
        if (!events.empty() && events.back().first == position)
            events.back().second = value;
        else if (events.size() < events.capacity())
            events.emplace_back(position, value);
        else
            events.back() = {position, value};
    };
    if (status == 0xB0 && size >= 3 && d1 == 1 && program->usesSymbol(SoundProgram::usedModWheel))
        append(modWheelEvents, q, d2 / 127.0);
    if (status == 0xE0 && size >= 3 && program->usesSymbol(SoundProgram::usedPitchBend))
    {
        const int v = d2 * 128 + d1;
        append(pitchBendEvents, q, v <= 8191 ? (v - 8192) / 8192.0 : (v - 8192) / 8191.0);
    }
    if (status == 0xA0 && size >= 3 && program->usesSymbol(SoundProgram::usedAftertouch))
        append(aftertouchEvents, q, d2 / 127.0);
}

void ZimlaEngine::fillControllerBuffer(std::vector<std::pair<int, double>>& events, Buffer& b, bool& uniform)
{
    fillControllerSteps(events, b.data(), b.size(), blockSize, uniform);
}

void ZimlaEngine::catchUpSliderBuffers()
{
    // A slider set while the previous block was rendering could not fill its buffer.
    for (int k = 0; k < numSlots; ++k)
        if (const double value = sliderValues[k]; sliderBuffers[k].front() != value)
            std::fill(sliderBuffers[k].begin(), sliderBuffers[k].end(), value);
}

void ZimlaEngine::processHostBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                   const HostTransport& transport)
{
    const int n = buffer.getNumSamples();
    const bool halving = rateBand == halfRate;
    const bool probing = probe.beginBlock(); // the block's one look at the scope

    // A block without internal samples (a one-sample host block that only plays the carried
    // half) writes nothing, so the previous sample stays where the last samples were written.
    if (sampleCount > 0)
        previousSampleCount = sampleCount;
    // From 176 kHz each internal sample makes two host samples. A block that begins with the
    // carried half of the previous block's last sample needs internal samples for the rest;
    // one that ends in the middle of a sample renders all of it and carries its second half.
    // Counted before the MIDI, whose positions must fit the block.
    sampleCount = halving ? (n + 1 - (oddSampleCarry ? 1 : 0)) / 2 : internalBlockFor(rateBand, n);

    FilterByMidiChannelAndNoteLimits(midi);

    const double bpm = transport.bpm > 0.0 ? transport.bpm : 120.0;
    const double numerator = transport.numerator > 0.0 ? transport.numerator : 4.0;
    const double denominator = transport.denominator > 0.0 ? transport.denominator : 4.0;
    const double ppq = transport.ppq;
    const bool playing = transport.playing && ppq > 0.0;

    // The transport's reset messages follow the block's own events, at the last event's time.
    bool sendTransportReset = false;
    if (playing != transportWasPlaying)
    {
        transportWasPlaying = playing;
        sendTransportReset = true;
    }

    const juce::ScopedLock engineLock(*this);
    lastWrittenSample = std::min(sampleCount > 0 ? sampleCount : previousSampleCount, blockSize) - 1;
    refreshVoiceInputs();
    catchUpSliderBuffers();
    expression.beginBlock();
    beginOutputStageBlock();

    int lastPosition = 0;
    for (const auto metadata : midi)
    {
        handleMidiEvent(metadata.data, metadata.numBytes, metadata.samplePosition);
        lastPosition = metadata.samplePosition;
    }
    if (sendTransportReset)
        for (const auto& message : transportResetMessages)
            handleMidiEvent(message, 3, lastPosition);

    fillControllerBuffer(pitchBendEvents, pitchBendBuffer, pitchBendUniform);
    fillControllerBuffer(modWheelEvents, modWheelBuffer, modWheelUniform);
    fillControllerBuffer(aftertouchEvents, aftertouchBuffer, aftertouchUniform);
    expression.fillBlock();
    if (probing)
        aimProbe();

    midi.clear();
    buffer.setNotClear();

    float* left = buffer.getWritePointer(0);
    if (halving && oddSampleCarry && n > 0)
        left[0] = (float)carriedSample;

    // The shared timelines run on sample by sample, a chain of additions the audio thread
    // computes alone while the voice threads wait for their block. A timeline no formula reads
    // (of the program playing, or the one it fades from) only moves its last sample on, by the
    // block at once, so that a formula that starts reading it finds it where it would be.
    const auto reads = [this](bool (SoundProgram::*readsTimeline)() const) {
        return (program.get()->*readsTimeline)() ||
               (fadingProgram && (fadingProgram.get()->*readsTimeline)());
    };
    if (sampleCount > 0)
    {
        double* at = absoluteTime.data();
        double t = previousSample(at, 0) + samplePeriod;
        if (reads(&SoundProgram::readsRunningTime))
            for (int i = 0; i < sampleCount; ++i, t += samplePeriod)
                at[i] = t;
        else
            at[sampleCount - 1] = t + (sampleCount - 1) * samplePeriod;
    }
    const double step = bpm * denominator * samplePeriod / (numerator * 240.0);
    if (sampleCount > 0)
    {
        double* bar = barPhase.data();
        double phase = playing ? denominator * ppq / (4.0 * numerator) : previousSample(bar, 0) + step;
        if (reads(&SoundProgram::readsBarPhase))
            for (int i = 0; i < sampleCount; ++i, phase += step)
            {
                phase = wrapPhase(phase);
                bar[i] = phase;
            }
        else
            bar[sampleCount - 1] = wrapPhase(phase + (sampleCount - 1) * step);
    }

    mixVoices(renderVoices());
    if (probing)
        probe.endBlock(mixBuffer.data(), sampleCount, n);

    double* mix = mixBuffer.data();
    if ((rateBand == doubleRate || rateBand == quadRate) && cleanBlock)
        cleanStage.decimate(mix, sampleCount, left);
    else if (rateBand == doubleRate)
    {
        for (int i = 0; i < n; ++i)
            left[i] = (float)((mix[2 * i] + mix[2 * i + 1]) * 0.5);
    }
    else if (halving && cleanBlock)
    {
        // Two host samples for each internal one; what the block cannot hold waits for the next.
        const int carry = oddSampleCarry ? 1 : 0;
        const double* up = cleanStage.interpolate(mix, sampleCount);
        for (int i = carry; i < n; ++i)
            left[i] = (float)up[i - carry];
        oddSampleCarry = carry + 2 * sampleCount - n == 1;
        if (oddSampleCarry)
            carriedSample = up[2 * sampleCount - 1];
    }
    else if (halving)
    {
        const int carry = oddSampleCarry ? 1 : 0;
        for (int i = carry; i < n; ++i)
            left[i] = (float)mix[(i - carry) / 2];
        if (n % 2 == 1)
        {
            oddSampleCarry = !oddSampleCarry;
            if (oddSampleCarry)
                carriedSample = mix[sampleCount - 1];
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
            left[i] = (float)mix[i];
    }

    for (auto* events : {&pitchBendEvents, &modWheelEvents, &aftertouchEvents})
    {
        const auto last = events->back();
        events->clear();
        events->emplace_back(0, last.second);
    }
    expression.endBlock();
    for (auto& b : sliderBuffers)
        if (b.back() != b.front())
            std::fill(b.begin(), b.end(), b.back());

    for (int c = 1; c < buffer.getNumChannels(); ++c)
        buffer.copyFrom(c, 0, buffer, 0, 0, n);

    if (voices.mode() == monopolyMode)
        voices.shiftChordWindow(sampleCount);
}

/** Returns how many voices, from voice 0 on, are already in mixBuffer. */
int ZimlaEngine::renderVoices()
{
    if (voices.mode() == monophonicMode)
    {
        processReplacing(voices.renderedMonoVoice());
        return 0;
    }
    // A block with no voice to render (no key held, every release over) is not worth a
    // hand-off: it renders as a serial block, without the pool's shared words or clock reads.
    bool anyVoiceToRender = false;
    for (int v = 0; v < voiceCount; ++v)
        anyVoiceToRender |= !isQuietVoice(v);
    if (multiThread && voiceThreads.isRunning() && anyVoiceToRender)
        return renderVoicesThreaded();
    for (int v = 0; v < voiceCount; ++v)
        processReplacing(v);
    std::fill(mixBuffer.data(), mixBuffer.data() + sampleCount, 0.0);
    return 0;
}

ZIMLA_VECTOR_CLONES
void ZimlaEngine::mixVoices(int premixedVoices)
{
    double* __restrict mix = mixBuffer.data();
    const double gain = volume;
    juce::uint64 clipped = 0;
    // The sum first, voice after voice in voice order, in loops without a branch that the
    // compiler vectorises: each sample gets the additions of a sum over the voices, in the
    // same order. The voices already added while the workers finished are left out.
    if (voices.mode() == monophonicMode)
        std::copy(voiceOutput[voices.renderedMonoVoice()].data(),
                  voiceOutput[voices.renderedMonoVoice()].data() + sampleCount, mix);
    else
        for (int v = premixedVoices; v < voiceCount; ++v)
        {
            const double* __restrict out = voiceOutput[v].data();
            for (int i = 0; i < sampleCount; ++i)
                mix[i] += out[i];
        }
    // Most blocks stay within the saturation mark: then nothing is counted or clipped, and the
    // loop below is the gain alone, in a loop that vectorises.
    const int n = sampleCount;
    if (!anyInRange(0, n, [mix](int i) { return !((mix[i] <= 0.85) & (mix[i] >= -0.85)); }))
    {
        if (cleanBlock)
            clipped = cleanStage.shapeMix(mix, n, gain);
        else
            for (int i = 0; i < n; ++i)
                mix[i] *= gain;
        if (clipped != 0)
            clippedSamples.fetch_add(clipped, std::memory_order_relaxed);
        return;
    }
    for (int i = 0; i < sampleCount; ++i)
    {
        double s = mix[i];
        if (s > 0.85 || !(s >= -0.85))
        {
            if (!std::isfinite(s))
                nonFiniteSamples.fetch_add(1, std::memory_order_relaxed);
            saturatedSamples.fetch_add(1, std::memory_order_relaxed);
            saturationSignal.store(true, std::memory_order_relaxed);
        }
        if (cleanBlock)
        {
            mix[i] = s; // limited below, after the DC blocker
            continue;
        }
        if (s > 1.0)
        {
            s = 1.0;
            ++clipped;
        }
        else if (!(s >= -1.0))
        {
            s = -1.0;
            ++clipped;
        }
        mix[i] = s * gain;
    }
    if (cleanBlock)
        clipped = cleanStage.shapeMix(mix, sampleCount, gain);
    if (clipped != 0)
        clippedSamples.fetch_add(clipped, std::memory_order_relaxed);
}
