// The auxiliary windows' text against what it is drawn on, with the colours the windows' look
// gives: enabled text at 4.5:1 or more, disabled text at 3:1 or more (the contrast ratio of
// relative luminances, over sRGB). Where JUCE fades text with an alpha of its own, the colour
// seen is the blend, computed as JUCE draws it.
#include "shell/AuxWindowLook.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
double luminance(juce::Colour c)
{
    const auto linear = [](juce::uint8 v)
    {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.getRed()) + 0.7152 * linear(c.getGreen()) + 0.0722 * linear(c.getBlue());
}

double contrast(juce::Colour a, juce::Colour b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
} // namespace

TEST(AuxWindowLook, EveryTextReadsOnItsBackgroundEnabledAndDisabled)
{
    AuxWindowLook look;
    const auto colour = [&](int id) { return look.findColour(id); };
    const juce::Colour window = colour(juce::ResizableWindow::backgroundColourId);
    const juce::Colour disabled = colour(AuxWindowLook::disabledTextColourId);
    // A disabled text button's background is JUCE's button colour at half opacity on the window.
    const juce::Colour fadedButton =
        window.overlaidWith(colour(juce::TextButton::buttonColourId).withMultipliedAlpha(0.5f));

    const struct
    {
        const char* text;
        juce::Colour foreground, background;
        double least;
    } cases[] = {
        {"label", colour(juce::Label::textColourId), window, 4.5},
        {"toggle button", colour(juce::ToggleButton::textColourId), window, 4.5},
        {"combo box", colour(juce::ComboBox::textColourId), colour(juce::ComboBox::backgroundColourId), 4.5},
        {"text button", colour(juce::TextButton::textColourOffId), colour(juce::TextButton::buttonColourId),
         4.5},
        {"text button, on", colour(juce::TextButton::textColourOnId),
         colour(juce::TextButton::buttonOnColourId), 4.5},
        {"list row", colour(juce::ListBox::textColourId), colour(juce::ListBox::backgroundColourId), 4.5},
        {"text field", colour(juce::TextEditor::textColourId), colour(juce::TextEditor::backgroundColourId),
         4.5},
        {"menu item", colour(juce::PopupMenu::textColourId), colour(juce::PopupMenu::backgroundColourId),
         4.5},
        {"menu item, highlighted", colour(juce::PopupMenu::highlightedTextColourId),
         colour(juce::PopupMenu::highlightedBackgroundColourId), 4.5},
        // Disabled: the look's own colour for labels, toggles and buttons.
        {"disabled label or toggle", disabled, window, 3.0},
        {"disabled combo box", disabled, colour(juce::ComboBox::backgroundColourId), 3.0},
        {"disabled text button", disabled, fadedButton, 3.0},
        // JUCE's own fading: a device list's unticked rows at 0.6, disabled menu items at 0.5.
        {"unticked list row",
         colour(juce::ListBox::backgroundColourId)
             .overlaidWith(colour(juce::ListBox::textColourId).withMultipliedAlpha(0.6f)),
         colour(juce::ListBox::backgroundColourId), 3.0},
        {"disabled menu item",
         colour(juce::PopupMenu::backgroundColourId)
             .overlaidWith(colour(juce::PopupMenu::textColourId).withMultipliedAlpha(0.5f)),
         colour(juce::PopupMenu::backgroundColourId), 3.0},
    };
    for (const auto& c : cases)
        EXPECT_GE(contrast(c.foreground, c.background), c.least)
            << c.text << ": " << c.foreground.toDisplayString(false) << " on "
            << c.background.toDisplayString(false);

    // The plate's family: a pink, red above blue above green, as the plate's own colour.
    EXPECT_GT(window.getRed(), window.getBlue());
    EXPECT_GT(window.getBlue(), window.getGreen());
}
