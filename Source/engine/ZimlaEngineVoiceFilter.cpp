// The voice filter, its classic and clean forms side by side. Classic: the engine's two-pole
// sections with their historical coefficients, run in the loop that applies the voice's gain.
// Clean: state-variable sections designed for the internal rate (engine/StateVariableFilter.h),
// which filter the segment before that loop. Both keep their histories in filterX, filterY and
// filterS, so that a new note and a new sound clear them the same way. Renderer of voice v.
#include "common/VectorClones.h"
#include "engine/StateVariableFilter.h"
#include "engine/ZimlaEngine.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>

namespace
{
constexpr double sqrt2 = std::numbers::sqrt2;

/** The clean voice filter's coefficients for a segment, from its cutoff (Hz) and resonance
    buffers: cutoff coefficient g, damping k and the sections' gain. */
ZIMLA_VECTOR_CLONES void voiceFilterCoefficients(const double* __restrict fq, const double* __restrict rs,
                                                 double* __restrict gs, double* __restrict ks,
                                                 double* __restrict as, int from, int to, double ratioPerHz)
{
    for (int i = from; i < to; ++i)
    {
        // The same ranges as the classic filter: 40 Hz to 20 kHz (NaN 40), resonance 0..1 (NaN 0);
        // the damping maps the resonance as the classic filter does, sqrt 2 (Butterworth) at 0.
        const double fi = fq[i], ui = rs[i];
        const double f = fi >= 40.0 ? std::min(fi, 20000.0) : 40.0;
        const double u = ui >= 0.0 ? std::min(ui, 1.0) : 0.0;
        const double g = svfCutoffOfRatio(f * ratioPerHz);
        const double k = (1.0 - u) * sqrt2;
        gs[i] = g;
        ks[i] = k;
        as[i] = StateVariableFilter::gain(g, k);
    }
}
} // namespace

/** Clean mode: FREQ and RESO, then the voice filter as state-variable sections, over one
    segment, with the filter of `type`; returns the filtered samples (the input itself with
    the filter off). Renderer of voice v. */
const double* ZimlaEngine::filterSegmentClean(int v, int from, int to, const double* wave, int type)
{
    if (type < filterLowPass12 || type > filterHighPass)
        return wave;
    const SoundProgram& sound = *program;
    sound.frequency()->anal->evaluate(v, from, to);
    sound.resonance()->anal->evaluate(v, from, to);
    const dataAnal& fRoot = *sound.frequency()->anal->root();
    const dataAnal& rRoot = *sound.resonance()->anal->root();

    // The coefficients first, in a loop without a recursion that the compiler vectorises, into
    // the classic filter's coefficient buffers, which clean mode does not use otherwise; with
    // one corner and resonance over the segment, once. The filtered segment then replaces the
    // cutoff coefficients, sample by sample.
    double* gs = filterOmega2[v].data();
    double* ks = filterDamping[v].data();
    double* as = filterDamping1[v].data();
    const bool steady = fRoot.uniform[v] && rRoot.uniform[v];
    voiceFilterCoefficients(fRoot.outputs[v], rRoot.outputs[v], gs, ks, as, from, steady ? from + 1 : to,
                            1.0 / (double)internalRate);

    // The sections keep their two states where the classic filter keeps its histories, so that
    // a new note and a new sound clear them the same way.
    StateVariableFilter first{filterS[v][0], filterS[v][1]}, second{filterY[v][0], filterY[v][1]};
    double* out = gs;
    // `at` gives a sample's coefficients: its own, or the segment's, held apart from the buffer
    // the output overwrites, when they are steady.
    struct Coefficients
    {
        double g, k, a1;
    };
    auto run = [&](auto at)
    {
        switch (type)
        {
            case filterLowPass12:
                for (int i = from; i < to; ++i)
                {
                    auto [g, k, a1] = at(i);
                    second.limitDamping(g, k, a1);
                    out[i] = second.lowPass(wave[i], g, a1);
                }
                break;
            case filterLowPass24:
            {
                // The first section's resonance stops at 0.9, so the pair cannot ring twice over.
                constexpr double leastFirstDamping = (1.0 - 0.9) * sqrt2;
                for (int i = from; i < to; ++i)
                {
                    auto [g, k, a1] = at(i);
                    double k1 = k, a11 = a1;
                    if (k1 < leastFirstDamping)
                    {
                        k1 = leastFirstDamping;
                        a11 = StateVariableFilter::gain(g, k1);
                    }
                    first.limitDamping(g, k1, a11);
                    second.limitDamping(g, k, a1);
                    out[i] = second.lowPass(first.lowPass(wave[i], g, a11), g, a1);
                }
                break;
            }
            case filterBandPass:
                for (int i = from; i < to; ++i)
                {
                    const auto [g, k, a1] = at(i);
                    out[i] = k * second.tick(wave[i], g, k, a1).bandPass; // unity gain at the centre
                }
                break;
            default: // filterHighPass
                for (int i = from; i < to; ++i)
                {
                    auto [g, k, a1] = at(i);
                    second.limitDamping(g, k, a1);
                    out[i] = second.tick(wave[i], g, k, a1).highPass;
                }
                break;
        }
    };
    // A two-pole low pass whose resonance cap cannot apply over the segment runs two samples a
    // step (StateVariableFilter::lowPassInPairs).
    bool uncapped = type == filterLowPass12;
    for (int i = from; uncapped && i < (steady ? from + 1 : to); ++i)
        uncapped = !StateVariableFilter::dampingMayBeCapped(ks[i]);
    if (uncapped && steady)
        second.lowPassInPairs<true>(wave + from, out + from, to - from, gs + from, as + from);
    else if (uncapped)
        second.lowPassInPairs<false>(wave + from, out + from, to - from, gs + from, as + from);
    else if (steady)
        run([c = Coefficients{gs[from], ks[from], as[from]}](int) { return c; });
    else
        run([gs, ks, as](int i) { return Coefficients{gs[i], ks[i], as[i]}; });
    filterS[v][0] = first.ic1;
    filterS[v][1] = first.ic2;
    filterY[v][0] = second.ic1;
    filterY[v][1] = second.ic2;
    return out;
}

/** The classic filter's coefficients for the segment; true when one set holds for all of it. */
bool ZimlaEngine::classicFilterCoefficients(int v, int from, int to)
{
    const SoundProgram& sound = *program;
    double* omega2 = filterOmega2[v].data();
    double* damping = filterDamping[v].data();
    double* damping1 = filterDamping1[v].data();
    sound.frequency()->anal->evaluate(v, from, to);
    sound.resonance()->anal->evaluate(v, from, to);
    const dataAnal& fRoot = *sound.frequency()->anal->root();
    const dataAnal& rRoot = *sound.resonance()->anal->root();
    const double* fq = fRoot.outputs[v];
    const double* rs = rRoot.outputs[v];
    // One corner and resonance over the segment: one set of coefficients, at `from`, which is
    // all the steady filter loop reads.
    const int last = fRoot.uniform[v] && rRoot.uniform[v] ? from + 1 : to;
    for (int i = from; i < last; ++i)
    {
        const double f = fq[i] >= 40.0 ? std::min(fq[i], 20000.0) : 40.0; // NaN gives 40
        const double u = rs[i] >= 0.0 ? std::min(rs[i], 1.0) : 0.0;       // NaN gives 0
        omega2[i] = 39.476089 * f * f;
        damping[i] = (1.0 - u) * 8.885503812390157 * f;
        damping1[i] = (1.0 - std::min(u, 0.9)) * 8.885503812390157 * f;
    }
    return last < to;
}

/** The classic filter of `type` (filterOff: none) over the segment, then the voice's gain. */
void ZimlaEngine::classicFilterAndGain(int v, int from, int to, const double* wave, int type,
                                       bool steadyCoefficients)
{
    const double rate = internalRate;
    const double* omega2 = filterOmega2[v].data();
    const double* damping = filterDamping[v].data();
    const double* damping1 = filterDamping1[v].data();
    const float r2 = internalRate * internalRate;
    double* x = filterX[v];
    double* y = filterY[v];
    double* s = filterS[v];
    int ring = filterRing[v];
    double* out = voiceOutput[v].data();
    const double* releaseT = releaseTime[v].data();

    auto limit = [](double d, double g, double h1, double h2)
    {
        if (d * d < 0.0008 * g && (h1 - h2) * (h1 - h2) / g + h1 * h1 > 0.01)
            return std::sqrt(0.0008 * g);
        return d;
    };

    // With one corner and resonance over the segment, the divisions are done once: the same
    // operations on the same values, so the same coefficients.
    const double steadyG = omega2[from] / r2;
    const double steadyD = std::min(1.9 - 0.5 * steadyG, damping[from] / rate);
    const double steadyD1 = std::min(1.9 - 0.5 * steadyG, damping1[from] / rate);

    // The loop is made once per filter type, and once for steady coefficients, so that each
    // holds only its own arithmetic. The histories live in locals during the loop (y1, y2, y3:
    // the output one, two and three samples back; s for the first section of LP24, x for the
    // input), stored back into the rings, in the places the rings keep them, afterwards.
    double gain = voiceGain[v];
    int stage = voices.voiceStates[v].state;
    auto run = [&](auto typeConstant, auto steadyConstant)
    {
        constexpr int filter = decltype(typeConstant)::value;
        constexpr bool steady = decltype(steadyConstant)::value;
        const int p1 = (ring + 2) % 3, p2 = (ring + 1) % 3;
        double y1 = y[p1], y2 = y[p2], y3 = y[ring];
        double s1 = s[p1], s2 = s[p2], s3 = s[ring];
        double x1 = x[p1], x2 = x[p2], x3 = x[ring];
        // Without a filter, a held voice whose fade-in is over only scales: a loop that
        // vectorises (the clean filter's output and the sounds without a filter come here).
        const bool onlyScales =
            filter == filterOff && (stage == voiceHeld || stage == voiceSustained) && !(gain < 1.0);
        for (int i = from; onlyScales && i < to; ++i)
            out[i] = wave[i] * 0.05;
        for (int i = onlyScales ? to : from; i < to; ++i)
        {
            const double in = wave[i];
            double o = in;
            if constexpr (filter != filterOff)
            {
                const double g = steady ? steadyG : omega2[i] / r2;
                const double d = steady ? steadyD : std::min(1.9 - 0.5 * g, damping[i] / rate);
                if constexpr (filter == filterLowPass12)
                {
                    const double dl = limit(d, g, y1, y2);
                    o = g * in + (2.0 - g - dl) * y1 + (dl - 1.0) * y2;
                }
                else if constexpr (filter == filterLowPass24)
                {
                    const double d1 =
                        limit(steady ? steadyD1 : std::min(1.9 - 0.5 * g, damping1[i] / rate), g, s1, s2);
                    const double z = g * in + (2.0 - g - d1) * s1 + (d1 - 1.0) * s2;
                    s3 = s2;
                    s2 = s1;
                    s1 = z;
                    const double d2 = limit(d, g, y1, y2);
                    o = g * z + (2.0 - g - d2) * y1 + (d2 - 1.0) * y2;
                }
                else if constexpr (filter == filterBandPass)
                    o = (2.0 - g) * y1 - y2 + d * (in - x1 - y1 + y2);
                else // filterHighPass
                {
                    const double dl = limit(d, g, y1, y2);
                    o = in - 2.0 * x1 + x2 + (2.0 - g) * y1 - y2 - dl * (y1 - y2);
                }
                if constexpr (filter == filterBandPass || filter == filterHighPass)
                {
                    x3 = x2;
                    x2 = x1;
                    x1 = in;
                }
                y3 = y2;
                y2 = y1;
                y1 = o;
            }

            switch (stage)
            {
                case voiceHeld:
                case voiceSustained:
                    if (gain < 1.0)
                    {
                        gain = std::min(1.0, gain + rampStep);
                        o *= gain;
                    }
                    break;
                case voiceReleased:
                    gain = std::max(0.0, 3.0 - releaseT[i]) / 3.0;
                    o *= gain;
                    if (gain == 0.0)
                    {
                        stage = voiceIdle; // the release fade is over
                        gain = 1.0;
                    }
                    break;
                default:
                    o = 0.0;
                    break;
            }
            out[i] = o * 0.05;
        }
        // The ring position moves on with every sample; a ring the filter does not use stays
        // as it was.
        ring = (ring + (to - from)) % 3;
        const int q1 = (ring + 2) % 3, q2 = (ring + 1) % 3;
        auto store = [&](double* r, double h1, double h2, double h3)
        {
            r[q1] = h1;
            r[q2] = h2;
            r[ring] = h3;
        };
        if constexpr (filter != filterOff)
            store(y, y1, y2, y3);
        if constexpr (filter == filterLowPass24)
            store(s, s1, s2, s3);
        if constexpr (filter == filterBandPass || filter == filterHighPass)
            store(x, x1, x2, x3);
    };
    using Steady = std::true_type;
    using Moving = std::false_type;
    auto runType = [&](auto typeConstant)
    {
        if (steadyCoefficients)
            run(typeConstant, Steady{});
        else
            run(typeConstant, Moving{});
    };
    switch (type)
    {
        case filterLowPass12:
            runType(std::integral_constant<int, filterLowPass12>{});
            break;
        case filterLowPass24:
            runType(std::integral_constant<int, filterLowPass24>{});
            break;
        case filterBandPass:
            runType(std::integral_constant<int, filterBandPass>{});
            break;
        case filterHighPass:
            runType(std::integral_constant<int, filterHighPass>{});
            break;
        default:
            run(std::integral_constant<int, filterOff>{}, Moving{});
            break;
    }
    voiceGain[v] = gain;
    voices.voiceStates[v].state = stage;
    filterRing[v] = ring;
}
