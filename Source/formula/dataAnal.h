// One node of a compiled formula, the evaluator and allocator contracts, and the
// arithmetic, smoothing and high-frequency product evaluators.
//
// A node computes a range [first, end) of one voice's block at a time, after asking its
// operands for the same range. Each node keeps one buffer per voice so that voices can
// evaluate the same node array concurrently; leaves that stand for engine signals point
// their outputs straight at the processor's buffers instead of copying them.
#pragma once

#include "common/PerVoice.h"
#include "common/SoundTypes.h"

#include <vector>

class ZimlaEngine;
struct dataAnal;

/** Computes samples [first, end) of node `node` of `nodes` for `voice`. Audio or voice thread,
    no allocation, no lock. */
using Evaluator = void (*)(ZimlaEngine* processor, int node, dataAnal* nodes, int voice, int first, int end);

/** Prepares a node's buffers for blocks of `length` samples (0 means the processor's blockSize).
    Message or audio-setup thread, engine lock held. */
using Allocator = void (*)(ZimlaEngine* processor, dataAnal* node, int length);

/** How a node's result changes from sample to sample; decides where smoothing nodes go. */
enum SmoothPolicy
{
    AudioRate = 0, // meant to change every sample (oscillators, noise, note frequency, bar phase)
    Steady = 1,    // numbers and absolute time: never smoothed, ask nothing of their partner
    Stepped = 2    // can jump between samples (controllers, sliders, velocity, envelopes, timers)
};

struct dataAnal
{
    static void defaultBlockAllocator(ZimlaEngine* p, dataAnal* node, int length);

    Allocator allocator = &defaultBlockAllocator;
    int operand1 = 0;
    Evaluator evaluator1 = nullptr;
    int operand2 = 0;
    Evaluator evaluator2 = nullptr;
    int symbolIndex = 0;
    double constant = 0.0;
    int smoothPolicy = AudioRate;

    // Per-voice memories; everything from here on starts at zero.
    PerVoice<double[6][2][3]> hfState; // section, operand, ring position
    PerVoice<int> hfRing;
    PerVoice<int> waveLevel;
    PerVoice<double> heldNoise;  // noise at the raised rate: the value held, and for how
    PerVoice<int> heldNoiseLeft; // many more samples
    PerVoice<double> wavePhase;
    PerVoice<double[9]>
        previousInputs; // an anti-aliased node's operands at the last samples, or its sine's state
    PerVoice<double*> ownBuffers;
    PerVoice<double*> outputs;
    ZimlaEngine* processor = nullptr;
    /** Whether the range last computed for a voice holds one value throughout. The buffer is
        filled either way; parents use it to compute one value instead of one per sample.
        Evaluators that never set it leave it false, which is always safe. */
    PerVoice<bool> uniform;

    dataAnal() = default;
    dataAnal(const dataAnal&) = delete;
    dataAnal& operator=(const dataAnal&) = delete;
    ~dataAnal() { deleteBuffers(); }

    /** Frees the buffers this node owns; outputs are left as they are. */
    void deleteBuffers();

    /** Called by the parser on every node with two operands once both exist: inserts a
        smoothing node where a stepped operand meets an audio-rate one and sets this node's
        policy from the table of combinations. */
    void InsertSmoothOperatorIfNeeded(const dataAnal* left, const dataAnal* right,
                                      std::vector<dataAnal*>& parseNodes);
};

/** Allocator of number nodes: one buffer filled with the constant, shared by all voices. */
void floatAllocate(ZimlaEngine* p, dataAnal* node, int length);

// Evaluators of the arithmetic operators and of numbers.
void floatFuncAnal(ZimlaEngine*, int, dataAnal*, int, int, int);
void plusFuncAnal(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end);
void minusFuncAnal(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end);
void timesFuncAnal(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end);
void divideFuncAnal(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end);
void powFuncAnal(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end);
void timesFuncHFAnal(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end);

/** Relative slew-rate limiter placed where a stepped signal meets an audio-rate one. */
void smooth_operator(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end);

/** Writes one value over [first, end) of a node's own buffer and says so to its parents. */
inline void fillUniform(dataAnal& n, int voice, int first, int end, double value)
{
    double* out = n.ownBuffers[voice];
    for (int i = first; i < end; ++i)
        out[i] = value;
    n.uniform[voice] = true;
}

/** Body of a stateless one-operand node: one value, op of the operand's, when the operand
    holds one over the range; otherwise range(in, out, first, end) writes the samples. */
template <typename Op, typename Range>
inline void unaryNodeRange(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end, Op op,
                           Range range)
{
    dataAnal& n = nodes[node];
    n.evaluator1(p, n.operand1, nodes, voice, first, end);
    if (first >= end)
        return;
    const dataAnal& a = nodes[n.operand1];
    const double* in = a.outputs[voice];
    if (a.uniform[voice])
    {
        fillUniform(n, voice, first, end, op(in[first]));
        return;
    }
    range(in, n.ownBuffers[voice], first, end);
    n.uniform[voice] = false;
}

/** unaryNodeRange with a plain loop over restrict-qualified pointers that the compiler can
    vectorise. */
template <typename Op>
inline void unaryNodeLoop(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end, Op op)
{
    unaryNodeRange(p, node, nodes, voice, first, end, op,
                   [op](const double* __restrict in, double* __restrict out, int from, int to)
                   {
                       for (int i = from; i < to; ++i)
                           out[i] = op(in[i]);
                   });
}

/** Body of a stateless two-operand node, as unaryNodeLoop. */
template <typename Op>
inline void binaryNodeLoop(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end, Op op)
{
    dataAnal& n = nodes[node];
    n.evaluator1(p, n.operand1, nodes, voice, first, end);
    n.evaluator2(p, n.operand2, nodes, voice, first, end);
    if (first >= end)
        return;
    const dataAnal& a = nodes[n.operand1];
    const dataAnal& b = nodes[n.operand2];
    const double* __restrict l = a.outputs[voice];
    const double* __restrict r = b.outputs[voice];
    if (a.uniform[voice] && b.uniform[voice])
    {
        fillUniform(n, voice, first, end, op(l[first], r[first]));
        return;
    }
    double* __restrict out = n.ownBuffers[voice];
    // An operand that holds one value reads it once: one stream of samples fewer.
    if (a.uniform[voice])
    {
        const double left = l[first];
        for (int i = first; i < end; ++i)
            out[i] = op(left, r[i]);
    }
    else if (b.uniform[voice])
    {
        const double right = r[first];
        for (int i = first; i < end; ++i)
            out[i] = op(l[i], right);
    }
    else
        for (int i = first; i < end; ++i)
            out[i] = op(l[i], r[i]);
    n.uniform[voice] = false;
}

/** Evaluates both operands of a binary node for the range. */
inline void evaluateOperands(ZimlaEngine* p, const dataAnal& n, dataAnal* nodes, int voice, int first,
                             int end)
{
    n.evaluator1(p, n.operand1, nodes, voice, first, end);
    n.evaluator2(p, n.operand2, nodes, voice, first, end);
}
