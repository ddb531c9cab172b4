// The static look at a compiled formula that tells whether it bends audio-rate signals.
#include "formula/AudioReach.h"

#include "formula/AntiAliasedNodes.h"

#include <algorithm>
#include <cmath>

namespace
{
// The limit itself is allowed: a phase scaled by exactly 12 still counts as an oscillator under a
// sine, and 12.5 makes it a bend.
constexpr double largestSineMultiple = 12.0;

// One recursive pass over one formula's nodes, operands before the node that uses them. Each
// result says what the signal is, while `bends` and `twinned` gather what was met on the way, so a
// new formula needs a new Walk.
struct Walk
{
    const Anal& formula;
    const AudioReach (&vcoLeaves)[slotCount];
    const AudioReach (&yLeaves)[slotCount];
    bool bends = false;
    std::vector<BendSite>* twinned = nullptr;
    // Scratch, overwritten by the walk of any operand: set it only once the operands are done,
    // just before twinnedBend reads it.
    BendSite here; // where the node being looked at stores its evaluator

    /** A bend that has an anti-aliased twin, which plays unless the bent signal is noise. */
    AudioReach twinnedBend(const AudioReach& a, const AudioReach& b = {})
    {
        // bend() raises `bends` for noise too; noise is only kept out of the list.
        const AudioReach r = bend(a, b);
        if (r.kind != AudioReach::steady && !r.noisy && twinned != nullptr)
            twinned->push_back(here);
        return r;
    }

    AudioReach audio()
    {
        AudioReach r;
        r.kind = AudioReach::audio;
        return r;
    }

    /** A function that bends whatever audio-rate signal it gets. */
    AudioReach bend(const AudioReach& a, const AudioReach& b = {})
    {
        // The result carries no constant, even when both operands were known, so a later product
        // with it leaves a phase's scale alone.
        if (a.kind == AudioReach::steady && b.kind == AudioReach::steady)
            return {};
        bends = true;
        AudioReach r = audio();
        r.noisy = a.noisy || b.noisy;
        return r;
    }

    static bool isAny(Evaluator e, const Evaluator* list, int count)
    {
        return std::find(list, list + count, e) != list + count;
    }

    AudioReach sum(const AudioReach& a, const AudioReach& b, bool minus)
    {
        // linearSum settles kind, value and scale; the two flags are merged here because its fresh
        // results drop them.
        AudioReach r = linearSum(a, b, minus);
        r.wraps = a.wraps || b.wraps;
        r.noisy = a.noisy || b.noisy;
        return r;
    }

    AudioReach product(const AudioReach& a, const AudioReach& b, bool divide)
    {
        AudioReach r = linearProduct(a, b, divide);
        // Dividing by a phase loses the wrap: a whole-turn jump in the divisor is not a whole-turn
        // jump in the quotient.
        const bool byAudio = divide && b.kind != AudioReach::steady;
        r.wraps = !byAudio && r.kind != AudioReach::steady && (a.wraps || b.wraps);
        r.noisy = a.noisy || b.noisy;
        return r;
    }

    AudioReach linearSum(const AudioReach& a, const AudioReach& b, bool minus)
    {
        if (a.kind == AudioReach::steady && b.kind == AudioReach::steady)
        {
            AudioReach r;
            r.constant = a.constant && b.constant;
            r.value = minus ? a.value - b.value : a.value + b.value;
            return r;
        }
        // Right for a difference too, since scale is kept in magnitude and the sign of the phase
        // does not matter.
        if (a.kind == AudioReach::steady && b.kind == AudioReach::phase)
            return b;
        if (a.kind == AudioReach::phase && b.kind == AudioReach::steady)
            return a;
        // Two phases end up here as well: their sum is plain audio, so a sine of it is a bend.
        return audio();
    }

    AudioReach linearProduct(const AudioReach& a, const AudioReach& b, bool divide)
    {
        // Only the divisor decides the bend; product() adds the numerator's noise afterwards.
        if (divide && b.kind != AudioReach::steady)
            return bend(b);
        if (a.kind == AudioReach::steady && b.kind == AudioReach::steady)
        {
            AudioReach r;
            r.constant = a.constant && b.constant;
            r.value = divide ? a.value / b.value : a.value * b.value;
            return r;
        }
        auto scaled = [divide](AudioReach p, const AudioReach& by)
        {
            // An unknown, zero or non-finite factor leaves the scale as it was. For VCO1 * 3 / 0.5
            // the scale goes from 1 to 3, then times 1 / 0.5 to 6, still within the sine limit.
            if (by.constant && std::isfinite(by.value) && by.value != 0.0)
                p.scale *= std::abs(divide ? 1.0 / by.value : by.value);
            return p;
        };
        if (a.kind == AudioReach::phase && b.kind == AudioReach::steady)
            return scaled(a, b);
        // A multiplication for certain: division by a phase has already returned above.
        if (a.kind == AudioReach::steady && b.kind == AudioReach::phase)
            return scaled(b, a);
        return audio();
    }

    AudioReach oscillator(const AudioReach& a, bool sine)
    {
        if (a.kind == AudioReach::phase && !(sine && a.scale > largestSineMultiple))
            return audio();
        // Steady operands arrive here too and come back steady, without raising `bends`.
        return sine ? twinnedBend(a) : bend(a);
    }

    AudioReach of(int index, Evaluator e, BendSite site)
    {
        // Twins are mapped back to their plain functions, so a formula reads the same whether or
        // not it already plays them.
        e = plainOf(e);
        const dataAnal& n = formula.nodes[index];
        auto operand1 = [&] { return of(n.operand1, n.evaluator1, {index, 1}); };
        auto operand2 = [&] { return of(n.operand2, n.evaluator2, {index, 2}); };
        auto twinOrPlain = [&](const AudioReach& a, const AudioReach& b = {})
        {
            here = site;
            // Only null or not matters here, hence the fixed false. A power has no twin, so it
            // raises `bends` but is never listed.
            return antiAliasedTwin(e, false) != nullptr ? twinnedBend(a, b) : bend(a, b);
        };

        if (e == &floatFuncAnal)
        {
            AudioReach r;
            r.constant = true;
            r.value = n.constant;
            return r;
        }
        if (e == &plusFuncAnal || e == &minusFuncAnal)
            return sum(operand1(), operand2(), e == &minusFuncAnal);
        if (e == &timesFuncAnal || e == &timesFuncHFAnal || e == &divideFuncAnal)
            return product(operand1(), operand2(), e == &divideFuncAnal);
        if (e == &powFuncAnal || isAny(e, Anal::binairePointeurAnalList, binaryFunctionCount)) // ^, min, max
        {
            const AudioReach a = operand1();
            const AudioReach b = operand2();
            return twinOrPlain(a, b);
        }
        if (e == &smooth_operator)
            return operand1();
        // Tested before the general unary list, which holds sin and cos too and would treat a sine
        // of a plain phase as a bend.
        if (e == Anal::unairePointeurAnalList[cosFunction] || e == Anal::unairePointeurAnalList[sinFunction])
        {
            const AudioReach a = operand1();
            here = site;
            here.wraps = a.wraps;
            return oscillator(a, true);
        }
        if (e == Anal::unaireIndexedPointeurAnalList[waveFunction])
            return oscillator(operand1(), false);
        if (isAny(e, Anal::unairePointeurAnalList, unaryFunctionCount)) // dec, int, sign, log
            return twinOrPlain(operand1());
        if (e == Anal::unaireIndexedPointeurAnalList[curveFunction])
            return twinOrPlain(operand1());

        // Leaves.
        if (n.allocator == Anal::zeroaireIndexedBufferAllocator[vcoSymbol])
            return vcoLeaves[std::clamp(n.symbolIndex, 0, slotCount - 1)];
        if (e == Anal::zeroaireIndexedPointeurAnalList[ySymbol])
            return yLeaves[std::clamp(n.symbolIndex, 0, slotCount - 1)];
        if (e == Anal::zeroairePointeurAnalList[noiseSymbol])
        {
            AudioReach r = audio();
            r.noisy = true;
            return r;
        }
        // Whatever matched nothing above reads as steady with an unknown value, and its operands
        // are not walked.
        return {};
    }
};
} // namespace

AudioReach audioReachOf(const Anal& formula, const AudioReach (&vcoLeaves)[slotCount],
                        const AudioReach (&yLeaves)[slotCount])
{
    if (formula.root() == nullptr || formula.rootEvaluator == nullptr)
        return {};
    Walk walk{formula, vcoLeaves, yLeaves, false, nullptr, {}};
    // The root is the last node, and the default site, parent -1, stands for rootEvaluator.
    AudioReach r = walk.of(formula.nodeCount - 1, formula.rootEvaluator, {});
    // Replaces any flag copied from a leaf: a formula that is only Y1 reports no bend of its own,
    // even if the reach given for Y1 has one.
    r.bends = walk.bends;
    return r;
}

AudioReach audioReachOf(const Anal& formula, const AudioReach (&vcoLeaves)[slotCount],
                        const AudioReach (&yLeaves)[slotCount], std::vector<BendSite>& twinnedBends)
{
    if (formula.root() == nullptr || formula.rootEvaluator == nullptr)
        return {};
    Walk walk{formula, vcoLeaves, yLeaves, false, nullptr, {}};
    // Sites are appended: the caller's list is not cleared, and an empty formula leaves it
    // untouched.
    walk.twinned = &twinnedBends;
    AudioReach r = walk.of(formula.nodeCount - 1, formula.rootEvaluator, {});
    r.bends = walk.bends;
    return r;
}

AudioReach vcoLeafReach(const AudioReach& frequency)
{
    AudioReach r;
    // A frequency that is itself a phase counts as modulation too, so only a steady one gives a
    // phase.
    r.kind = frequency.kind == AudioReach::steady ? AudioReach::phase : AudioReach::audio;
    r.wraps = true; // modulated or not, a VCO is a phase kept within one turn
    return r;
}
