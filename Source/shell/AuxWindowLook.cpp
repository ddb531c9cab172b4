// Colours and the text drawing of the auxiliary windows' look.
#include "shell/AuxWindowLook.h"

namespace
{
// Gives JUCE's V4 look a light pink palette and draws labels, toggle buttons and button text with
// a solid colour for the disabled state. The constants below fill the base class's colour scheme,
// and the constructor then sets single colour ids over it. When painting, enabled text takes its
// colour from the component, so one set there wins, while disabled text takes it from this look.
const juce::Colour windowPink(0xfff4dce6u); // the plate's pink, lightened
const juce::Colour fieldPink(0xfffbeef3u);  // combo boxes, lists, menus
const juce::Colour lettering(0xff241419u);  // the plate's lettering
const juce::Colour outline(0xff8c5b70u);
const juce::Colour fill(0xffc97a9au);      // slider tracks, ticks
const juce::Colour selection(0xff7a2e50u); // highlighted items, under white text
const juce::Colour disabledText(0xff806070u);
} // namespace

// The scheme's colours go by position: window, widget and menu background, outline, default text,
// default fill, highlighted text, highlighted fill, menu text. Swapping two still compiles.
AuxWindowLook::AuxWindowLook()
    : juce::LookAndFeel_V4({windowPink, fieldPink, fieldPink, outline, lettering, fill, juce::Colours::white,
                            selection, lettering})
{
    // This id is not one of JUCE's, so it must be set here: findColour falls back to black for an
    // id nobody registered.
    setColour(disabledTextColourId, disabledText);
    // Buttons stand out from the window as the fields do.
    setColour(juce::TextButton::buttonColourId, fieldPink);
    setColour(juce::TextButton::buttonOnColourId, selection);
    setColour(juce::TextButton::textColourOnId, juce::Colours::white);
    setColour(juce::ToggleButton::tickColourId, lettering);
    setColour(juce::ToggleButton::tickDisabledColourId, disabledText);
}

void AuxWindowLook::drawLabel(juce::Graphics& g, juce::Label& label)
{
    g.fillAll(label.findColour(juce::Label::backgroundColourId));
    // The label's editor shows the text meanwhile; drawing it here too would put a second copy
    // behind it.
    if (label.isBeingEdited())
        return;
    const juce::Font font(getLabelFont(label));
    g.setColour(label.isEnabled() ? label.findColour(juce::Label::textColourId)
                                  : findColour(disabledTextColourId));
    g.setFont(font);
    const auto area = getLabelBorderSize(label).subtractedFrom(label.getLocalBounds());
    // As many lines as fit whole, but at least one: 40 pixels of height with a 15 pixel font allow
    // 2.
    g.drawFittedText(label.getText(), area, label.getJustificationType(),
                     juce::jmax(1, (int)((float)area.getHeight() / font.getHeight())),
                     label.getMinimumHorizontalScale());
    g.setColour(label.findColour(juce::Label::outlineColourId));
    g.drawRect(label.getLocalBounds());
}

void AuxWindowLook::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted,
                                     bool down)
{
    // Everything scales from the height: at 16 pixels the font is 12, the tick box 13.2 wide and
    // 1.4 from the top, and the text starts at 23, clear of the box's right edge at 17.2.
    const float fontSize = juce::jmin(15.0f, (float)button.getHeight() * 0.75f);
    const float tickWidth = fontSize * 1.1f;
    drawTickBox(g, button, 4.0f, ((float)button.getHeight() - tickWidth) * 0.5f, tickWidth, tickWidth,
                button.getToggleState(), button.isEnabled(), highlighted, down);
    g.setColour(button.isEnabled() ? button.findColour(juce::ToggleButton::textColourId)
                                   : findColour(disabledTextColourId));
    g.setFont(fontSize);
    g.drawFittedText(
        button.getButtonText(),
        button.getLocalBounds().withTrimmedLeft(juce::roundToInt(tickWidth) + 10).withTrimmedRight(2),
        juce::Justification::centredLeft, 10);
}

void AuxWindowLook::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const juce::Font font(getTextButtonFont(button, button.getHeight()));
    g.setFont(font);
    const auto id =
        button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId;
    g.setColour(button.isEnabled() ? button.findColour(id) : findColour(disabledTextColourId));
    const int yIndent = juce::jmin(4, button.proportionOfHeight(0.3f));
    const int cornerSize = juce::jmin(button.getHeight(), button.getWidth()) / 2;
    const int fontHeight = juce::roundToInt(font.getHeight() * 0.6f);
    // A side joined to a neighbouring button gets a smaller indent. At 100 by 24 with a 15 pixel
    // font, cornerSize is 12 and fontHeight 9, so a free side gets 8 and a joined one 5.
    const int leftIndent = juce::jmin(fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin(fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const int textWidth = button.getWidth() - leftIndent - rightIndent;
    // On a very narrow button the indents exceed the width: 4 pixels wide and free on both sides
    // leaves -2, and no text is drawn.
    if (textWidth > 0)
        g.drawFittedText(button.getButtonText(), leftIndent, yIndent, textWidth,
                         button.getHeight() - yIndent * 2, juce::Justification::centred, 2);
}
