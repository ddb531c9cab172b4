// Writes the pictures to be looked at into screenshots/ of the build folder: the two control
// galleries, every picture of the artwork, and every curve background alone and on one sheet.
#include "ControlGallery.h"
#include "GuiTestSupport.h"

#include "editor/CurveBackgrounds.h"

#include <gtest/gtest.h>

using namespace gui_test;

TEST(Gallery, WritesEveryControlInEachStateAndTheEditorMockup)
{
    StatesGallery states;
    const auto statesImage = states.createComponentSnapshot(states.getLocalBounds(), true, 1.0f);
    EXPECT_EQ(statesImage.getWidth(), 1280);
    EXPECT_TRUE(writePng(statesImage, "gallery_states.png"));

    EditorMockup mockup;
    EXPECT_TRUE(
        writePng(mockup.createComponentSnapshot(mockup.getLocalBounds(), true, 1.0f), "gallery_editor.png"));
    // At twice the pixel density the pictures are drawn anew, not magnified.
    const auto sharp = mockup.createComponentSnapshot(mockup.getLocalBounds(), true, 2.0f);
    EXPECT_EQ(sharp.getWidth(), 2560);
    EXPECT_TRUE(writePng(sharp, "gallery_editor@2x.png"));
}

TEST(Gallery, WritesTheArtwork)
{
    EXPECT_TRUE(writePng(EditorArtwork::background(), "artwork/background.png"));
    EXPECT_TRUE(writePng(EditorArtwork::title(), "artwork/title.png"));
    EXPECT_TRUE(writePng(EditorArtwork::title(3.0f), "artwork/title@3x.png"));
    EXPECT_TRUE(writePng(EditorArtwork::symbolSheet(), "artwork/symbol_sheet.png"));

    // The captions alone (on transparency) and together on a strip of plate, magnified.
    juce::Image strip(juce::Image::RGB, 480, 240, true);
    {
        juce::Graphics g(strip);
        g.drawImage(EditorArtwork::background(), 0, 0, 480, 240, 0, 230, 240, 120);
        int y = 6;
        for (auto c : EditorArtwork::allCaptions)
        {
            const auto name =
                EditorArtwork::captionText(c).trimCharactersAtEnd(":").replaceCharacter(' ', '_');
            EXPECT_TRUE(writePng(EditorArtwork::caption(c), "artwork/caption_" + name + ".png"));
            const auto image = EditorArtwork::caption(c, 2.0f);
            g.drawImageAt(image, 10, y);
            y += image.getHeight() + 6;
        }
    }
    EXPECT_TRUE(writePng(strip, "artwork/captions_on_plate@2x.png"));
}

TEST(Gallery, WritesEveryCurveBackground)
{
    const char* names[] = {"wave", "g", "env", "rel"};
    for (bool small : {false, true})
    {
        // One sheet per variant: a row per kind, curves 1...9 side by side.
        const auto cell = CurveBackgrounds::size(CurveKind::wave, small) + juce::Point<int>(6, 6);
        juce::Image sheet(juce::Image::RGB, cell.x * 9 + 6, cell.y * 4 + 6, true);
        juce::Graphics g(sheet);
        g.fillAll(juce::Colour(0xffd9a3b8));
        for (int kind = 0; kind < 4; ++kind)
            for (int index = 0; index < (kind == 3 ? 1 : 9); ++index)
            {
                const auto image = CurveBackgrounds::get((CurveKind)kind, index, small);
                const auto name = juce::String(names[kind]) + (kind == 3 ? "" : juce::String(index + 1)) +
                                  (small ? "_small" : "");
                EXPECT_TRUE(writePng(image, "curves/" + name + ".png"));
                g.drawImageAt(image, 6 + cell.x * index, 6 + cell.y * kind);
            }
        EXPECT_TRUE(writePng(sheet, small ? "curves_small.png" : "curves_large.png"));
    }
}
