// The labelled label and the symbol list.
#include "GuiTestSupport.h"

#include "editor/LabeledLabel.h"
#include "editor/SymbolList.h"

#include <gtest/gtest.h>

using namespace gui_test;

// The caption is a separate component that starts without a parent, so whoever places the label
// must also add the caption to the same parent, as the tests below do by hand.
TEST(LabeledLabel, StartsWithItsCaptionAsTextAndSetsUpTheCaption)
{
    LabeledLabel label("Y label", "Y1 = ");
    EXPECT_EQ(label.getName(), "Y label");
    EXPECT_EQ(label.getText(), "Y1 = ");
    EXPECT_EQ(label.caption.getName(), "");
    EXPECT_EQ(label.caption.getText(), "Y1 = ");
    EXPECT_EQ(label.caption.getFont().getHeight(), 12.0f);
    EXPECT_FALSE(label.caption.getFont().isBold());
    EXPECT_EQ(label.caption.getJustificationType(), juce::Justification::centredRight);
    EXPECT_EQ(label.caption.getParentComponent(), nullptr);
}

TEST(LabeledLabel, CaptionFollowsTheLabelWhenLaidOut)
{
    PlateOwner owner(uniformPlate(juce::Colours::grey));
    auto& label = owner.add(new LabeledLabel("VCO label", "VCO1 freq : "), {1020, 340, 250, 15});
    owner.addAndMakeVisible(label.caption);
    // The caption is 70 wide and ends where the label begins: 1020 - 70 = 950. It shares the
    // label's y and height.
    EXPECT_EQ(label.caption.getBounds(), juce::Rectangle<int>(950, 340, 70, 15));

    // Moved without a change of size, JUCE does not call resized: the mover does.
    label.setBounds(1020, 200, 250, 15);
    label.resized();
    EXPECT_EQ(label.caption.getBounds(), juce::Rectangle<int>(950, 200, 70, 15));

    // The height changes from 15 to 21 here, so JUCE calls resized itself and no call by hand is
    // needed.
    label.setBounds(1020, 150, 250, 21);
    EXPECT_EQ(label.caption.getBounds(), juce::Rectangle<int>(950, 150, 70, 21));
    // The test added the caption to the owner, so it takes it out again while the label holding it
    // still exists.
    owner.removeChildComponent(&label.caption);
}

TEST(LabeledLabel, HidingHidesItsCaption)
{
    PlateOwner owner(uniformPlate(juce::Colours::grey));
    auto& label = owner.add(new LabeledLabel("Y label", "Y2 = "), {1020, 170, 250, 15});
    owner.addAndMakeVisible(label.caption);
    label.setVisible(false);
    EXPECT_FALSE(label.isVisible());
    // isVisible reports a component's own flag, not its parent's, so this passes only if hiding
    // the label also changed the caption.
    EXPECT_FALSE(label.caption.isVisible());
    label.setVisible(true);
    EXPECT_TRUE(label.isVisible());
    EXPECT_TRUE(label.caption.isVisible());
    owner.removeChildComponent(&label.caption);
}

TEST(LabeledLabel, CaptionIsDarkTextOnThePlate)
{
    PlateOwner owner(uniformPlate(juce::Colours::white));
    auto& label = owner.add(new LabeledLabel("Y label", "Y1 = "), {1020, 150, 250, 15});
    owner.addAndMakeVisible(label.caption);
    const auto image = snapshot(label.caption);
    EXPECT_TRUE(near(image.getPixelAt(2, 7), juce::Colours::white));
    // Right-aligned: the letters lie in the right part of the caption.
    EXPECT_LT(darkest(image, {40, 0, 30, 15}).getPerceivedBrightness(), 0.2f);
    // The caption is 70 wide: columns 0 to 29 must stay blank, while the dark letters are looked
    // for in columns 40 to 69.
    EXPECT_TRUE(near(darkest(image, {0, 0, 30, 15}), juce::Colours::white));
    owner.removeChildComponent(&label.caption);
}

TEST(SymbolList, ShowsTheSheetWithoutItsMargins)
{
    SymbolList list;
    // The sheet loses 100 pixels on each side: 826 - 200 = 626 and 1169 - 200 = 969.
    EXPECT_EQ(list.getWidth(), 626);
    EXPECT_EQ(list.getHeight(), 969);
    EXPECT_EQ(list.image.getWidth(), 826);
    EXPECT_EQ(list.image.getHeight(), 1169);

    // Scale 1.0 gives one snapshot pixel per component pixel, so colours can be compared exactly.
    const auto shown = list.createComponentSnapshot(list.getLocalBounds(), true, 1.0f);
    // Component pixel (x, y) is sheet pixel (x + 100, y + 100).
    for (auto [x, y] : {std::pair{0, 0}, {300, 40}, {620, 500}, {100, 900}})
        EXPECT_EQ(shown.getPixelAt(x, y), list.image.getPixelAt(x + 100, y + 100)) << x << ", " << y;
    // The page's margin is blank and its text area is not.
    EXPECT_TRUE(near(darkest(list.image, {0, 0, 826, 95}), juce::Colours::white));
    EXPECT_LT(darkest(list.image, {100, 100, 626, 969}).getPerceivedBrightness(), 0.2f);
}
