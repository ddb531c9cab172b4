// The symbol window on the screen it opens on: whole, with room above it for the title bar a
// window manager adds, and its sheet scrolling inside when the screen is lower than the sheet.
// The test runs on the usual virtual screen and, as its own test, on a laptop-sized one
// (1366 x 768); its screenshot is named after the screen.
#include "EditorTestSupport.h"

#include "editor/SymbolListWindow.h"

#include <gtest/gtest.h>

using namespace editor_test;

TEST(SymbolWindow, FitsTheScreenItOpensOnAndScrollsItsSheet)
{
    EditedSound s;
    s.showOnDesktop();
    click(s.editor->symbolListToggle);
    ASSERT_NE(s.editor->symbolWindow, nullptr);
    auto& window = *s.editor->symbolWindow;
    auto& viewport = *window.viewport;
    const auto sheet = viewport.getViewedComponent()->getBounds();
    ASSERT_EQ(sheet, juce::Rectangle<int>(0, 0, 626, 969));

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getDisplayForRect(s.editor->symbolListToggle.getScreenBounds());
    ASSERT_NE(display, nullptr);
    const auto screen = display->userArea;
    constexpr int titleBar = 30; // at least what a window manager's title bar takes
    const auto bounds = window.getScreenBounds();
    EXPECT_TRUE(screen.contains(bounds.withTop(bounds.getY() - titleBar)))
        << "window " << bounds.toString() << " on screen " << screen.toString();

    // The whole width of the sheet shows; its height scrolls when it is cut.
    EXPECT_GE(viewport.getMaximumVisibleWidth(), sheet.getWidth());
    const bool cut = viewport.getMaximumVisibleHeight() < sheet.getHeight();
    EXPECT_EQ(viewport.getVerticalScrollBar().isVisible(), cut);
    EXPECT_EQ(cut, screen.getHeight() < sheet.getHeight() + titleBar);
    viewport.setViewPosition(0, sheet.getHeight());
    EXPECT_EQ(viewport.getViewPositionY() + viewport.getMaximumVisibleHeight(), sheet.getHeight())
        << "the last line of the sheet can be scrolled to";

    viewport.setViewPosition(0, cut ? sheet.getHeight() / 3 : 0);
    EXPECT_TRUE(gui_test::writePng(window.createComponentSnapshot(window.getLocalBounds()),
                                   "symbol-list-window-on-" + juce::String(screen.getWidth()) + "x" +
                                       juce::String(screen.getHeight()) + "-screen.png"));
}
