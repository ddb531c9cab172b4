// The icon drawn by code: a tile with rounded corners on a transparent ground, the same
// picture at every size.
#include "shell/ZimlaIcon.h"

#include <gtest/gtest.h>

TEST(Icon, ATileWithRoundedCornersAtEverySize)
{
    for (const int size : {32, 64, 256})
    {
        const auto icon = ZimlaIcon::draw(size);
        ASSERT_EQ(icon.getWidth(), size);
        ASSERT_EQ(icon.getHeight(), size);
        EXPECT_TRUE(icon.hasAlphaChannel());
        EXPECT_EQ(icon.getPixelAt(0, 0).getAlpha(), 0) << size; // outside the rounded corner
        EXPECT_EQ(icon.getPixelAt(size / 2, size / 10).getAlpha(), 255) << size;
        EXPECT_EQ(icon.getPixelAt(size - 1, size - 1).getAlpha(), 0) << size;
    }

    // The small icon is the large one scaled down: the same colour in the same place.
    const auto large = ZimlaIcon::draw(256).rescaled(64, 64, juce::Graphics::highResamplingQuality);
    const auto small = ZimlaIcon::draw(64);
    for (const auto at : {juce::Point<int>(32, 8), juce::Point<int>(12, 52), juce::Point<int>(50, 20)})
    {
        const auto a = large.getPixelAt(at.x, at.y), b = small.getPixelAt(at.x, at.y);
        EXPECT_NEAR(a.getBrightness(), b.getBrightness(), 0.12f) << at.toString();
    }

    const auto file = juce::File(ZIMLA_SCREENSHOT_DIR).getChildFile("app-icon-256.png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out(file);
    EXPECT_TRUE(out.openedOk() && juce::PNGImageFormat().writeImageToStream(ZimlaIcon::draw(256), out));
}
