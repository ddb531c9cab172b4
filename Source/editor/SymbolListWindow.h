// The window of the symbol reference sheet, open while the editor's "symbol list" switch is on.
// Closing it (its close button, or Escape) switches that switch off, and the switch's handler
// deletes the window.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SymbolListDocumentWindow : public juce::DocumentWindow
{
public:
    /** `symbolListToggle` is the switch that keeps the window open; the window goes on the
        desktop, centred on the screen the switch is on, at the size of the sheet or, on a
        smaller screen, as high as fits, the sheet scrolling inside. */
    explicit SymbolListDocumentWindow(juce::Button& symbolListToggle);

    /** Room kept around the window for the frame and title bar a window manager adds. */
    static inline const juce::BorderSize<int> frameAllowance{40, 8, 8, 8};
    /** The window's bounds (its content, without the frame) for a sheet on a screen whose
        free part is `free`. */
    static juce::Rectangle<int> placeOnScreen(juce::Rectangle<int> sheet, juce::Rectangle<int> free);

    void closeButtonPressed() override;
    bool keyPressed(const juce::KeyPress&) override;

    /** The window's content: the sheet in a viewport, both owned by the window. */
    juce::Viewport* viewport = nullptr;

private:
    juce::Button& owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SymbolListDocumentWindow)
};
