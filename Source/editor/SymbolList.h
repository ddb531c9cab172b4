// The symbol reference sheet as a component: the typeset page without its 100-pixel margins,
// shown in the symbol window's viewport.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SymbolList : public juce::Component
{
public:
    SymbolList();
    void paint(juce::Graphics&) override;
    void resized() override;

    // The sheet at one image pixel per component pixel (826 x 1169); sharper copies are drawn
    // on high-density screens.
    juce::Image image;
};
