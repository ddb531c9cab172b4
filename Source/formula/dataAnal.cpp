// Node buffers, the arithmetic evaluators, the smoothing operator with its insertion rule,
// and the high-frequency product.
#include "formula/dataAnal.h"

#include "common/RangeChecks.h"
#include "common/VectorClones.h"
#include "engine/ZimlaEngine.h"
#include "formula/NodeBufferPool.h"

#include <algorithm>
#include <cmath>

void dataAnal::defaultBlockAllocator(ZimlaEngine* p, dataAnal* node, int length)
{
    if (length == 0)
        length = p->blockSize;
    for (int v = 0; v < voiceCount; ++v)
    {
        NodeBufferPool::give(node->ownBuffers[v]);
        node->ownBuffers[v] = NodeBufferPool::take((size_t)std::max(length, 1));
        node->outputs[v] = node->ownBuffers[v];
    }
}

void dataAnal::deleteBuffers()
{
    if (ownBuffers[0] == nullptr)
        return;
    for (auto& b : ownBuffers)
    {
        NodeBufferPool::give(b);
        b = nullptr;
    }
}

void floatAllocate(ZimlaEngine* p, dataAnal* node, int length)
{
    node->deleteBuffers();
    if (length == 0)
        length = p->blockSize;
    node->ownBuffers[0] = NodeBufferPool::take((size_t)std::max(length, 1));
    std::fill(node->ownBuffers[0], node->ownBuffers[0] + std::max(length, 1), node->constant);
    for (auto& o : node->outputs)
        o = node->ownBuffers[0];
    for (auto& u : node->uniform)
        u = true;
}

void floatFuncAnal(ZimlaEngine*, int, dataAnal*, int, int, int) {}

void dataAnal::InsertSmoothOperatorIfNeeded(const dataAnal* left, const dataAnal* right,
                                            std::vector<dataAnal*>& parseNodes)
{
    const int a = left->smoothPolicy;
    const int b = right->smoothPolicy;

    auto smooth = [&parseNodes](int& operand, Evaluator& evaluator)
    {
        auto* s = new dataAnal();
        s->smoothPolicy = AudioRate;
        s->operand1 = operand;
        s->evaluator1 = evaluator;
        parseNodes.push_back(s);
        operand = (int)parseNodes.size() - 1;
        evaluator = &smooth_operator;
    };

    if (a == AudioRate && b == Stepped)
        smooth(operand2, evaluator2);
    else if (a == Stepped && b == AudioRate)
        smooth(operand1, evaluator1);

    if (a == AudioRate || b == AudioRate)
        smoothPolicy = AudioRate;
    else if (a == Steady && b == Steady)
        smoothPolicy = Steady;
    else
        smoothPolicy = Stepped;
}

ZIMLA_VECTOR_CLONES
void plusFuncAnal(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end)
{
    binaryNodeLoop(p, node, nodes, voice, first, end, [](double l, double r) { return l + r; });
}

ZIMLA_VECTOR_CLONES
void minusFuncAnal(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end)
{
    binaryNodeLoop(p, node, nodes, voice, first, end, [](double l, double r) { return l - r; });
}

ZIMLA_VECTOR_CLONES
void timesFuncAnal(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end)
{
    binaryNodeLoop(p, node, nodes, voice, first, end, [](double l, double r) { return l * r; });
}

ZIMLA_VECTOR_CLONES
void divideFuncAnal(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end)
{
    binaryNodeLoop(p, node, nodes, voice, first, end, [](double l, double r) { return l / r; });
}

ZIMLA_VECTOR_CLONES
void powFuncAnal(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end)
{
    dataAnal& n = nodes[node];
    evaluateOperands(p, n, nodes, voice, first, end);
    if (first >= end)
        return;
    const double* l = nodes[n.operand1].outputs[voice];
    const double* r = nodes[n.operand2].outputs[voice];
    if (nodes[n.operand1].uniform[voice] && nodes[n.operand2].uniform[voice])
    {
        fillUniform(n, voice, first, end, std::pow(l[first], r[first]));
        return;
    }
    double* out = n.ownBuffers[voice];
    // Powers mostly raise a constant to a stepped control (1.1225 ^ ptb): reuse the last
    // result while neither operand moves, and over a range where neither moves at all, fill
    // (a check that vectorises, where the loop below does not).
    if (!anyInRange(first + 1, end, [l, r](int i) { return !((l[i] == l[i - 1]) & (r[i] == r[i - 1])); }))
    {
        fillUniform(n, voice, first, end, std::pow(l[first], r[first]));
        return;
    }
    n.uniform[voice] = false;
    out[first] = std::pow(l[first], r[first]);
    for (int i = first + 1; i < end; ++i)
        out[i] = (l[i] == l[i - 1] && r[i] == r[i - 1]) ? out[i - 1] : std::pow(l[i], r[i]);
}

ZIMLA_VECTOR_CLONES
void smooth_operator(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end)
{
    dataAnal& n = nodes[node];
    n.evaluator1(p, n.operand1, nodes, voice, first, end);
    if (first >= end)
        return;

    const double* in = nodes[n.operand1].outputs[voice];
    double* out = n.ownBuffers[voice];

    // The last sample of the previous block; with no previous block there is nothing to
    // continue from, so the node starts from its zeroed state.
    double prev = 0.0;
    if (first > 0)
        prev = out[first - 1];
    else
    {
        const int last = std::min(p->timing().previousSampleCount, p->blockSize) - 1;
        if (last >= 0)
            prev = out[last];
    }

    // A steady input that the output has already reached: nothing moves over the range.
    if (nodes[n.operand1].uniform[voice] && in[first] == prev)
    {
        fillUniform(n, voice, first, end, prev);
        return;
    }

    // The usual case: the input moves by less than the limit at every sample, so the output
    // is the input. Checked first without a dependency from sample to sample, so that the
    // compiler can vectorise it; the comparisons are those of the loop below.
    const double step = p->timing().rampStep;
    auto departs = [step](double x, double before)
    {
        const double lim = step * (std::abs(x) + std::abs(before) + 1.0);
        // Equal zeros of opposite sign: the loop keeps the sign of the one before.
        const bool outside = !(x <= before + lim) | !(x >= before - lim);
        return outside | ((x == before) & (std::copysign(1.0, x) != std::copysign(1.0, before)));
    };
    if (!departs(in[first], prev) &&
        !anyInRange(first + 1, end, [in, departs](int i) { return departs(in[i], in[i - 1]); }))
    {
        std::copy(in + first, in + end, out + first);
        n.uniform[voice] = nodes[n.operand1].uniform[voice];
        return;
    }
    n.uniform[voice] = false;

    for (int i = first; i < end; ++i)
    {
        // A settled smoother just follows a steady input: the limit cannot bind.
        if (in[i] == prev)
        {
            out[i] = prev;
            continue;
        }
        double x = in[i];
        const double lim = step * (std::abs(x) + std::abs(prev) + 1.0);
        // Written as negated comparisons so that a NaN input propagates.
        if (!(x <= prev + lim))
            x = prev + lim;
        else if (!(x >= prev - lim))
            x = prev - lim;
        out[i] = x;
        prev = x;
    }
}

void timesFuncHFAnal(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end)
{
    dataAnal& n = nodes[node];
    evaluateOperands(p, n, nodes, voice, first, end);
    if (first >= end)
        return;
    n.uniform[voice] = false;
    p->timesFuncHFAnal(n.hfState[voice], nodes, node, voice, first, end);
}
