#include "engine/scope/HealthGuard.h"

#include <cmath>

void HealthGuard::trip(int v, const GuardTrip& report, double level)
{
    fadeLeft[v] = fadeLength;
    fadeLevel[v] = std::isfinite(level) ? level : 0.0;
    trips.fetch_add(1, std::memory_order_relaxed);
    // A report still waiting for the message thread is the first of this fault: keep it.
    if (reportWaiting[v].load(std::memory_order_acquire))
        return;
    reports[v] = report;
    reportWaiting[v].store(true, std::memory_order_release);
}

bool HealthGuard::fade(int v, double* out, int from, int to)
{
    int& left = fadeLeft[v];
    const double step = fadeLevel[v] / fadeLength;
    for (int i = from; i < to; ++i)
    {
        if (left > 0)
            --left;
        out[i] = step * left; // a straight line from the last finite sample to silence
    }
    return left == 0;
}

bool HealthGuard::take(GuardTrip& report)
{
    for (int v = 0; v < voiceCount; ++v)
        if (reportWaiting[v].load(std::memory_order_acquire))
        {
            report = reports[v];
            reportWaiting[v].store(false, std::memory_order_release);
            return true;
        }
    return false;
}
