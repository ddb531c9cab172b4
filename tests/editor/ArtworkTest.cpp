// Sizes and grounds of every picture, and the compiled-in typeface.
#include "GuiTestSupport.h"

#include "editor/CurveBackgrounds.h"
#include "editor/EditorFonts.h"

#include <gtest/gtest.h>

namespace
{
// Checks the pictures and fonts the editor draws with: sizes at scale 1 and 2, caption places, a
// few sampled pixels, the typeface's name and its letter widths. The tests are independent and
// share only this helper, which turns an image into a point so that one expectation covers both
// dimensions. Caption sizes stand both in the picture table and in the bounds test, so a new size
// has to be entered in both. Equality of two juce::Image objects means the same underlying pixel
// data, not equal pixels, so those checks tell shared pictures from separate ones.
juce::Point<int> sizeOf(const juce::Image& image)
{
    return {image.getWidth(), image.getHeight()};
}
} // namespace

TEST(EditorArtwork, PicturesHaveTheirSizesAtEveryScale)
{
    using EditorArtwork::Caption;
    struct Case
    {
        const char* what;
        // A std::function carries no default arguments, so the scale is always passed. Captions
        // need a lambda because they take the caption as well.
        std::function<juce::Image(float)> picture;
        juce::Point<int> size;
    };
    const Case cases[] = {
        {"title", EditorArtwork::title, {336, 101}},
        {"wave form", [](float s) { return EditorArtwork::caption(Caption::waveForm, s); }, {157, 25}},
        {"filter", [](float s) { return EditorArtwork::caption(Caption::filter, s); }, {73, 25}},
        {"frequency", [](float s) { return EditorArtwork::caption(Caption::frequency, s); }, {142, 31}},
        {"category", [](float s) { return EditorArtwork::caption(Caption::category, s); }, {91, 25}},
        {"program", [](float s) { return EditorArtwork::caption(Caption::program, s); }, {88, 19}},
        {"resonance", [](float s) { return EditorArtwork::caption(Caption::resonance, s); }, {142, 16}},
        {"symbol sheet", EditorArtwork::symbolSheet, {826, 1169}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sizeOf(c.picture(1.0f)), c.size);
        // Scale 2 must double both sides exactly: the title's 336 x 101 becomes 672 x 202, with no
        // rounding or added border.
        EXPECT_EQ(sizeOf(c.picture(2.0f)), c.size * 2);
    }
}

TEST(EditorArtwork, ThePlateIsOneTextureOfTheEditorsSize)
{
    const auto plate = EditorArtwork::background();
    EXPECT_EQ(sizeOf(plate), juce::Point<int>(1280, 571));
    // Passes only if a second call hands out the same pixel data; a fresh copy with identical
    // pixels would fail.
    EXPECT_TRUE(plate == EditorArtwork::background());
}

TEST(EditorArtwork, CaptionsSitAtTheirPlacesInTheEditor)
{
    using EditorArtwork::Caption;
    EXPECT_EQ(EditorArtwork::titleBounds(), juce::Rectangle<int>(5, 5, 336, 101));
    EXPECT_EQ(EditorArtwork::captionBounds(Caption::waveForm), juce::Rectangle<int>(6, 121, 157, 25));
    EXPECT_EQ(EditorArtwork::captionBounds(Caption::filter), juce::Rectangle<int>(6, 157, 73, 25));
    EXPECT_EQ(EditorArtwork::captionBounds(Caption::frequency), juce::Rectangle<int>(6, 186, 142, 31));
    EXPECT_EQ(EditorArtwork::captionBounds(Caption::category), juce::Rectangle<int>(410, 0, 91, 25));
    EXPECT_EQ(EditorArtwork::captionBounds(Caption::program), juce::Rectangle<int>(531, 6, 88, 19));
    EXPECT_EQ(EditorArtwork::captionBounds(Caption::resonance), juce::Rectangle<int>(5, 226, 142, 16));
}

TEST(EditorArtwork, LetteringIsDarkOnTransparencyAndThePlateIsOpaquePink)
{
    for (auto c : EditorArtwork::allCaptions)
    {
        const auto image = EditorArtwork::caption(c);
        SCOPED_TRACE(EditorArtwork::captionText(c).toStdString());
        EXPECT_TRUE(image.hasAlphaChannel());
        // The top right corner has to be fully clear, so a caption with a filled background fails
        // here.
        EXPECT_EQ(image.getPixelAt(image.getWidth() - 1, 0).getAlpha(), 0);
        // Counts pixels that are both nearly opaque and dark. Looking at brightness alone would
        // not do, since a fully transparent pixel can also read as black.
        int dark = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (auto p = image.getPixelAt(x, y); p.getAlpha() > 200 && p.getPerceivedBrightness() < 0.25f)
                    ++dark;
        EXPECT_GT(dark, 40);
    }
    const auto plate = EditorArtwork::background();
    EXPECT_FALSE(plate.hasAlphaChannel());
    const auto middle = plate.getPixelAt(640, 285);
    // Pink here means red leading green by more than 30 of 255 and blue above green, sampled at
    // the centre of the 1280 x 571 plate.
    EXPECT_GT(middle.getRed(), middle.getGreen() + 30);
    EXPECT_GT(middle.getBlue(), middle.getGreen());
}

TEST(CurveBackgrounds, EveryCurveHasALargeAndASmallPictureOfTheEditorsSize)
{
    struct Case
    {
        CurveKind kind;
        juce::Point<int> large, small;
    };
    // A large picture is the curve's grid with a 4-pixel margin on every side: 225 columns by 201
    // rows give 233 x 209 for wave and g.
    const Case cases[] = {{CurveKind::wave, {233, 209}, {141, 87}},
                          {CurveKind::g, {233, 209}, {141, 87}},
                          {CurveKind::env, {181, 103}, {76, 49}},
                          {CurveKind::rel, {46, 103}, {23, 49}}};
    for (const auto& c : cases)
        for (int index = 0; index < 9; ++index)
        {
            SCOPED_TRACE("kind " + std::to_string((int)c.kind) + " curve " + std::to_string(index + 1));
            EXPECT_EQ(sizeOf(CurveBackgrounds::get(c.kind, index, false)), c.large);
            EXPECT_EQ(sizeOf(CurveBackgrounds::get(c.kind, index, true)), c.small);
            EXPECT_EQ(CurveBackgrounds::size(c.kind, false), c.large);
            EXPECT_EQ(CurveBackgrounds::size(c.kind, true), c.small);
            // Only the small pictures are checked at scale 2; 141 x 87 has to come out as 282 x
            // 174.
            EXPECT_EQ(sizeOf(CurveBackgrounds::get(c.kind, index, true, 2.0f)), c.small * 2);
        }
    // Each curve has its own title, so its own picture; the release curves share one.
    EXPECT_FALSE(CurveBackgrounds::wave(0, false) == CurveBackgrounds::wave(1, false));
    EXPECT_TRUE(CurveBackgrounds::get(CurveKind::rel, 3, false) == CurveBackgrounds::rel(false));
}

TEST(CurveBackgrounds, AxesLieWhereTheCurveEditorDrawsZero)
{
    // Large WAVE: grid row 100 of 201 (value 0) is drawn at pixel row 104; G's vertical axis
    // (x = 0) at column 4 + 112. A small WAVE's zero row is 4 + 39.
    const auto wave = CurveBackgrounds::wave(0, false);
    const auto g = CurveBackgrounds::g(0, false);
    const auto small = CurveBackgrounds::wave(0, true);
    const auto isAxis = [](juce::Colour c) { return c.getPerceivedBrightness() < 0.65f; };
    EXPECT_TRUE(isAxis(wave.getPixelAt(150, 104)));
    // The row just above must be lighter, so an axis that is two pixels thick or sits one row too
    // high fails.
    EXPECT_FALSE(isAxis(wave.getPixelAt(150, 103)));
    EXPECT_TRUE(isAxis(g.getPixelAt(116, 60)));
    EXPECT_FALSE(isAxis(g.getPixelAt(115, 60)));
    EXPECT_TRUE(isAxis(small.getPixelAt(100, 43)));
}

TEST(EditorFonts, TheTypefaceIsCompiledIn)
{
    // The second argument of font() selects bold and is left out here, so this also checks that
    // the default is regular.
    const auto regular = EditorFonts::font(12.0f);
    const auto bold = EditorFonts::font(12.0f, true);
    EXPECT_EQ(regular.getTypefaceName(), "Liberation Sans");
    EXPECT_FALSE(regular.isBold());
    EXPECT_TRUE(bold.isBold());
    // Real letters of their own widths, not the equal boxes of a missing font; bold is wider.
    EXPECT_GT(regular.getStringWidthFloat("W"), 2.0f * regular.getStringWidthFloat("i"));
    EXPECT_GT(regular.getStringWidthFloat("VCO1 freq : "), 40.0f);
    EXPECT_GT(bold.getStringWidthFloat("SAVE AS"), regular.getStringWidthFloat("SAVE AS"));
}
