// The high-frequency product: each operand goes through the same cascade of six two-pole
// low-pass sections (a twelve-pole Butterworth at 138 000 rad/s) before they are multiplied,
// so that the product of two audio-rate signals does not fold its sum frequencies back. The
// classic form runs the sections at the host rate's constants, as the engine always did; the
// clean form designs them for the internal rate as state-variable sections.
#include "engine/StateVariableFilter.h"
#include "engine/ZimlaEngine.h"

#include <algorithm>
#include <cmath>

void ZimlaEngine::timesFuncHFAnal(double (*state)[2][3], dataAnal* nodes, int node, int voice, int first,
                                  int end)
{
    if (cleanBlock)
    {
        timesFuncHFClean(state, nodes, node, voice, first, end);
        return;
    }
    dataAnal& n = nodes[node];
    const double* in[2] = {nodes[n.operand1].outputs[voice], nodes[n.operand2].outputs[voice]};
    double* out = n.ownBuffers[voice];

    const float sr = (float)hostSampleRate;
    const double b = std::min(hfOmega2 / (double)(sr * sr), limit2);
    double a[6];
    for (int s = 0; s < 6; ++s)
        a[s] = std::min(hfDamping[s] / sr, limit2);

    int k = n.hfRing[voice];
    for (int i = first; i < end; ++i)
    {
        const int p1 = (k + 2) % 3; // previous output
        const int p2 = (k + 1) % 3; // the one before
        for (int s = 0; s < 6; ++s)
            for (int o = 0; o < 2; ++o)
            {
                const double x = s == 0 ? in[o][i] : state[s - 1][o][k];
                const double y1 = state[s][o][p1];
                const double y2 = state[s][o][p2];
                state[s][o][k] = 2.0 * y1 - y2 + a[s] * (y2 - y1) + b * (x - y1);
            }
        out[i] = state[5][0][k] * state[5][1][k];
        k = (k + 1) % 3;
    }
    n.hfRing[voice] = k;
}

/** Clean mode's high-frequency product: the same cascade, designed for the internal rate. */
void ZimlaEngine::timesFuncHFClean(double (*state)[2][3], dataAnal* nodes, int node, int voice, int first,
                                   int end)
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
