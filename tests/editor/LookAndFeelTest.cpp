// What the look and feel draws, measured on a plate of one flat colour, where the plate shows
// as that colour, a tint or a wall as a known mixture, and letters as the darkest pixels.
#include "GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace gui_test;

namespace
{
// A middle grey leaves room in both directions: the walls, the tint and the black floors checked
// below all land further from 128 than the 3 per channel that near() allows, so none of them can
// pass for bare plate.
const juce::Colour grey(128, 128, 128);

// The colour `over` gives when laid over `under`.
juce::Colour mix(juce::Colour under, juce::uint32 over)
{
    // The top byte of `over` is its opacity. 0x55000000 is black at 85/255, so grey 128 becomes
    // about 128 * 2/3 = 85; 0xaa000000 gives about 43.
    return under.overlaidWith(juce::Colour(over));
}

// Calls the look and feel directly, with hover and press as plain flags, so no mouse has to be
// simulated. The image has the button's size and starts black, so plate colour found in it was put
// there by the drawing call itself. The button must already have its bounds.
juce::Image drawButton(PlateOwner& owner, juce::Button& button, bool over, bool down)
{
    juce::Image image(juce::Image::RGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g(image);
    owner.look.drawButtonBackground(g, button, juce::Colours::black, over, down);
    return image;
}
} // namespace

TEST(LydLookAndFeel, BevelIsThreePixelsFrom24PixelsUpAndTwoBelow)
{
    struct Case
    {
        int height, bevel;
    };
    // 23 and 24 sit on either side of the switch. With a width of 64, column 61 is wall at height
    // 24 but still face at height 23, where the wall starts at column 62.
    for (auto c : {Case{24, 3}, Case{30, 3}, Case{23, 2}, Case{16, 2}})
    {
        PlateOwner owner(uniformPlate(grey));
        // The raw `new` is not leaked: the owner deletes its children when it goes out of scope at
        // the end of each pass.
        auto& button = owner.add(new juce::TextButton("SAVE"), {100, 100, 64, c.height});
        const auto image = drawButton(owner, button, false, false);
        const int w = 64, h = c.height;
        SCOPED_TRACE("height " + std::to_string(h));
        // The face shows the plate; the right wall (column w - bevel onwards) is shaded 0x55,
        // the bottom wall (row h - bevel onwards) 0xaa.
        EXPECT_TRUE(near(image.getPixelAt(w - c.bevel - 1, 6), grey));
        EXPECT_TRUE(near(image.getPixelAt(w - c.bevel, 6), mix(grey, 0x55000000)));
        EXPECT_TRUE(near(image.getPixelAt(w - 1, 6), mix(grey, 0x55000000)));
        EXPECT_TRUE(near(image.getPixelAt(4, h - c.bevel - 1), grey));
        // The column is moved in by the bevel plus four so that the sample stays clear of the left
        // wall.
        EXPECT_TRUE(near(image.getPixelAt(c.bevel + 4, h - c.bevel), mix(grey, 0xaa000000)));
        EXPECT_TRUE(near(image.getPixelAt(c.bevel + 4, h - 1), mix(grey, 0xaa000000)));
    }
}

TEST(LydLookAndFeel, HoverTintOnlyOnAReleasedEnabledButton)
{
    struct Case
    {
        const char* what;
        bool over, down, toggledOn, enabled, tinted;
    };
    const Case cases[] = {
        {"released, mouse over", true, false, false, true, true},
        {"released, mouse away", false, false, false, true, false},
        {"pressed, mouse over", true, true, false, true, false},
        {"switch on, mouse over", true, false, true, true, false},
        {"disabled, mouse over", true, false, false, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PlateOwner owner(uniformPlate(grey));
        auto& button = owner.add(new juce::ToggleButton("LP12"), {126, 160, 72, 24});
        button.setToggleState(c.toggledOn, juce::dontSendNotification);
        button.setEnabled(c.enabled);
        // The hover flag is passed as true even for the disabled and the switched-on button, whose
        // press flag is false. The drawing code therefore has to read enablement and toggle state
        // from the button to leave out the tint.
        const auto image = drawButton(owner, button, c.over, c.down);
        // A pixel of the face when released, of the sunk floor when pressed.
        const auto pixel = image.getPixelAt(8, 8);
        // The tint is cyan at 128/255, so over the grey it gives about (64, 192, 192), far outside
        // the tolerance.
        EXPECT_TRUE(near(pixel, c.tinted ? mix(grey, 0x8000ffff) : grey))
            << pixel.toDisplayString(false).toStdString();
    }
}

TEST(LydLookAndFeel, NameColourFollowsEnablementAndTheSaveAsBlink)
{
    struct Case
    {
        const char* what;
        bool enabled, down;
        // A buttonColour of 0 means that no colour is set on the button. textColour may be
        // translucent; it is mixed with the white plate before it is compared.
        juce::uint32 buttonColour, textColour;
    };
    const Case cases[] = {
        {"enabled", true, false, 0, 0xff000000},
        {"disabled", false, false, 0, 0xff808080},
        {"disabled and pressed", false, true, 0, 0xff808080},
        {"save-as blink, lit", true, false, 0xfffbffbb, 0x8000ffff},
        {"save-as blink, other phase", true, false, 0xffbbbbff, 0xff000000},
        {"save-as blink while pressed", true, true, 0xfffbffbb, 0xff000000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PlateOwner owner(uniformPlate(juce::Colours::white));
        auto& button = owner.add(new juce::TextButton("SAVE AS"), {598, 56, 80, 24});
        button.setEnabled(c.enabled);
        if (c.buttonColour != 0)
            button.setColour(juce::TextButton::buttonColourId, juce::Colour(c.buttonColour));
        const auto image = drawButton(owner, button, false, c.down);
        // The darkest pixel of the letters is their colour over the white plate.
        const auto ink = darkest(image, {8, 7, 62, 14});
        // The area covers columns 8 to 69 and rows 7 to 20, which keeps out the bottom wall from
        // row 21 and the right wall from column 77; a shaded wall could be darker than disabled
        // letters. The search starts from white, so a button without letters fails too. The
        // tolerance is wider because letter edges are smoothed.
        EXPECT_TRUE(near(ink, mix(juce::Colours::white, c.textColour), 12))
            << ink.toDisplayString(false).toStdString();
    }
}

TEST(LydLookAndFeel, DisabledSliderHasAGrooveButNoThumb)
{
    for (bool enabled : {true, false})
    {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        PlateOwner owner(uniformPlate(grey));
        auto& slider = owner.add(new juce::Slider("X1"), {941, 0, 33, 136});
        slider.setSliderStyle(juce::Slider::LinearVertical);
        // Without a text box, whatever differs from the plate beside the groove belongs to the
        // thumb.
        slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        slider.setRange(0, 1);
        slider.setValue(0.5, juce::dontSendNotification);
        slider.setEnabled(enabled);
        // Taken through the parent, so the plate lies behind the slider and untouched pixels stay
        // grey.
        const auto image = snapshot(slider);

        int changedOutsideGroove = 0;
        bool grooveFloorBlack = false;
        // Groove columns only look for a black floor, where one dark pixel in column 15 is enough;
        // pixels in the other columns count when they differ from the plate.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto pixel = image.getPixelAt(x, y);
                // The groove is 6 pixels wide around the middle (columns 13...19 here).
                if (x >= 13 && x <= 19)
                    grooveFloorBlack |= x == 15 && pixel.getPerceivedBrightness() < 0.05f;
                else if (!near(pixel, grey))
                    ++changedOutsideGroove;
            }
        // Required in both passes, so the zero count of the disabled slider cannot come from a
        // slider that drew nothing.
        EXPECT_TRUE(grooveFloorBlack);
        if (enabled)
            EXPECT_GT(changedOutsideGroove, 100);
        else
            EXPECT_EQ(changedOutsideGroove, 0);
    }
}

TEST(LydLookAndFeel, EditableLabelsAreRecessesOthersShowThePlate)
{
    struct Case
    {
        const char* what;
        int height;
        bool editable;
        int depth; // 0: no recess
    };
    for (auto c : {Case{"formula field", 24, true, 2}, Case{"Y field", 15, true, 1},
                   Case{"message line", 22, false, 0}})
    {
        SCOPED_TRACE(c.what);
        PlateOwner owner(uniformPlate(grey));
        // The text is empty, so the sample at column 150 meets the floor and not a letter.
        auto& label = owner.add(new juce::Label("field", {}), {200, 200, 300, c.height});
        label.setEditable(c.editable, c.editable, false);
        const auto image = snapshot(label);
        const int y = c.height / 2;
        if (c.depth == 0)
        {
            EXPECT_TRUE(near(image.getPixelAt(0, y), grey));
            EXPECT_TRUE(near(image.getPixelAt(150, y), grey));
            continue;
        }
        // Left wall: the plate shaded 0x40; then the black floor.
        EXPECT_TRUE(near(image.getPixelAt(0, y), mix(grey, 0x40000000)));
        // At depth 2 this is column 1 and the floor starts at column 2; at depth 1 it is column 0
        // again. The wall is about 128 * 3/4 = 96.
        EXPECT_TRUE(near(image.getPixelAt(c.depth - 1, y), mix(grey, 0x40000000)));
        EXPECT_TRUE(near(image.getPixelAt(c.depth, y), juce::Colours::black));
        EXPECT_TRUE(near(image.getPixelAt(150, y), juce::Colours::black));
    }
}

TEST(LydLookAndFeel, SmallFieldsAndTheirTextEditorsLoseTheirTopAndBottomBorder)
{
    for (int height : {15, 24})
    {
        PlateOwner owner(uniformPlate(grey));
        auto& label = owner.add(new juce::Label("field", "Y1"), {200, 200, 250, height});
        label.setEditable(true, true, false);
        // The order is top, left, bottom, right. The two sides differ so that a swap or a reset of
        // either would show.
        label.setBorderSize({3, 5, 3, 6});
        // The picture is thrown away: it is the painting that changes the border, so the border
        // must be read after this call.
        snapshot(label);
        const auto border = label.getBorderSize();
        EXPECT_EQ(border.getTop(), height < 24 ? 0 : 3);
        EXPECT_EQ(border.getBottom(), height < 24 ? 0 : 3);
        EXPECT_EQ(border.getLeft(), 5);
        EXPECT_EQ(border.getRight(), 6);

        // The text editor it opens for typing does the same, on its black ground.
        label.setColour(juce::TextEditor::backgroundColourId, juce::Colours::black);
        // The ground colour has to be set before this, because a JUCE label hands its own colours
        // to the editor when it creates it.
        label.showEditor();
        auto* editor = label.getCurrentTextEditor();
        ASSERT_NE(editor, nullptr);
        // Set on the open editor, so the painting below has to take the top border from 2 to 0 at
        // height 15 and leave it at height 24.
        editor->setBorder({2, 4, 2, 4});
        const auto image = snapshot(label);
        EXPECT_EQ(editor->getBorder().getTop(), height < 24 ? 0 : 2);
        EXPECT_EQ(editor->getBorder().getLeft(), 4);
        // Column 247 of 250 lies well to the right of the two letters, so only the ground can show
        // there.
        EXPECT_TRUE(near(image.getPixelAt(label.getWidth() - 3, height / 2), juce::Colours::black));
        // Closes without keeping the typed text and destroys the text editor, so `editor` must not
        // be used after this.
        label.hideEditor(true);
    }
}

TEST(LydLookAndFeel, SliderTextBoxWritesWhiteOnBlackInTwelvePixelLetters)
{
    PlateOwner owner(uniformPlate(grey));
    auto& slider = owner.add(new juce::Slider("X1"), {941, 0, 33, 136});
    slider.setSliderStyle(juce::Slider::LinearVertical);
    slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 80, 18);
    // The slider gives no access to its text box, so it is looked up as the Label among the
    // slider's children.
    juce::Label* box = nullptr;
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            box = label;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getFont().getHeight(), 12.0f);
    EXPECT_EQ(box->findColour(juce::Label::textColourId), juce::Colours::white);
    // These are the colours for typing, read from the box while no text editor is open.
    EXPECT_EQ(box->findColour(juce::TextEditor::backgroundColourId), juce::Colours::black);
    EXPECT_EQ(box->findColour(juce::TextEditor::highlightColourId), juce::Colour(0xffbcbcff));
}
