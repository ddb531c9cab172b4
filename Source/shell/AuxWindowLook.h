// The look of the application's windows beside the editor (audio and MIDI settings, MIDI-in
// filter): the plate's pink, lightened so that the plate's dark lettering reads on it, and on
// the lighter fields inside. Disabled text has a colour of its own wherever this look draws it,
// instead of JUCE's half-transparent text, which fades below legibility on a light background.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class AuxWindowLook : public juce::LookAndFeel_V4
{
public:
    /** The colour of disabled text in labels, toggle buttons and text buttons. */
    static constexpr int disabledTextColourId = 0x5a1d0001;

    AuxWindowLook();

    void drawLabel(juce::Graphics& g, juce::Label& label) override;
    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted,
                          bool down) override;
    void drawButtonText(juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;
};
