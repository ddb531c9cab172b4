// The render's progress line.
#include "Progress.h"

#include <algorithm>
#include <cstdio>

namespace zimla_cli
{
std::string progressLine(int64_t done, int64_t total, double audioSeconds, double wallSeconds)
{
    // Clamping keeps the percentage within 0..100, and a total of 0 counts as 1 to avoid dividing
    // by zero. With 250 of 1000 samples done, percent is 25 and 10 of the 40 cells are filled.
    const int percent =
        (int)(100 * std::clamp<int64_t>(done, 0, std::max<int64_t>(1, total)) / std::max<int64_t>(1, total));
    constexpr int width = 40;
    const int filled = width * percent / 100;
    char speed[32] = "";
    if (wallSeconds > 0.0)
        std::snprintf(speed, sizeof speed, "  %.1fx real time", audioSeconds / wallSeconds);
    char line[128];
    std::snprintf(line, sizeof line, "rendering [%s%s] %3d%%%s", std::string((size_t)filled, '#').c_str(),
                  std::string((size_t)(width - filled), '.').c_str(), percent, speed);
    return line;
}

// Raises total to at least 1 because update divides by it. The clock starts here too, through the
// member's initialiser.
ProgressBar::ProgressBar(bool shown, int64_t total, double rate)
    : shown(shown), total(std::max<int64_t>(1, total)), rate(rate)
{
}

void ProgressBar::update(int64_t done)
{
    if (!shown || finished)
        return;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Applies while nothing is drawn; once the line is up, updates go on without the delay.
    if (drawn < 0 && elapsed < std::chrono::duration<double>(delay).count())
        return;
    const int percent = (int)(100 * std::min(done, total) / total);
    // Many blocks fall within one percent; skipping them keeps the terminal from being rewritten
    // for each.
    if (percent == drawn)
        return;
    drawn = percent;
    // The spaces wipe what a longer line before it left.
    std::fprintf(stderr, "\r%s   ", progressLine(done, total, (double)done / rate, elapsed).c_str());
    if (percent == 100)
    {
        std::fprintf(stderr, "\n");
        finished = true;
    }
    std::fflush(stderr);
}

void ProgressBar::interrupt()
{
    // Without a bar on the screen, or with its line already ended, a newline would just leave a
    // blank line.
    if (!shown || drawn < 0 || finished)
        return;
    std::fprintf(stderr, "\n");
    // No percentage equals -1, so the next update draws even if the percentage has not moved.
    drawn = -1;
    // Drawn again at the next update, the delay being over.
    start -= delay;
}
} // namespace zimla_cli
