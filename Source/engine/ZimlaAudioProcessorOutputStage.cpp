// The output quality: the choice between the classic output stage and the clean one, and the
// clean mode's own parts of the render path: its voice filters, its high-frequency product and
// the stage after the mix (engine/CleanOutputStage).
#include "engine/StateVariableFilter.h"
#include "engine/ZimlaAudioProcessor.h"

#include <algorithm>
#include <cmath>
#include <numbers>

void ZimlaAudioProcessor::setOutputQuality(OutputQuality quality)
{
    outputQuality = (int)quality;
    if (followRateNeed())
        return; // the output stage was prepared again, latency included
    reportLatency();
}

void ZimlaAudioProcessor::reportLatency()
{
    setLatencySamples(outputQuality == (int)OutputQuality::clean ? cleanStage.latencyHostSamples() : 0);
}

bool ZimlaAudioProcessor::wantsRaisedRate() const
{
    return !runAtHostRate && outputQuality == (int)OutputQuality::clean && soundNeedsRaisedRate();
}

bool ZimlaAudioProcessor::followRateNeed()
{
    const juce::ScopedLock engineLock(*this);
    const bool want = wantsRaisedRate();
    if (want == raisedRate)
        return false;
    raisedRate = want;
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

void ZimlaAudioProcessor::prepareOutputStage()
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

void ZimlaAudioProcessor::beginOutputStageBlock()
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

namespace
{
constexpr double sqrt2 = std::numbers::sqrt2;

/** The clean voice filter's coefficients for a segment, from its cutoff (Hz) and resonance
    buffers: cutoff coefficient g, damping k and the sections' gain. */
void voiceFilterCoefficients(const double* __restrict fq, const double* __restrict rs, double* __restrict gs,
                             double* __restrict ks, double* __restrict as, int from, int to,
                             double ratioPerHz)
{
    for (int i = from; i < to; ++i)
    {
        // The same ranges as the classic filter: 40 Hz to 20 kHz (NaN 40), resonance 0..1 (NaN 0);
        // the damping maps the resonance as the classic filter does, sqrt 2 (Butterworth) at 0.
        const double fi = fq[i], ui = rs[i];
        const double f = fi >= 40.0 ? std::min(fi, 20000.0) : 40.0;
        const double u = ui >= 0.0 ? std::min(ui, 1.0) : 0.0;
        const double g = svfCutoffOfRatio(f * ratioPerHz);
        const double k = (1.0 - u) * sqrt2;
        gs[i] = g;
        ks[i] = k;
        as[i] = StateVariableFilter::gain(g, k);
    }
}
} // namespace

const double* ZimlaAudioProcessor::filterSegmentClean(int v, int from, int to, const double* wave)
{
    const int type = filterType;
    if (type < filterLowPass12 || type > filterHighPass)
        return wave;
    const SoundProgram& sound = *program;
    sound.frequency()->anal->evaluate(v, from, to);
    sound.resonance()->anal->evaluate(v, from, to);
    const dataAnal& fRoot = *sound.frequency()->anal->root();
    const dataAnal& rRoot = *sound.resonance()->anal->root();

    // The coefficients first, in a loop without a recursion that the compiler vectorises, into
    // the classic filter's coefficient buffers, which clean mode does not use otherwise; with
    // one corner and resonance over the segment, once. The filtered segment then replaces the
    // cutoff coefficients, sample by sample.
    double* gs = filterOmega2[v].data();
    double* ks = filterDamping[v].data();
    double* as = filterDamping1[v].data();
    const bool steady = fRoot.uniform[v] && rRoot.uniform[v];
    voiceFilterCoefficients(fRoot.outputs[v], rRoot.outputs[v], gs, ks, as, from, steady ? from + 1 : to,
                            1.0 / (double)internalRate);

    // The sections keep their two states where the classic filter keeps its histories, so that
    // a new note and a new sound clear them the same way.
    StateVariableFilter first{filterS[v][0], filterS[v][1]}, second{filterY[v][0], filterY[v][1]};
    double* out = gs;
    // `at` gives a sample's coefficients: its own, or the segment's, held apart from the buffer
    // the output overwrites, when they are steady.
    struct Coefficients
    {
        double g, k, a1;
    };
    auto run = [&](auto at)
    {
        switch (type)
        {
            case filterLowPass12:
                for (int i = from; i < to; ++i)
                {
                    auto [g, k, a1] = at(i);
                    second.limitDamping(g, k, a1);
                    out[i] = second.lowPass(wave[i], g, a1);
                }
                break;
            case filterLowPass24:
            {
                // The first section's resonance stops at 0.9, so the pair cannot ring twice over.
                constexpr double leastFirstDamping = (1.0 - 0.9) * sqrt2;
                for (int i = from; i < to; ++i)
                {
                    auto [g, k, a1] = at(i);
                    double k1 = k, a11 = a1;
                    if (k1 < leastFirstDamping)
                    {
                        k1 = leastFirstDamping;
                        a11 = StateVariableFilter::gain(g, k1);
                    }
                    first.limitDamping(g, k1, a11);
                    second.limitDamping(g, k, a1);
                    out[i] = second.lowPass(first.lowPass(wave[i], g, a11), g, a1);
                }
                break;
            }
            case filterBandPass:
                for (int i = from; i < to; ++i)
                {
                    const auto [g, k, a1] = at(i);
                    out[i] = k * second.tick(wave[i], g, k, a1).bandPass; // unity gain at the centre
                }
                break;
            default: // filterHighPass
                for (int i = from; i < to; ++i)
                {
                    auto [g, k, a1] = at(i);
                    second.limitDamping(g, k, a1);
                    out[i] = second.tick(wave[i], g, k, a1).highPass;
                }
                break;
        }
    };
    if (steady)
        run([c = Coefficients{gs[from], ks[from], as[from]}](int) { return c; });
    else
        run([gs, ks, as](int i) { return Coefficients{gs[i], ks[i], as[i]}; });
    filterS[v][0] = first.ic1;
    filterS[v][1] = first.ic2;
    filterY[v][0] = second.ic1;
    filterY[v][1] = second.ic2;
    return out;
}

void ZimlaAudioProcessor::timesFuncHFClean(double (*state)[2][3], dataAnal* nodes, int node, int voice,
                                           int first, int end)
{
    dataAnal& n = nodes[node];
    const double* in[2] = {nodes[n.operand1].outputs[voice], nodes[n.operand2].outputs[voice]};
    double* out = n.ownBuffers[voice];

    // Six sections of the twelve-pole Butterworth at 138 000 rad/s, each designed for the
    // internal rate; a section's damping is its analog damping term over the corner.
    const double g = svfCutoff(std::sqrt(hfOmega2), (double)internalRate);
    double a1[6];
    for (int s = 0; s < 6; ++s)
        a1[s] = StateVariableFilter::gain(g, hfDamping[s] / std::sqrt(hfOmega2));
    StateVariableFilter sections[6][2];
    for (int s = 0; s < 6; ++s)
        for (int o = 0; o < 2; ++o)
            sections[s][o] = {state[s][o][0], state[s][o][1]};

    for (int i = first; i < end; ++i)
    {
        double y[2] = {in[0][i], in[1][i]};
        for (int s = 0; s < 6; ++s)
            for (int o = 0; o < 2; ++o)
                y[o] = sections[s][o].lowPass(y[o], g, a1[s]);
        out[i] = y[0] * y[1];
    }

    for (int s = 0; s < 6; ++s)
        for (int o = 0; o < 2; ++o)
        {
            state[s][o][0] = sections[s][o].ic1;
            state[s][o][1] = sections[s][o].ic2;
        }
}
