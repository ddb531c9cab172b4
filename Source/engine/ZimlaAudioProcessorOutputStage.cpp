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
    setLatencySamples(quality == OutputQuality::clean ? cleanStage.latencyHostSamples() : 0);
}

void ZimlaAudioProcessor::prepareOutputStage()
{
    cleanStage.prepare(internalRate, rateBand == doubleRate, rateBand == halfRate, blockSize);
    appliedQuality = -1;
    setOutputQuality(OutputQuality(outputQuality.load()));
}

void ZimlaAudioProcessor::beginOutputStageBlock()
{
    const int quality = outputQuality;
    // A converter's history from before a switch belongs to another signal path.
    if (quality != appliedQuality)
    {
        cleanStage.reset();
        appliedQuality = quality;
    }
    cleanBlock = quality == (int)OutputQuality::clean;
}

const double* ZimlaAudioProcessor::filterSegmentClean(int v, int from, int to, const double* wave)
{
    const int type = filterType;
    if (type < filterLowPass12 || type > filterHighPass)
        return wave;
    freqSlot->anal->evaluate(v, from, to);
    resoSlot->anal->evaluate(v, from, to);
    const double* fq = freqSlot->anal->root()->outputs[v];
    const double* rs = resoSlot->anal->root()->outputs[v];

    // The sections keep their two states where the classic filter keeps its histories, so that
    // a new note and a new sound clear them the same way. The classic coefficient buffers are
    // not needed here; the filtered segment goes into one of them.
    StateVariableFilter first{filterS[v][0], filterS[v][1]}, second{filterY[v][0], filterY[v][1]};
    double* out = filterOmega2[v].data();
    const double piOverRate = std::numbers::pi / (double)internalRate;
    constexpr double sqrt2 = std::numbers::sqrt2;
    double lastF = -1.0, g = 0.0;
    for (int i = from; i < to; ++i)
    {
        // The same ranges as the classic filter: 40 Hz to 20 kHz (NaN 40), resonance 0..1 (NaN 0);
        // the damping maps the resonance as the classic filter does, sqrt 2 (Butterworth) at 0.
        const double f = fq[i] >= 40.0 ? std::min(fq[i], 20000.0) : 40.0;
        const double u = rs[i] >= 0.0 ? std::min(rs[i], 1.0) : 0.0;
        if (f != lastF)
        {
            g = std::tan(piOverRate * f);
            lastF = f;
        }
        const double k = (1.0 - u) * sqrt2;
        const double x = wave[i];
        switch (type)
        {
            case filterLowPass12:
                out[i] = second.lowPass(x, g, second.limitedDamping(k));
                break;
            case filterLowPass24:
            {
                const double k1 = (1.0 - std::min(u, 0.9)) * sqrt2;
                const double z = first.lowPass(x, g, first.limitedDamping(k1));
                out[i] = second.lowPass(z, g, second.limitedDamping(k));
                break;
            }
            case filterBandPass:
                out[i] = k * second.tick(x, g, k).bandPass; // unity gain at the centre
                break;
            default: // filterHighPass
                out[i] = second.tick(x, g, second.limitedDamping(k)).highPass;
                break;
        }
    }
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
    double k[6];
    for (int s = 0; s < 6; ++s)
        k[s] = hfDamping[s] / std::sqrt(hfOmega2);
    StateVariableFilter sections[6][2];
    for (int s = 0; s < 6; ++s)
        for (int o = 0; o < 2; ++o)
            sections[s][o] = {state[s][o][0], state[s][o][1]};

    for (int i = first; i < end; ++i)
    {
        double y[2] = {in[0][i], in[1][i]};
        for (int s = 0; s < 6; ++s)
            for (int o = 0; o < 2; ++o)
                y[o] = sections[s][o].lowPass(y[o], g, k[s]);
        out[i] = y[0] * y[1];
    }

    for (int s = 0; s < 6; ++s)
        for (int o = 0; o < 2; ++o)
        {
            state[s][o][0] = sections[s][o].ic1;
            state[s][o][1] = sections[s][o].ic2;
        }
}
