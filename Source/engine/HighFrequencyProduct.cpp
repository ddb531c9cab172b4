// The high-frequency product's two forms (HighFrequencyProduct.h), and the engine's choice of
// form for the block.
#include "engine/HighFrequencyProduct.h"

#include "engine/StateVariableFilter.h"
#include "engine/ZimlaEngine.h"

#include <algorithm>
#include <cmath>

// Low-passes two operand signals through separate copies of one six-section cascade, then
// multiplies them sample by sample. The engine's node function picks the form by `cleanBlock`,
// reads the outputs of two operand nodes and writes its own node's buffer for the voice. Both
// forms keep filter memory in the caller's `state` between calls, so a voice's ranges must follow
// one another in time.
const double HighFrequencyProduct::damping[6] = {273638.78173917165, 254990.75097311515, 218965.52192038094,
                                                 168018.1544064069,  105620.6273327648,  36025.229052734285};

void ZimlaEngine::timesFuncHFAnal(double (*state)[2][3], dataAnal* nodes, int node, int voice, int first,
                                  int end)
{
    dataAnal& n = nodes[node];
    const double* a = nodes[n.operand1].outputs[voice];
    const double* b = nodes[n.operand2].outputs[voice];
    double* out = n.ownBuffers[voice];
    if (cleanBlock)
        HighFrequencyProduct::clean(state, a, b, out, first, end, (double)internalRate);
    else
        HighFrequencyProduct::classic(state, n.hfRing[voice], a, b, out, first, end, (float)hostSampleRate);
}

void HighFrequencyProduct::classic(double (*state)[2][3], int& ring, const double* a, const double* b,
                                   double* out, int first, int end, float sr)
{
    const double* in[2] = {a, b};
    // At 44100 Hz the quotient is about 9.79, so the bound of 0.9 applies; of the dampings below,
    // only the last (about 0.817) stays under it.
    const double bGain = std::min(omega2 / (double)(sr * sr), limit2);
    double damp[6];
    for (int s = 0; s < 6; ++s)
        damp[s] = std::min(damping[s] / sr, limit2);

    int k = ring;
    for (int i = first; i < end; ++i)
    {
        // `k` is the slot about to be overwritten, holding the output of three samples ago: with k
        // = 0, the previous output is in slot 2 and the one before in slot 1.
        const int p1 = (k + 2) % 3; // previous output
        const int p2 = (k + 1) % 3; // the one before
        for (int s = 0; s < 6; ++s)
            for (int o = 0; o < 2; ++o)
            {
                // Later sections read what the section before has just written to slot `k`, so
                // sections must run in ascending order.
                const double x = s == 0 ? in[o][i] : state[s - 1][o][k];
                const double y1 = state[s][o][p1];
                const double y2 = state[s][o][p2];
                state[s][o][k] = 2.0 * y1 - y2 + damp[s] * (y2 - y1) + bGain * (x - y1);
            }
        out[i] = state[5][0][k] * state[5][1][k];
        k = (k + 1) % 3;
    }
    // All sections and both operands share this one position; the next call resumes from it.
    ring = k;
}

void HighFrequencyProduct::clean(double (*state)[2][3], const double* a, const double* b, double* out,
                                 int first, int end, double internalRate)
{
    const double* in[2] = {a, b};
    // Six sections of the twelve-pole Butterworth at 138 000 rad/s, each designed for the
    // internal rate; a section's damping is its analog damping term over the corner.
    const double g = svfCutoff(std::sqrt(omega2), internalRate);
    double a1[6];
    // Sections share the corner `g` and differ only in damping, from about 1.983 for the first to
    // 0.261 for the last.
    for (int s = 0; s < 6; ++s)
        a1[s] = StateVariableFilter::gain(g, damping[s] / std::sqrt(omega2));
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

    // The loop ran on local copies, so the integrators go back for the next call to continue
    // without a jump.
    for (int s = 0; s < 6; ++s)
        for (int o = 0; o < 2; ++o)
        {
            state[s][o][0] = sections[s][o].ic1;
            state[s][o][1] = sections[s][o].ic2;
        }
}
