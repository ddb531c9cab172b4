// The render's progress line: a bar of forty cells, the percentage, and the speed against real
// time (the audio's seconds per second of the clock).
#include "cli/Progress.h"

#include <gtest/gtest.h>

TEST(ProgressLine, BarPercentageAndSpeed)
{
    const struct
    {
        int64_t done, total;
        double audioSeconds, wallSeconds;
        const char* line;
    } cases[] = {
        {0, 100, 0.0, 1.0, "rendering [........................................]   0%  0.0x real time"},
        {25, 100, 30.0, 2.0, "rendering [##########..............................]  25%  15.0x real time"},
        {441000, 882000, 10.0, 0.8,
         "rendering [####################....................]  50%  12.5x real time"},
        {999, 1000, 1.0, 4.0, "rendering [#######################################.]  99%  0.2x real time"},
        {1000, 1000, 600.0, 3.0,
         "rendering [########################################] 100%  200.0x real time"},
        // Past the end, or before the clock ran: whole, and no speed.
        {1200, 1000, 1.0, 0.0, "rendering [########################################] 100%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zimla_cli::progressLine(c.done, c.total, c.audioSeconds, c.wallSeconds), c.line)
            << c.done << " of " << c.total;
}
