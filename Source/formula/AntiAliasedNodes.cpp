// The anti-aliased twins of sin, cos, min, max, int, sign and the G curves.
#include "formula/AntiAliasedNodes.h"

#include "engine/ZimlaEngine.h"
#include "formula/Anal.h"
#include "formula/SineOfTurns.h"
#include "formula/VocabularyNames.h"

#include <algorithm>
#include <cmath>

namespace
{
/** Below this step the mean is the function at the midpoint: the difference of antiderivatives
    would lose more digits than the curvature there weighs. */
constexpr double tinyStep = 1e-9;

/** sin(pi d) / (pi d). */
double sincOfTurns(double d)
{
    const double x = 3.141592653589793 * d;
    if (std::abs(d) < 1e-4)
        return 1.0 - x * x / 6.0;
    return sineOfTurns(0.5 * d) / x;
}

/** The step from `previous` to `x` the short way round: whole turns are no motion to a sine,
    and a phase that wraps from near 1 to near 0 has moved forward a little, not back. */
double turnStep(double previous, double x)
{
    const double step = x - previous;
    return step - std::nearbyint(step);
}

/** The integral over s in [0, 1] of s sin(2 pi (a + (b - a) s)): the sine weighted by a ramp
    along the straight line from a to b. */
double rampedSineOfTurns(double a, double b)
{
    const double d = b - a;
    if (std::abs(d) < 2e-3) // Simpson's rule, exact to far below a 24-bit sample here
        return (2.0 * sineOfTurns(0.5 * (a + b)) + sineOfTurns(b)) / 6.0;
    const double w = 6.283185307179586 * d;
    return -cosineOfTurns(b) / w + (sineOfTurns(b) - sineOfTurns(a)) / (w * w);
}

/** The mean of min(d, 0) from dp to d (max(d, 0) is d minus it). */
double meanNegativePart(double dp, double d)
{
    if (d <= 0.0 && dp <= 0.0)
        return 0.5 * (d + dp);
    if (d >= 0.0 && dp >= 0.0)
        return 0.0;
    // One end on each side: the antiderivative is t^2 / 2 below zero and 0 above.
    return d < 0.0 ? 0.5 * d * d / (d - dp) : -0.5 * dp * dp / (d - dp);
}

/** The integral of trunc from 0 to x, which is even in x: floor integrated up to |x|. */
double truncationIntegral(double x)
{
    const double y = std::abs(x), k = std::floor(y);
    return 0.5 * k * (k - 1.0) + k * (y - k);
}

/** The integral of truncationIntegral from 0 to x, which is odd in x. */
double truncationSecondIntegral(double x)
{
    const double y = std::abs(x), k = std::floor(y), r = y - k;
    const double value = (k - 1.0) * k * (2.0 * k - 1.0) / 12.0 + 0.5 * k * (k - 1.0) * r + 0.5 * k * r * r;
    return x < 0.0 ? -value : value;
}

/** Beyond this many whole numbers crossed in a step, the ramp integral of trunc comes from
    its antiderivatives (then well apart) rather than from the pieces between crossings. */
constexpr double fewCrossings = 16.0;

/** The integrals over s in [0, 1] of s trunc(a + (b - a) s) (the ramp) and of trunc itself
    (the mean) along the straight line from a to b. */
struct RampAndMean
{
    double ramp, mean;
};
RampAndMean truncationAlong(double a, double b)
{
    const double d = b - a;
    if (std::trunc(a) == std::trunc(b)) // trunc never falls, so it is that value all along
        return {0.5 * std::trunc(a), std::trunc(a)};
    if (!(std::abs(d) <= fewCrossings))
    {
        const double f1 = truncationIntegral(b);
        const double second = truncationSecondIntegral(b) - truncationSecondIntegral(a);
        return {f1 / d - second / (d * d), (f1 - truncationIntegral(a)) / d};
    }
    // Piece by piece between the whole numbers crossed, each piece at its middle's value.
    RampAndMean r{0.0, 0.0};
    double s = 0.0, x = a;
    while (s < 1.0)
    {
        const double boundary = d > 0.0 ? std::floor(x) + 1.0 : std::ceil(x) - 1.0;
        const double next = std::min(1.0, (boundary - a) / d);
        const double value = std::trunc(a + d * 0.5 * (s + next));
        r.ramp += value * 0.5 * (next * next - s * s);
        r.mean += value * (next - s);
        s = next;
        x = boundary;
    }
    return r;
}

/** The same for the step, 1 above zero and 0 elsewhere. */
RampAndMean stepAlong(double a, double b)
{
    if ((a > 0.0) == (b > 0.0))
        return a > 0.0 ? RampAndMean{0.5, 1.0} : RampAndMean{0.0, 0.0};
    const double crossing = a / (a - b); // where the line meets zero, in (0, 1]
    return b > 0.0 ? RampAndMean{0.5 * (1.0 - crossing * crossing), 1.0 - crossing}
                   : RampAndMean{0.5 * crossing * crossing, crossing};
}

/** A twin of a static curve whose mean over a step has a closed form (`along` gives the ramp
    integral and the mean): the triangle-weighted mean over the last two steps, one sample late,
    as the sine twins take. The memory carries the last input and the ramp integral of the step
    that ended there; zeroed, it is the state of an input at 0, where both curves are 0. */
/** What every twin of one operand does around its own loop: the operand over [first, end), then
    `body(in, out, memory)` with the operand's samples, the node's buffer and its memory for the
    voice; a twin's output is never uniform. */
template <typename Body>
void unaryTwinRange(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end, Body body)
{
    dataAnal& n = nodes[node];
    n.evaluator1(p, n.operand1, nodes, voice, first, end);
    if (first >= end)
        return;
    body(nodes[n.operand1].outputs[voice], n.ownBuffers[voice], n.previousInputs[voice]);
    n.uniform[voice] = false;
}

template <RampAndMean (*Along)(double, double)>
void triangleTwin(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end)
{
    unaryTwinRange(p, node, nodes, voice, first, end,
                   [first, end](const double* __restrict in, double* __restrict out, double* memory)
                   {
                       double previous = memory[0], ramp = memory[1];
                       for (int i = first; i < end; ++i)
                       {
                           const RampAndMean step = Along(previous, in[i]);
                           out[i] = ramp + step.mean - step.ramp;
                           ramp = step.ramp;
                           previous = in[i];
                       }
                       memory[0] = previous;
                       memory[1] = ramp;
                   });
}

template <typename Mean>
void unaryTwin(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end, Mean mean)
{
    unaryTwinRange(p, node, nodes, voice, first, end,
                   [first, end, mean](const double* __restrict in, double* __restrict out, double* memory)
                   {
                       double previous = memory[0];
                       for (int i = first; i < end; ++i)
                       {
                           out[i] = mean(previous, in[i]);
                           previous = in[i];
                       }
                       memory[0] = previous;
                   });
}

template <typename Mean>
void binaryTwin(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end, Mean mean)
{
    dataAnal& n = nodes[node];
    evaluateOperands(p, n, nodes, voice, first, end);
    if (first >= end)
        return;
    const double* __restrict l = nodes[n.operand1].outputs[voice];
    const double* __restrict r = nodes[n.operand2].outputs[voice];
    double* __restrict out = n.ownBuffers[voice];
    double pa = n.previousInputs[voice][0], pb = n.previousInputs[voice][1];
    for (int i = first; i < end; ++i)
    {
        out[i] = mean(pa, pb, l[i], r[i]);
        pa = l[i];
        pb = r[i];
    }
    n.previousInputs[voice][0] = pa;
    n.previousInputs[voice][1] = pb;
    n.uniform[voice] = false;
}

/** A sine twin: the triangle-weighted mean over two steps, three samples late, from the state
    TriangleSine keeps in the node's memory. The cosine
    is the sine a quarter turn on; the offset is counted in quarter turns because not every
    compiler we build with takes a double as a template argument. */
template <int QuarterTurns, bool Wraps>
void sineTwin(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end)
{
    static_assert(sizeof(dataAnal::previousInputs[0]) == TriangleSine::memoryLength * sizeof(double));
    unaryTwinRange(p, node, nodes, voice, first, end,
                   [first, end](const double* in, double* out, double* memory)
                   {
                       TriangleSine sine;
                       sine.load(memory);
                       sine.run(in + first, 0.25 * QuarterTurns, Wraps, out + first, end - first);
                       sine.store(memory);
                   });
}

void intTwin(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end)
{
    triangleTwin<&truncationAlong>(p, node, nodes, voice, first, end);
}
void signTwin(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end)
{
    triangleTwin<&stepAlong>(p, node, nodes, voice, first, end);
}
void minTwin(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end)
{
    binaryTwin(p, node, nodes, voice, first, end, meanMinimum);
}
void maxTwin(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end)
{
    binaryTwin(p, node, nodes, voice, first, end, meanMaximum);
}

/** A G curve of audio: the curve's mean over the step, by Simpson's rule on four parts (the
    curves are drawn from straight pieces, which it follows closely between corners). */
void curveTwin(ZimlaEngine* p, int node, dataAnal* nodes, int voice, int first, int end)
{
    const CFuncDrawer* curve = p->curves().gCurves[nodes[node].symbolIndex].get();
    if (curve == nullptr)
    {
        unaryTwin(p, node, nodes, voice, first, end, [](double, double) { return 0.0; });
        return;
    }
    unaryTwin(p, node, nodes, voice, first, end,
              [curve](double previous, double x)
              {
                  const double d = 0.25 * (x - previous);
                  return (curve->func(previous) + 4.0 * curve->func(previous + d) +
                          2.0 * curve->func(previous + 2.0 * d) + 4.0 * curve->func(previous + 3.0 * d) +
                          curve->func(x)) /
                         12.0;
              });
}

struct Twins
{
    Evaluator plain, twin, phaseTwin;
};
const Twins* twins()
{
    static const Twins table[] = {
        {Anal::unairePointeurAnalList[sinFunction], &sineTwin<0, false>, &sineTwin<0, true>},
        {Anal::unairePointeurAnalList[cosFunction], &sineTwin<1, false>, &sineTwin<1, true>},
        {Anal::unairePointeurAnalList[intFunction], &intTwin, &intTwin},
        {Anal::unairePointeurAnalList[signFunction], &signTwin, &signTwin},
        {Anal::binairePointeurAnalList[minFunction], &minTwin, &minTwin},
        {Anal::binairePointeurAnalList[maxFunction], &maxTwin, &maxTwin},
        {Anal::unaireIndexedPointeurAnalList[curveFunction], &curveTwin, &curveTwin},
        {nullptr, nullptr, nullptr},
    };
    return table;
}
} // namespace

double meanSineOfTurns(double previous, double x)
{
    // (cos(2 pi a) - cos(2 pi b)) / (2 pi (b - a)) = sin(pi (a + b)) sin(pi (b - a)) / (pi (b - a)):
    // the sine at the midpoint times a sinc of the step, with nothing cancelling.
    return sineOfTurns(0.5 * (previous + x)) * sincOfTurns(x - previous);
}

double meanSineOfTurnsAcross(double beforePrevious, double previous, double x)
{
    // A triangle two samples wide centred on the previous sample: the ramp up along the first
    // step, and the plain mean less the ramp along the second.
    return rampedSineOfTurns(beforePrevious, previous) + meanSineOfTurns(previous, x) -
           rampedSineOfTurns(previous, x);
}

double meanSineOfPhaseAcross(double beforePrevious, double previous, double x)
{
    const double first = beforePrevious + turnStep(beforePrevious, previous);
    const double second = previous + turnStep(previous, x);
    return rampedSineOfTurns(beforePrevious, first) + meanSineOfTurns(previous, second) -
           rampedSineOfTurns(previous, second);
}

double meanMinimum(double previousA, double previousB, double a, double b)
{
    // min(a, b) = b + min(a - b, 0); b itself is averaged over the step like the rest.
    return 0.5 * (b + previousB) + meanNegativePart(previousA - previousB, a - b);
}

double meanMaximum(double previousA, double previousB, double a, double b)
{
    // max(a, b) = a - min(a - b, 0).
    return 0.5 * (a + previousA) - meanNegativePart(previousA - previousB, a - b);
}

double meanTruncation(double previous, double x)
{
    const double step = x - previous;
    if (std::trunc(x) == std::trunc(previous) && (x >= 0.0) == (previous >= 0.0))
        return std::trunc(x);
    if (std::abs(step) < tinyStep)
        return std::trunc(0.5 * (x + previous));
    return (truncationIntegral(x) - truncationIntegral(previous)) / step;
}

double meanTruncationAcross(double beforePrevious, double previous, double x)
{
    const RampAndMean second = truncationAlong(previous, x);
    return truncationAlong(beforePrevious, previous).ramp + second.mean - second.ramp;
}

double meanStepAcross(double beforePrevious, double previous, double x)
{
    const RampAndMean second = stepAlong(previous, x);
    return stepAlong(beforePrevious, previous).ramp + second.mean - second.ramp;
}

double meanStep(double previous, double x)
{
    // sign is 1 above zero and 0 elsewhere; its antiderivative is max(x, 0).
    if ((x > 0.0) == (previous > 0.0) || std::abs(x - previous) < tinyStep)
        return x > 0.0 ? 1.0 : 0.0;
    return (std::max(x, 0.0) - std::max(previous, 0.0)) / (x - previous);
}

Evaluator antiAliasedTwin(Evaluator plain, bool wraps)
{
    for (const Twins* q = twins(); q->plain != nullptr; ++q)
        if (q->plain == plain)
            return wraps ? q->phaseTwin : q->twin;
    return nullptr;
}

Evaluator plainOf(Evaluator e)
{
    for (const Twins* q = twins(); q->plain != nullptr; ++q)
        if (q->twin == e || q->phaseTwin == e)
            return q->plain;
    return e;
}
