// The progress line of a long render, on stderr: for a person watching a terminal, once the
// render has taken longer than a second (a short one prints nothing).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace zimla_cli
{
/** "rendering [#####...............]  25%  12.3x real time": `done` of `total` samples, and
    the speed, the audio's seconds rendered per second of the clock. */
std::string progressLine(int64_t done, int64_t total, double audioSeconds, double wallSeconds);

class ProgressBar
{
public:
    /** `shown`: stderr is a terminal. `rate` turns samples into the audio's seconds. */
    ProgressBar(bool shown, int64_t total, double rate);

    /** `done` samples rendered so far; draws the line again when its percentage changed. */
    void update(int64_t done);
    /** Before a message: the bar's line ends, and the bar is drawn anew on the next line. */
    void interrupt();

    /** How long a render runs before its line appears. */
    static constexpr std::chrono::milliseconds delay{1000};

private:
    bool shown;
    int64_t total;
    double rate;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    int drawn = -1;
    bool finished = false;
};
} // namespace zimla_cli
