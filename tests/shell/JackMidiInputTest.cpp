// Where the JACK port's events play in the audio client's blocks: one period after their frame,
// whichever client ran first in the cycle, across the wrap of JACK's frame counter.
#include "shell/JackMidiInput.h"

#include <gtest/gtest.h>

TEST(JackMidiInput, EventsPlayOnePeriodAfterTheirFrame)
{
    const std::uint32_t wrap = 0xFFFFFF00u; // 256 frames before the counter wraps
    const struct
    {
        std::uint32_t eventFrame, blockStart;
        int expected;
        const char* what;
    } cases[] = {
        {1000, 1000, -1, "sent in this very cycle (the port ran first): the next block's"},
        {1255, 1000, -1, "the cycle's last frame: the next block's too"},
        {1000, 1256, 0, "sent at the previous cycle's first frame"},
        {1100, 1256, 100, "sent 100 frames into the previous cycle"},
        {1255, 1256, 255, "the previous cycle's last frame"},
        {900, 1256, 0, "late (no block played meanwhile): at the start, not dropped"},
        {1000 - 100000u, 1256, 0, "very late"},
        {9000, 1256, 255, "far ahead, a clock gone wrong: in this block, so the queue moves on"},
        {wrap + 100, wrap + 256, 100, "the counter wraps at the block's start"},
        {wrap + 250, 250, 0, "the previous cycle began before the wrap"},
        {wrap + 251, 250, 1, "and its second frame"},
        {wrap + 200, 256, 0, "late across the wrap"},
        {wrap + 10, wrap - 100, -1, "ahead, with the wrap still to come"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JackMidiInput::positionInBlock(c.eventFrame, c.blockStart, 256), c.expected) << c.what;
}
