// The symbol window.
#include "editor/SymbolListWindow.h"

#include "editor/SymbolList.h"

#include <algorithm>

SymbolListDocumentWindow::SymbolListDocumentWindow(juce::Button& symbolListToggle)
    : juce::DocumentWindow("Symbol List", juce::Colours::white, juce::DocumentWindow::allButtons, true),
      owner(symbolListToggle)
{
    auto* sheet = new SymbolList();
    viewport = new juce::Viewport();
    viewport->setViewedComponent(sheet, true);
    viewport->setScrollBarsShown(true, false, true, true); // the sheet scrolls when cut
    viewport->setSize(sheet->getWidth(), sheet->getHeight());

    setUsingNativeTitleBar(true);
    setContentOwned(viewport, true);
    setResizable(true, false);

    // On the screen the editor is on, inside the part its panels leave free, title bar included.
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getDisplayForRect(symbolListToggle.getScreenBounds());
    if (display == nullptr)
        display = displays.getPrimaryDisplay();
    setBounds(display != nullptr ? placeOnScreen(sheet->getBounds(), display->userArea) : sheet->getBounds());
    setVisible(true);
}

juce::Rectangle<int> SymbolListDocumentWindow::placeOnScreen(juce::Rectangle<int> sheet,
                                                             juce::Rectangle<int> free)
{
    // The native frame is only known once a window manager framed the window: room is kept
    // for a usual one.
    const auto room = free.withTrimmedTop(frameAllowance.getTop())
                          .withTrimmedBottom(frameAllowance.getBottom())
                          .withTrimmedLeft(frameAllowance.getLeft())
                          .withTrimmedRight(frameAllowance.getRight());
    int height = std::min(sheet.getHeight(), room.getHeight());
    int width = sheet.getWidth();
    if (height < sheet.getHeight()) // the vertical scroll bar comes beside the sheet
        width += juce::LookAndFeel::getDefaultLookAndFeel().getDefaultScrollbarWidth();
    width = std::min(width, room.getWidth());
    return juce::Rectangle<int>(width, height).withCentre(room.getCentre());
}

void SymbolListDocumentWindow::closeButtonPressed()
{
    // The switch's handler deletes this window: nothing here may run after it.
    owner.setToggleState(false, juce::sendNotificationSync);
}

bool SymbolListDocumentWindow::keyPressed(const juce::KeyPress& key)
{
    if (key.isKeyCode(juce::KeyPress::escapeKey) && !key.getModifiers().isAnyModifierKeyDown())
    {
        owner.setToggleState(false, juce::sendNotificationSync);
        return true;
    }
    return juce::DocumentWindow::keyPressed(key);
}
