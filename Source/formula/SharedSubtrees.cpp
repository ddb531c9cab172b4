#include "formula/SharedSubtrees.h"

#include "engine/sound/SoundProgram.h"
#include "engine/ZimlaEngine.h"
#include "formula/Anal.h"

namespace
{
/** What a shared subtree's parent calls while the block runs: the samples are already in the
    buffer every voice's output points at. */
void sharedSubtreeRead(ZimlaEngine*, int, dataAnal*, int, int, int) {}

bool isAny(Evaluator e, const Evaluator* list, int count)
{
    for (int i = 0; i < count; ++i)
        if (e == list[i])
            return true;
    return false;
}

/** An operation whose sample depends only on its operands' samples at the same position. */
bool isElementWise(Evaluator e)
{
    return e == &plusFuncAnal || e == &minusFuncAnal || e == &timesFuncAnal || e == &divideFuncAnal ||
           e == &powFuncAnal || isAny(e, Anal::binairePointeurAnalList, binaryFunctionCount) ||
           isAny(e, Anal::unairePointeurAnalList, unaryFunctionCount);
}

bool isLeaf(const dataAnal& n)
{
    return n.evaluator1 == nullptr;
}

/** A leaf every voice reads alike: a number, or a timeline the engine keeps for all voices. */
bool isSharedLeaf(const dataAnal& n)
{
    return n.allocator == &floatAllocate || n.allocator == Anal::zeroaireBufferAllocator[t1Symbol] ||
           n.allocator == Anal::zeroaireBufferAllocator[lfoSymbol];
}

/** Whether each voice's output is the node's own buffer, which the block may point elsewhere
    and put back. */
bool ownsItsBuffers(const dataAnal& n)
{
    for (int v = 0; v < voiceCount; ++v)
        if (n.ownBuffers[v] == nullptr || n.outputs[v] != n.ownBuffers[v])
            return false;
    return true;
}

/** Marks node `o`, computed by `e`, whether every voice computes it alike; its operands are
    marked already (operands come before their parents). */
void markInvariance(dataAnal* nodes, int o, Evaluator e)
{
    dataAnal& n = nodes[o];
    if (isLeaf(n))
        n.voiceInvariant = isSharedLeaf(n);
    else
        n.voiceInvariant = isElementWise(e) && nodes[n.operand1].voiceInvariant &&
                           (n.evaluator2 == nullptr || nodes[n.operand2].voiceInvariant) && ownsItsBuffers(n);
}

template <typename F>
void forEachFormula(const SoundProgram* program, F&& f)
{
    if (program == nullptr)
        return;
    program->forEachSlotInOrder(
        [&f](CFormulEdit& slot)
        {
            if (SoundProgram::compiled(&slot) && slot.anal->nodes != nullptr)
                f(*slot.anal);
        });
}

/** Calls f(parent, evaluator slot, operand) for every operand of every node, in node order. */
template <typename F>
void forEachOperand(Anal& anal, F&& f)
{
    for (int j = 0; j < anal.nodeCount; ++j)
    {
        dataAnal& n = anal.nodes[j];
        if (n.evaluator1 != nullptr)
            f(j, n.evaluator1, n.operand1);
        if (n.evaluator2 != nullptr)
            f(j, n.evaluator2, n.operand2);
    }
}

void shareSubtrees(ZimlaEngine* engine, Anal& anal, int samples)
{
    dataAnal* nodes = anal.nodes;
    const int root = anal.nodeCount - 1;
    forEachOperand(anal, [nodes](int, Evaluator e, int o) { markInvariance(nodes, o, e); });
    markInvariance(nodes, root, anal.rootEvaluator);
    // The top of each invariant subtree below a node that is not (or below the root, which
    // the renderer reads from its own buffers): computed once, read by all.
    forEachOperand(anal,
                   [engine, nodes, root, samples](int parent, Evaluator& e, int o)
                   {
                       dataAnal& n = nodes[o];
                       if (!n.voiceInvariant || isLeaf(n) || (nodes[parent].voiceInvariant && parent != root))
                           return;
                       e(engine, o, nodes, 0, 0, samples);
                       n.sharedEvaluator = e;
                       e = &sharedSubtreeRead;
                       for (int v = 0; v < voiceCount; ++v)
                       {
                           n.outputs[v] = n.ownBuffers[0];
                           n.uniform[v] = n.uniform[0];
                       }
                   });
}

void restoreSubtrees(Anal& anal)
{
    dataAnal* nodes = anal.nodes;
    forEachOperand(anal,
                   [nodes](int, Evaluator& e, int o)
                   {
                       if (e != &sharedSubtreeRead)
                           return;
                       dataAnal& n = nodes[o];
                       e = n.sharedEvaluator;
                       n.sharedEvaluator = nullptr;
                       for (int v = 0; v < voiceCount; ++v)
                       {
                           n.outputs[v] = n.ownBuffers[v];
                           n.uniform[v] = false; // always safe: the next evaluation sets it
                       }
                   });
}
} // namespace

SharedSubtreesForBlock::SharedSubtreesForBlock(ZimlaEngine* engine, const SoundProgram* playing,
                                               const SoundProgram* fading, int samples)
{
    const VoicePool& voices = engine->voicePool();
    bool voicesRender = false;
    for (int v = 0; v < voiceCount; ++v)
        voicesRender =
            voicesRender || voices.voiceStates[v].state != voiceIdle || !voices.pendingEvents[v].empty();
    if (!voicesRender || samples <= 0)
        return;
    programs[0] = playing;
    programs[1] = fading;
    for (const SoundProgram* p : programs)
        forEachFormula(p, [engine, samples](Anal& anal) { shareSubtrees(engine, anal, samples); });
}

SharedSubtreesForBlock::~SharedSubtreesForBlock()
{
    for (const SoundProgram* p : programs)
        forEachFormula(p, [](Anal& anal) { restoreSubtrees(anal); });
}
