// Oscillator phases of one voice, moved on together. Each phase adds its step sample after
// sample, a chain no compiler may shorten without changing the sum; a voice's oscillators are
// independent chains, and one loop that moves several of them at once lets the processor run
// them side by side instead of one after the other. Each phase takes the same steps as alone.
#pragma once

#include "common/PhaseWrap.h"

#include <algorithm>
#include <cstddef>

/** One oscillator's phase over a range: its buffer, the phase before the range, and its step
    per sample, either one value or the frequencies (Hz) the step divides from. */
struct PhaseLine
{
    double* phase = nullptr;
    double previous = 0.0;
    const double* frequency = nullptr; // null: `step` throughout
    double step = 0.0;
};

namespace phase_lines_detail
{
constexpr int chunk = 64;

/** Moves `n` lines over [from, to): phase[i] = wrapPhase(phase[i - 1] + step), the steps of a
    chunk divided first in a loop of their own, which vectorises. */
template <int n>
inline void advance(const PhaseLine* lines, int from, int to, double rate)
{
    constexpr auto lineCount = static_cast<std::size_t>(n);
    alignas(64) double steps[lineCount][chunk];
    double p[lineCount];
    double* out[lineCount];
    bool steady = true;
    for (int k = 0; k < n; ++k)
    {
        p[k] = lines[k].previous;
        out[k] = lines[k].phase;
        steady = steady && lines[k].frequency == nullptr;
    }
    if (steady)
    {
        // The usual case, held notes: every step one value, kept in a register.
        double step[lineCount];
        for (int k = 0; k < n; ++k)
            step[k] = lines[k].step;
        for (int i = from; i < to; ++i)
            for (int k = 0; k < n; ++k)
                out[k][i] = p[k] = wrapPhase(p[k] + step[k]);
        return;
    }
    for (int at = from; at < to; at += chunk)
    {
        const int count = std::min(chunk, to - at);
        for (int k = 0; k < n; ++k)
        {
            if (const double* __restrict f = lines[k].frequency)
                for (int j = 0; j < count; ++j)
                    steps[k][j] = f[at + j] / rate;
            else
                std::fill(steps[k], steps[k] + count, lines[k].step);
        }
        for (int j = 0; j < count; ++j)
            for (int k = 0; k < n; ++k)
                out[k][at + j] = p[k] = wrapPhase(p[k] + steps[k][j]);
    }
}
} // namespace phase_lines_detail

/** Moves `count` lines over [from, to), up to four in one loop. */
inline void advancePhaseLines(const PhaseLine* lines, int count, int from, int to, double rate)
{
    using namespace phase_lines_detail;
    for (; count >= 4; count -= 4, lines += 4)
        advance<4>(lines, from, to, rate);
    if (count == 3)
        advance<3>(lines, from, to, rate);
    else if (count == 2)
        advance<2>(lines, from, to, rate);
    else if (count == 1)
        advance<1>(lines, from, to, rate);
}
