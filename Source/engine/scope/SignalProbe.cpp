/*
 * Carries one chosen signal, its phase and the output mix from the audio thread to a reader
 * through a FIFO, and measures how long the captured blocks take. setPoint leaves a request that
 * beginBlock picks up, so the point stays fixed within a block. capture then fills the scratch
 * buffers, and endBlock joins them with the mix and queues the frames. endBlock relies on a
 * beginBlock that returned true, which sets the start time and clears the scratch.
 */
#include "engine/scope/SignalProbe.h"

#include <algorithm>

SignalProbe::SignalProbe() : frames((size_t)fifoFrames) {}

void SignalProbe::setPoint(ProbePoint point)
{
    // Kind and number travel in one int, so a reader cannot see half a change: VCO3 is 1 * 16 + 3
    // = 19, and fromCode splits it again.
    requested.store(point.code(), std::memory_order_relaxed);
}

int SignalProbe::read(Frame* dest, int max)
{
    const auto scope = fifo.read(std::min(max, fifo.getNumReady()));
    std::copy_n(frames.data() + scope.startIndex1, scope.blockSize1, dest);
    // The ready frames may run past the end of the ring, so the second run continues at its start.
    // The frames count as read when scope is destroyed, after both copies.
    std::copy_n(frames.data() + scope.startIndex2, scope.blockSize2, dest + scope.blockSize1);
    return scope.blockSize1 + scope.blockSize2;
}

void SignalProbe::discard()
{
    // Reading is the consumer's side of the FIFO: the audio thread may go on writing meanwhile.
    const int ready = fifo.getNumReady();
    const auto scope = fifo.read(ready);
    juce::ignoreUnused(scope);
}

ProbedVoice SignalProbe::probedVoice() const
{
    return {publishedVoice.load(std::memory_order_relaxed), publishedNote.load(std::memory_order_relaxed)};
}

BlockLoad SignalProbe::load() const
{
    return {publishedAverage.load(std::memory_order_relaxed), publishedPeak.load(std::memory_order_relaxed)};
}

void SignalProbe::prepare(int blockSize, double rate)
{
    valueScratch.assign((size_t)std::max(1, blockSize), 0.0f);
    // A phase lies in 0..1, so -1 marks a sample that has none.
    phaseScratch.assign((size_t)std::max(1, blockSize), -1.0f);
    hostRate = rate > 0.0 ? rate : 44100.0;
}

bool SignalProbe::beginBlock()
{
    const int code = requested.load(std::memory_order_relaxed);
    capturing_ = code != 0 && !valueScratch.empty();
    if (!capturing_)
        return false;
    blockPoint_ = ProbePoint::fromCode(code);
    blockStartTicks = juce::Time::getHighResolutionTicks();
    // Samples where the probed voice is idle (or was not rendered) read as silence.
    std::fill(valueScratch.begin(), valueScratch.end(), 0.0f);
    std::fill(phaseScratch.begin(), phaseScratch.end(), -1.0f);
    return true;
}

// Fills [from, to), cut to the scratch size. A null signal writes silence, while a null phase
// leaves the -1 set by beginBlock.
void SignalProbe::capture(int from, int to, const double* signal, double scale, const double* phase)
{
    to = std::min(to, (int)valueScratch.size());
    for (int i = from; i < to; ++i)
        valueScratch[(size_t)i] = signal != nullptr ? (float)(signal[i] * scale) : 0.0f;
    if (phase != nullptr)
        for (int i = from; i < to; ++i)
            phaseScratch[(size_t)i] = (float)phase[i];
}

void SignalProbe::endBlock(const double* mix, int sampleCount, int hostSamples)
{
    sampleCount = std::min(sampleCount, (int)valueScratch.size());
    const bool probingOutput = blockPoint_.kind == ProbePoint::output;
    // A window that stopped draining (hidden, or slow) loses the newest samples, never the
    // audio thread's time.
    const auto scope = fifo.write(std::min(sampleCount, fifo.getFreeSpace()));
    // Copies count samples from offset in the block to start in the ring. If 100 samples meet 30
    // slots before the ring's end, the runs are 30 at offset 0 and 70 at offset 30.
    auto put = [&](int start, int count, int offset)
    {
        for (int j = 0; j < count; ++j)
        {
            const int i = offset + j;
            const float out = (float)mix[i];
            frames[(size_t)(start + j)] = {probingOutput ? out : valueScratch[(size_t)i],
                                           phaseScratch[(size_t)i], out};
        }
    };
    put(scope.startIndex1, scope.blockSize1, 0);
    put(scope.startIndex2, scope.blockSize2, scope.blockSize1);

    publishedVoice.store(voice_, std::memory_order_relaxed);
    publishedNote.store(note_, std::memory_order_relaxed);

    // The load: busy time over the time the blocks cover, published about once a second.
    const double busy =
        juce::Time::highResolutionTicksToSeconds(juce::Time::getHighResolutionTicks() - blockStartTicks);
    // 441 host samples at 44100 cover 10 ms, so a block busy for 2 ms has a share of 0.2.
    const double covered = hostSamples / hostRate;
    busySeconds += busy;
    coveredSeconds += covered;
    if (covered > 0.0)
        peakShare = std::max(peakShare, busy / covered);
    if (coveredSeconds >= 1.0)
    {
        publishedAverage.store(busySeconds / coveredSeconds, std::memory_order_relaxed);
        publishedPeak.store(peakShare, std::memory_order_relaxed);
        // The peak starts afresh too, so one slow block shows only in the figures of its own
        // period.
        busySeconds = coveredSeconds = peakShare = 0.0;
    }
}
