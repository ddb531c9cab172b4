// The built-in vocabulary of the formula language: the tables the parser looks names up in,
// and the evaluators, allocators and type functions of every function and symbol.
//
// Leaves that stand for engine signals evaluate nothing: their allocators point outputs at
// the processor's buffers, which the engine fills before evaluating the formulas.
#include "formula/Anal.h"

#include "common/VectorClones.h"
#include "engine/ZimlaEngine.h"
#include "formula/SineOfTurns.h"

#include <algorithm>
#include <cmath>

namespace
{

inline void copyRange(const ZimlaEngine::Buffer& source, double* out, int first, int end)
{
    if (first < end && (int)source.size() >= end)
        std::copy(source.data() + first, source.data() + end, out + first);
}

inline double* bufferOrNull(ZimlaEngine::Buffer& b)
{
    return b.empty() ? nullptr : b.data();
}

/** Points every voice's output of a leaf at one shared engine buffer. */
inline void pointAllVoicesAt(dataAnal* node, ZimlaEngine::Buffer& b)
{
    node->deleteBuffers();
    for (auto& o : node->outputs)
        o = bufferOrNull(b);
}

void none(ZimlaEngine*, int, dataAnal*, int, int, int) {}

// Leaves of engine signals that hold one value over a segment, as the renderer says.

void frequencyLeaf(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int, int)
{
    nodes[node].uniform[voice] = p->segmentUniformity(voice).frequency;
}

void velocityLeaf(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int, int)
{
    nodes[node].uniform[voice] = p->segmentUniformity(voice).velocity;
}

void keyTrackLeaf(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int, int)
{
    nodes[node].uniform[voice] = p->segmentUniformity(voice).keyTrack;
}

void envelopeLeaf(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int, int)
{
    nodes[node].uniform[voice] = p->segmentUniformity(voice).envelope[nodes[node].symbolIndex];
}

void yLeaf(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int, int)
{
    nodes[node].uniform[voice] = p->segmentUniformity(voice).y[nodes[node].symbolIndex];
}

/** Slider buffers are only ever filled whole. */
void sliderLeaf(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int, int)
{
    nodes[node].uniform[voice] = p->segmentUniformity(voice).blockSignals;
}

/** With MPE on, a voice reads bend, pressure and slide from the lane of the channel its note
    came from: the leaf points the voice's output there for the range. Otherwise the leaf reads
    the shared buffer its allocator gave it, as ever. */
bool readsNoteLane(ZimlaEngine* p, dataAnal& n, int voice, MpeExpression::Signal signal)
{
    if (signal != MpeExpression::slide && !p->noteExpression().perNote())
        return false;
    const auto lane = p->noteExpression().lane(signal, p->voicePool().voiceStates[voice].note);
    n.outputs[voice] = const_cast<double*>(lane.values);
    n.uniform[voice] = p->segmentUniformity(voice).blockSignals && lane.uniform;
    return true;
}

void pitchBendLeaf(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int, int)
{
    if (readsNoteLane(p, nodes[node], voice, MpeExpression::bend))
        return;
    nodes[node].outputs[voice] = bufferOrNull(p->buffers().pitchBendBuffer);
    nodes[node].uniform[voice] = p->segmentUniformity(voice).blockSignals && p->buffers().pitchBendUniform;
}

void modWheelLeaf(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int, int)
{
    nodes[node].uniform[voice] = p->segmentUniformity(voice).blockSignals && p->buffers().modWheelUniform;
}

void aftertouchLeaf(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int, int)
{
    if (readsNoteLane(p, nodes[node], voice, MpeExpression::pressure))
        return;
    nodes[node].outputs[voice] = bufferOrNull(p->buffers().aftertouchBuffer);
    nodes[node].uniform[voice] = p->segmentUniformity(voice).blockSignals && p->buffers().aftertouchUniform;
}

void slideLeaf(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int, int)
{
    readsNoteLane(p, nodes[node], voice, MpeExpression::slide);
}

//------------------------------------------------------------------------------
// Functions of two and one arguments

ZIMLA_VECTOR_CLONES
void minAnal(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end)
{
    binaryNodeLoop(p, node, nodes, voice, first, end, [](double a, double b) { return b < a ? b : a; });
}

ZIMLA_VECTOR_CLONES
void maxAnal(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end)
{
    binaryNodeLoop(p, node, nodes, voice, first, end, [](double a, double b) { return a < b ? b : a; });
}

ZIMLA_VECTOR_CLONES
void decAnal(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end)
{
    unaryNodeLoop(p, node, nodes, voice, first, end,
                  [](double x)
                  {
                      double whole;
                      return std::modf(x, &whole);
                  });
}

ZIMLA_VECTOR_CLONES
void intAnal(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end)
{
    unaryNodeLoop(p, node, nodes, voice, first, end, [](double x) { return std::trunc(x); });
}

ZIMLA_VECTOR_CLONES
void signAnal(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end)
{
    unaryNodeLoop(p, node, nodes, voice, first, end, [](double x) { return x > 0.0 ? 1.0 : 0.0; });
}

/** A sine or cosine node: as unaryNodeLoop, but a range whose every phase reduces the fast way
    (all of them, in practice) runs the branch-free form, which vectorises; the values are the
    same either way. */
template <typename Reduced, typename Any>
void turnsNodeLoop(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end, Reduced reduced,
                   Any any)
{
    unaryNodeRange(p, node, nodes, voice, first, end, any,
                   [reduced, any](const double* __restrict in, double* __restrict out, int from, int to)
                   {
                       if (allReducibleTurns(in, from, to))
                           for (int i = from; i < to; ++i)
                               out[i] = reduced(in[i]);
                       else
                           for (int i = from; i < to; ++i)
                               out[i] = any(in[i]);
                   });
}

ZIMLA_VECTOR_CLONES
void cosAnal(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end)
{
    turnsNodeLoop(
        p, node, nodes, voice, first, end, [](double x) { return cosineOfReducibleTurns(x); },
        [](double x) { return cosineOfTurns(x); });
}

ZIMLA_VECTOR_CLONES
void sinAnal(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end)
{
    turnsNodeLoop(
        p, node, nodes, voice, first, end, [](double x) { return sineOfReducibleTurns(x); },
        [](double x) { return sineOfTurns(x); });
}

void logAnal(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end)
{
    unaryNodeLoop(p, node, nodes, voice, first, end, [](double x) { return std::log(x); });
}

//------------------------------------------------------------------------------
// Plain symbols

void fAllocate(ZimlaEngine* p, dataAnal* node, int)
{
    node->deleteBuffers();
    for (int v = 0; v < voiceCount; ++v)
        node->outputs[v] = bufferOrNull(p->buffers().frequencyBuffer[v]);
}

void vAllocate(ZimlaEngine* p, dataAnal* node, int)
{
    node->deleteBuffers();
    for (int v = 0; v < voiceCount; ++v)
        node->outputs[v] = bufferOrNull(p->buffers().velocityBuffer[v]);
}

void ktrAllocate(ZimlaEngine* p, dataAnal* node, int)
{
    node->deleteBuffers();
    for (int v = 0; v < voiceCount; ++v)
        node->outputs[v] = bufferOrNull(p->buffers().keyTrackBuffer[v]);
}

void tOneAllocate(ZimlaEngine* p, dataAnal* node, int)
{
    pointAllVoicesAt(node, p->buffers().absoluteTime);
}
void lfoAllocate(ZimlaEngine* p, dataAnal* node, int)
{
    pointAllVoicesAt(node, p->buffers().barPhase);
}
void aftAllocate(ZimlaEngine* p, dataAnal* node, int)
{
    pointAllVoicesAt(node, p->buffers().aftertouchBuffer);
}
void mdwAllocate(ZimlaEngine* p, dataAnal* node, int)
{
    pointAllVoicesAt(node, p->buffers().modWheelBuffer);
}
void ptbAllocate(ZimlaEngine* p, dataAnal* node, int)
{
    pointAllVoicesAt(node, p->buffers().pitchBendBuffer);
}
/** The slide's lanes are the expression layer's; the leaf points each voice at its lane. */
void sldAllocate(ZimlaEngine* p, dataAnal* node, int)
{
    node->deleteBuffers();
    for (int v = 0; v < voiceCount; ++v)
        node->outputs[v] = const_cast<double*>(p->noteExpression().sharedSlide());
}

/** Which timer a voice reads: in monophonic rendering the key and phrase timers, otherwise
    the voice's own note time. The renderer decides which rendering a voice gets. */
const ZimlaEngine::Buffer* timerSource(ZimlaEngine* p, int voice, bool sinceKey)
{
    if (p->voicePool().rendersMonophonically(voice))
        return sinceKey ? &p->buffers().keyTime : &p->buffers().phraseTime;
    return &p->buffers().noteTime[voice];
}

void tZeroAnal(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end)
{
    copyRange(*timerSource(p, voice, true), nodes[node].ownBuffers[voice], first, end);
}

void tAnal(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end)
{
    copyRange(*timerSource(p, voice, false), nodes[node].ownBuffers[voice], first, end);
}

void noiseAnal(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end)
{
    dataAnal& n = nodes[node];
    double* out = n.ownBuffers[voice];
    RandomGenerator& random = p->randomOfVoice(voice);
    auto draw = [&random] { return (random.next() % 201 - 100) * 0.01; };
    const int hold = p->timing().noiseHold;
    if (hold <= 1)
    {
        for (int i = first; i < end; ++i)
            out[i] = draw();
        return;
    }
    // At the raised rate each value lasts as long as a sample of the usual rate: the noise keeps
    // its power per hertz in the audible band instead of spreading it up to the higher Nyquist.
    double value = n.heldNoise[voice];
    int left = n.heldNoiseLeft[voice];
    for (int i = first; i < end; ++i)
    {
        if (left <= 0)
        {
            value = draw();
            left = hold;
        }
        out[i] = value;
        --left;
    }
    n.heldNoise[voice] = value;
    n.heldNoiseLeft[voice] = left;
}

//------------------------------------------------------------------------------
// Indexed symbols

void vcoAllocate(ZimlaEngine* p, dataAnal* node, int)
{
    node->deleteBuffers();
    for (int v = 0; v < voiceCount; ++v)
        node->outputs[v] = bufferOrNull(p->buffers().vcoPhase[v][node->symbolIndex]);
}

void envAllocate(ZimlaEngine* p, dataAnal* node, int)
{
    // Only points at the engine's envelope buffers: the renderer writes them, perhaps while a
    // new program is being given its buffers beside the playing one.
    node->deleteBuffers();
    for (int v = 0; v < voiceCount; ++v)
        node->outputs[v] = bufferOrNull(p->buffers().envOutput[v][node->symbolIndex]);
}

void exprAllocate(ZimlaEngine* p, dataAnal* node, int)
{
    node->deleteBuffers();
    if (p == nullptr)
        return;
    for (int v = 0; v < voiceCount; ++v)
        if (double* b = p->yOutput(p->programBeingCompiled(), node->symbolIndex, v))
            node->outputs[v] = b;
}

void sldrAllocate(ZimlaEngine* p, dataAnal* node, int)
{
    pointAllVoicesAt(node, p->buffers().sliderBuffers[node->symbolIndex]);
}

void rdmAnal(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end)
{
    dataAnal& n = nodes[node];
    fillUniform(n, voice, first, end, p->voicePool().voiceStates[voice].random[n.symbolIndex]);
}

int getHighFreqAndS1(ZimlaEngine*, int)
{
    return S1 | HighFreq;
}
int getEnvPositiveOrNull(ZimlaEngine*, int index)
{
    return index < 4 ? PositiveOrNull : 0;
}
int getPositiveOrNull(ZimlaEngine*, int)
{
    return PositiveOrNull;
}

int getExprType(ZimlaEngine* p, int index)
{
    // An absent slot will be created with "1", whose flags these are.
    const CFormulEdit* slot = p != nullptr ? p->programBeingCompiled().y(index) : nullptr;
    if (slot == nullptr)
        return Valid | Integer | PositiveOrNull | Positive;
    return slot->anal ? slot->anal->typeFlags : 0;
}

//------------------------------------------------------------------------------
// Indexed functions

void waveAnal(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end)
{
    dataAnal& n = nodes[node];
    n.evaluator1(p, n.operand1, nodes, voice, first, end);
    if (first >= end)
        return;
    p->wavFormRange(nodes[n.operand1].outputs[voice], n.ownBuffers[voice], first, end, n.symbolIndex,
                    n.wavePhase[voice], n.waveLevel[voice]);
}

ZIMLA_VECTOR_CLONES
void AAnal(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end)
{
    dataAnal& n = nodes[node];
    n.evaluator1(p, n.operand1, nodes, voice, first, end);
    const double* in = nodes[n.operand1].outputs[voice];
    double* out = n.ownBuffers[voice];
    const CFuncDrawer* curve = p->curves().gCurves[n.symbolIndex].get();
    if (curve == nullptr)
        std::fill(out + first, out + std::max(first, end), 0.0);
    else
        curve->funcRange(in, out, first, end);
}
} // namespace

const Evaluator Anal::binairePointeurAnalList[binaryFunctionCount] = {&minAnal, &maxAnal};

const char* const Anal::unaireFuncList[unaryFunctionCount] = {"dec", "int", "sign", "cos", "sin", "log"};
const Evaluator Anal::unairePointeurAnalList[unaryFunctionCount] = {&decAnal, &intAnal, &signAnal,
                                                                    &cosAnal, &sinAnal, &logAnal};
const int Anal::unaireFuncFlagList[unaryFunctionCount] = {S1, Integer, Integer, 0, 0, 0};

const char* const Anal::zeroaireFuncList[plainSymbolCount] = {"f",   "vel", "t0",  "t1",  "LFO",   "t",
                                                              "aft", "mdw", "ktr", "ptb", "noise", "sld"};
const Evaluator Anal::zeroairePointeurAnalList[plainSymbolCount] = {
    &frequencyLeaf,  &velocityLeaf, &tZeroAnal,    &none /*t1*/,   &none /*LFO*/, &tAnal,
    &aftertouchLeaf, &modWheelLeaf, &keyTrackLeaf, &pitchBendLeaf, &noiseAnal,    &slideLeaf};
const Allocator Anal::zeroaireBufferAllocator[plainSymbolCount] = {
    &fAllocate,   &vAllocate,   nullptr,      &tOneAllocate, &lfoAllocate, nullptr,
    &aftAllocate, &mdwAllocate, &ktrAllocate, &ptbAllocate,  nullptr,      &sldAllocate};
const int Anal::zeroaireFuncFlagList[plainSymbolCount] = {Positive, 0, 0, 0, S1, 0, 0, 0, 0, 0, 0, 0};
const int Anal::zeroaireFuncSmoothPolicyList[plainSymbolCount] = {AudioRate, Stepped, Stepped,   Steady,
                                                                  AudioRate, Stepped, Stepped,   Stepped,
                                                                  Stepped,   Stepped, AudioRate, Stepped};

const char* const Anal::zeroaireIndexedFuncList[indexedSymbolCount] = {"VCO", "ENV", "Y", "X", "rdm"};
const Evaluator Anal::zeroaireIndexedPointeurAnalList[indexedSymbolCount] = {&none /*VCO*/, &envelopeLeaf,
                                                                             &yLeaf, &sliderLeaf, &rdmAnal};
const Allocator Anal::zeroaireIndexedBufferAllocator[randomSymbol] = {&vcoAllocate, &envAllocate,
                                                                      &exprAllocate, &sldrAllocate};
int (*const Anal::zeroaireIndexedListTypeResultedFunc[indexedSymbolCount])(ZimlaEngine*, int) = {
    &getHighFreqAndS1, &getEnvPositiveOrNull, &getExprType, &getPositiveOrNull, &getPositiveOrNull};
const int Anal::zeroaireIndexedSmoothPolicyList[indexedSymbolCount] = {AudioRate, Stepped, AudioRate, Stepped,
                                                                       Stepped};

const Evaluator Anal::unaireIndexedPointeurAnalList[indexedFunctionCount] = {&waveAnal, &AAnal};
