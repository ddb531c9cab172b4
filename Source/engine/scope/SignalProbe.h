// The scope's tap on the engine. While a window asks for a signal, the audio thread copies the
// probed voice's samples of that signal, the voice's VCO1 phase (for the trigger) and the
// instrument's output into a fixed single-producer, single-consumer FIFO; the window drains it
// on its timer. Nothing here allocates, locks or waits on the audio thread, and with no window
// asking, a block costs one relaxed atomic load.
#pragma once

#include "engine/scope/ScopeTypes.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

class SignalProbe
{
public:
    /** One internal sample: the probed signal, VCO1's phase of the probed voice (-1 when the
        sound has no VCO1: the trace then runs free) and the instrument's output. */
    struct Frame
    {
        float value = 0.0f, phase = -1.0f, output = 0.0f;
    };
    /** About 0.37 s at the raised internal rate: far more than a 30 Hz timer needs. */
    static constexpr int fifoFrames = 1 << 15;

    SignalProbe();

    // ---- Message thread ------------------------------------------------------------------
    /** Starts copying `point` from the next block on; ProbePoint::off stops it. */
    void setPoint(ProbePoint point);
    ProbePoint point() const { return ProbePoint::fromCode(requested.load(std::memory_order_relaxed)); }
    /** Moves up to `max` frames, oldest first, into `dest`; returns how many. */
    int read(Frame* dest, int max);
    /** Drops what waits in the FIFO (after a change of point, so old samples are not shown). */
    void discard();
    ProbedVoice probedVoice() const;
    BlockLoad load() const;

    // ---- prepareToPlay (message thread, not while rendering) --------------------------------
    void prepare(int blockSize, double hostRate);

    // ---- Audio thread, inside processBlock -------------------------------------------------
    /** The block's one look at the request: true when this block probes. Notes the time. */
    bool beginBlock();
    /** A note started on `voice` during the block: the probe follows it. */
    void noteStarted(int voice, int note)
    {
        voice_ = voice;
        note_ = note;
    }
    /** Whether the voice renderers copy this block, and from which voice; the point's kind. */
    bool capturing() const { return capturing_; }
    int voice() const { return voice_; }
    ProbePoint blockPoint() const { return blockPoint_; }
    /** Renderer of the probed voice (audio or voice thread): copies [from, to) of `signal`
        (null: zeros) scaled by `scale`, and of VCO1's phase (null: none). */
    void capture(int from, int to, const double* signal, double scale, const double* phase);
    /** After the mix: pushes the block's frames with the output, publishes the voice and the
        load. `hostSamples` is the host block's length. */
    void endBlock(const double* mix, int sampleCount, int hostSamples);

private:
    std::atomic<int> requested{0};
    juce::AbstractFifo fifo{fifoFrames};
    std::vector<Frame> frames;

    // Audio thread (the renderers of the probed voice write the scratch between the block's
    // start and done events).
    bool capturing_ = false;
    ProbePoint blockPoint_;
    int voice_ = -1, note_ = -1;
    std::vector<float> valueScratch, phaseScratch;
    double hostRate = 44100.0;
    juce::int64 blockStartTicks = 0;
    double busySeconds = 0.0, coveredSeconds = 0.0, peakShare = 0.0;

    std::atomic<int> publishedVoice{-1}, publishedNote{-1};
    std::atomic<double> publishedAverage{0.0}, publishedPeak{0.0};
};
