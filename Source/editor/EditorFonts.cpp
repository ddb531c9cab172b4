// The editor's compiled-in typeface and the plain look that uses it.
#include "editor/EditorFonts.h"

#include <ZimlaFontData.h>

namespace EditorFonts
{
namespace
{
juce::Typeface::Ptr load(const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor(data, (size_t)size);
}
} // namespace

juce::Typeface::Ptr regularTypeface()
{
    // A function-local static is initialised once even when several threads arrive together. Later
    // calls hand out another reference to the same typeface, so the font data is not loaded again.
    static const juce::Typeface::Ptr typeface =
        load(ZimlaFontData::LiberationSansRegular_ttf, ZimlaFontData::LiberationSansRegular_ttfSize);
    return typeface;
}

juce::Typeface::Ptr boldTypeface()
{
    static const juce::Typeface::Ptr typeface =
        load(ZimlaFontData::LiberationSansBold_ttf, ZimlaFontData::LiberationSansBold_ttfSize);
    return typeface;
}

juce::Font font(float height, bool bold)
{
    // A Font built from a typeface starts at JUCE's default height, so the requested height is
    // applied afterwards. Bold picks the separate bold typeface instead of setting a style flag.
    return juce::Font(bold ? boldTypeface() : regularTypeface()).withHeight(height);
}

juce::Font withEditorTypeface(const juce::Font& f)
{
    // Carries over height, weight and horizontal scale only; italics, underlining and extra
    // kerning of the given font are dropped.
    return font(f.getHeight(), f.isBold()).withHorizontalScale(f.getHorizontalScale());
}

void installAsDefaultSansSerif()
{
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface(regularTypeface());
}
} // namespace EditorFonts

juce::Font PlainLookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    // The base class still chooses the size, here and in the overrides below; only the typeface is
    // exchanged.
    return EditorFonts::withEditorTypeface(LookAndFeel_V2::getComboBoxFont(box));
}

juce::Font PlainLookAndFeel::getPopupMenuFont()
{
    return EditorFonts::withEditorTypeface(LookAndFeel_V2::getPopupMenuFont());
}

juce::Font PlainLookAndFeel::getLabelFont(juce::Label& label)
{
    return EditorFonts::withEditorTypeface(LookAndFeel_V2::getLabelFont(label));
}

juce::Font PlainLookAndFeel::getTextButtonFont(juce::TextButton& button, int buttonHeight)
{
    return EditorFonts::withEditorTypeface(LookAndFeel_V2::getTextButtonFont(button, buttonHeight));
}
