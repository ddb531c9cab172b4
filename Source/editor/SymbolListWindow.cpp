// The symbol window.
#include "editor/SymbolListWindow.h"

#include "editor/SymbolList.h"

SymbolListDocumentWindow::SymbolListDocumentWindow(juce::Button& symbolListToggle)
    : juce::DocumentWindow("Symbol List", juce::Colours::white, juce::DocumentWindow::allButtons, true),
      owner(symbolListToggle)
{
    auto* sheet = new SymbolList();
    viewport = new juce::Viewport();
    viewport->setViewedComponent(sheet, true);
    viewport->setSize(sheet->getWidth(), sheet->getHeight());

    setUsingNativeTitleBar(true);
    setContentOwned(viewport, true);
    setResizable(true, false);
    centreWithSize(getWidth(), getHeight());
    setVisible(true);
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
