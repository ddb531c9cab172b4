// The typeface of everything the editor draws. It is compiled into the program so that the
// editor's letters, and therefore the widths the fixed layout relies on, are the same on every
// machine, with or without fonts installed.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace EditorFonts
{
// Liberation Sans, regular or bold, at the given height in pixels.
juce::Font font(float height, bool bold = false);

// The same height and weight as `f`, in the editor's typeface.
juce::Font withEditorTypeface(const juce::Font& f);

// The two typefaces themselves (created on first use, kept for the life of the program).
juce::Typeface::Ptr regularTypeface();
juce::Typeface::Ptr boldTypeface();

// Makes the editor's typeface JUCE's default sans-serif for the whole program: for the
// standalone application, whose windows outside the editor (menus, tooltips, message boxes)
// should not depend on the machine's fonts either. A plug-in must not call it: it would change
// the look of the host's other windows.
void installAsDefaultSansSerif();
} // namespace EditorFonts

// JUCE's classic look with the editor's typeface: for the controls that keep the plain look
// (the preset and category boxes and their menus).
class PlainLookAndFeel : public juce::LookAndFeel_V2
{
public:
    juce::Font getComboBoxFont(juce::ComboBox&) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getLabelFont(juce::Label&) override;
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
};
