// The static look at a compiled formula that tells whether it bends audio-rate signals.
#include "formula/AudioReach.h"

#include <algorithm>
#include <cmath>

namespace
{
// The limit itself still passes: a sine bends only when its phase has a scale above 12.
constexpr double largestSineMultiple = 12.0;

// Walks the formula from the root down; each call returns the reach of one subformula. `bends` is
// shared by the whole walk and never cleared, so one bending function anywhere marks the formula.
struct Walk
{
    const Anal& formula;
    const AudioReach (&vcoLeaves)[slotCount];
    const AudioReach (&yLeaves)[slotCount];
    bool bends = false;

    AudioReach audio()
    {
        AudioReach r;
        r.kind = AudioReach::audio;
        return r;
    }

    /** A function that bends whatever audio-rate signal it gets. */
    AudioReach bend(const AudioReach& a, const AudioReach& b = {})
    {
        // The default `b` must count as steady, so that one-argument calls depend on `a` alone.
        if (a.kind == AudioReach::steady && b.kind == AudioReach::steady)
            return {};
        bends = true;
        return audio();
    }

    static bool isAny(Evaluator e, const Evaluator* list, int count)
    {
        return std::find(list, list + count, e) != list + count;
    }

    AudioReach sum(const AudioReach& a, const AudioReach& b, bool minus)
    {
        if (a.kind == AudioReach::steady && b.kind == AudioReach::steady)
        {
            AudioReach r;
            // `value` means something only while `constant` is set, which takes two constant
            // sides.
            r.constant = a.constant && b.constant;
            r.value = minus ? a.value - b.value : a.value + b.value;
            return r;
        }
        // A steady offset merely shifts a phase, so its scale is kept; the sign of a subtracted
        // phase is ignored.
        if (a.kind == AudioReach::steady && b.kind == AudioReach::phase)
            return b;
        if (a.kind == AudioReach::phase && b.kind == AudioReach::steady)
            return a;
        // Adding signals does not bend them, so `bends` is left alone.
        return audio();
    }

    AudioReach product(const AudioReach& a, const AudioReach& b, bool divide)
    {
        // Dividing by a moving signal bends it whatever the numerator is, so only `b` is passed.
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
            // Only a known, finite, nonzero factor changes the scale; otherwise the phase keeps
            // the scale it had. A phase of scale 1 gets 20 from "*20" and 2 from "/0.5".
            if (by.constant && std::isfinite(by.value) && by.value != 0.0)
                p.scale *= std::abs(divide ? 1.0 / by.value : by.value);
            return p;
        };
        if (a.kind == AudioReach::phase && b.kind == AudioReach::steady)
            return scaled(a, b);
        // Never a division: a phase as divisor has already returned above.
        if (a.kind == AudioReach::steady && b.kind == AudioReach::phase)
            return scaled(b, a);
        return audio();
    }

    AudioReach oscillator(const AudioReach& a, bool sine)
    {
        // With a scale of 20, a phase bends in cos or sin but not in WAVE. A steady argument falls
        // through to bend(), which leaves it unmarked.
        if (a.kind == AudioReach::phase && !(sine && a.scale > largestSineMultiple))
            return audio();
        return bend(a);
    }

    AudioReach of(int index, Evaluator e)
    {
        // A node does not hold its own evaluator; its parent does. That is why `e` travels with
        // the index, and its address tells what the node is.
        const dataAnal& n = formula.nodes[index];
        // Lambdas, so that operands are followed only in the branches whose nodes have them.
        auto operand1 = [&] { return of(n.operand1, n.evaluator1); };
        auto operand2 = [&] { return of(n.operand2, n.evaluator2); };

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
            return bend(a, operand2());
        }
        if (e == &smooth_operator)
            return operand1();
        // Must come before the search of the whole unary table below, which contains cos and sin
        // too and would mark them as bending for any phase.
        if (e == Anal::unairePointeurAnalList[cosFunction] || e == Anal::unairePointeurAnalList[sinFunction])
            return oscillator(operand1(), true);
        if (e == Anal::unaireIndexedPointeurAnalList[waveFunction])
            return oscillator(operand1(), false);
        if (isAny(e, Anal::unairePointeurAnalList, unaryFunctionCount) || // dec, int, sign, log
            e == Anal::unaireIndexedPointeurAnalList[curveFunction])
            return bend(operand1());

        // Leaves.
        if (n.allocator == Anal::zeroaireIndexedBufferAllocator[vcoSymbol])
            return vcoLeaves[std::clamp(n.symbolIndex, 0, slotCount - 1)];
        // Matched by evaluator, whereas the vco leaf above is matched by its allocator. The clamp
        // keeps the index inside the array.
        if (e == Anal::zeroaireIndexedPointeurAnalList[ySymbol])
            return yLeaves[std::clamp(n.symbolIndex, 0, slotCount - 1)];
        if (e == Anal::zeroairePointeurAnalList[noiseSymbol])
            return audio();
        // Leaves not recognised above count as steady and not constant.
        return {};
    }
};
} // namespace

AudioReach audioReachOf(const Anal& formula, const AudioReach (&vcoLeaves)[slotCount],
                        const AudioReach (&yLeaves)[slotCount])
{
    if (formula.root() == nullptr || formula.rootEvaluator == nullptr)
        return {};
    Walk walk{formula, vcoLeaves, yLeaves};
    AudioReach r = walk.of(formula.nodeCount - 1, formula.rootEvaluator);
    // Replaces any `bends` that came along with a leaf's reach, so the result speaks of this
    // formula alone.
    r.bends = walk.bends;
    return r;
}

AudioReach vcoLeafReach(const AudioReach& frequency)
{
    AudioReach r;
    // Under a steady frequency the vco counts as a phase, which WAVE reads without bending; under
    // a moving one it counts as audio, and cos, sin or WAVE applied to it bends.
    r.kind = frequency.kind == AudioReach::steady ? AudioReach::phase : AudioReach::audio;
    return r;
}
