// The symbol list component.
#include "editor/SymbolList.h"

#include "editor/EditorArtwork.h"

namespace
{
// Shows the typeset page without its margins: the component is smaller than the sheet by the
// margin on each side, and the sheet is drawn shifted up and left so that they fall outside the
// bounds.
constexpr int pageMargin = 100;
}

SymbolList::SymbolList() : image(EditorArtwork::symbolSheet())
{
    setSize(EditorArtwork::symbolSheetWidth - 2 * pageMargin,
            EditorArtwork::symbolSheetHeight - 2 * pageMargin);
}

void SymbolList::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::white);
    g.setColour(juce::Colours::black);
    const float scale = EditorArtwork::scaleFor(g);
    // The held image serves at scale 1; another scale gets its own sheet, drawn into the same
    // rectangle.
    const auto sheet = scale == 1.0f ? image : EditorArtwork::symbolSheet(scale);
    g.drawImage(sheet, juce::Rectangle<float>(-(float)pageMargin, -(float)pageMargin,
                                              (float)EditorArtwork::symbolSheetWidth,
                                              (float)EditorArtwork::symbolSheetHeight));
}

void SymbolList::resized()
{
    // Fixed size: nothing to lay out.
}
