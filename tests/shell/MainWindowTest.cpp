// The main window: its content, menu, commands with their key presses, the two auxiliary
// windows with their titles, places and icon, and a screenshot of it all.
#include "ShellTestSupport.h"
#include "XWindowState.h"

#include "editor/ZimlaAudioProcessorEditor.h"
#include "shell/MainComponentWithKeyboard.h"
#include "shell/MidiInFilterComponent.h"
#include "shell/ZmvFile.h"

using namespace shell_test;
using MainWindow = LydStandAloneApplication::MainWindow;

namespace
{
// Every test gets an application of its own. `home` is declared before `app`, so it is built first
// and destroyed last: the application starts, runs and ends while the temporary home exists.
// Swapping the two members would break that.
struct RunningApplication : testing::Test
{
    // Start and shutdown run in the bodies of the constructor and destructor, where both members
    // are alive. A test may therefore use the windows and the processor from its first line, and
    // must not call shutdown itself.
    RunningApplication() { app.initialise({}); }
    ~RunningApplication() override { app.shutdown(); }

    TemporaryHome home;
    TestApplication app;
};

// What the user sees of a window, once JUCE's requests have reached the X server (a query of
// the pointer is a round trip on JUCE's connection, which sends everything before it).
bool shownOnScreen(juce::Component& window)
{
    juce::ModifierKeys::getCurrentModifiersRealtime();
    return isMappedOnXServer(window.getWindowHandle());
}

// Hands the key straight to the application's key mappings, with the main window as the component
// it came from. Keyboard focus and the window's own keyPressed play no part. True means that a
// mapped command took the key.
bool pressKey(TestApplication& app, const juce::KeyPress& key)
{
    return app.getKeyMappings()->keyPressed(key, &app.window());
}

void writePng(const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File(ZIMLA_SCREENSHOT_DIR).getChildFile(name);
    file.getParentDirectory().createDirectory();
    // A FileOutputStream on an existing file writes on from its end, so without the deletion a
    // second run would put its picture behind the old one and readers would go on showing the old.
    file.deleteFile();
    juce::FileOutputStream out(file);
    // A fatal assertion returns only from the function it stands in, which must return void. A
    // picture that can't be written fails the test, but the caller still runs on to its remaining
    // checks.
    ASSERT_TRUE(out.openedOk() && juce::PNGImageFormat().writeImageToStream(image, out)) << name;
}
} // namespace

TEST_F(RunningApplication, TheEditorSitsAboveTheKeyboard)
{
    auto& window = app.window();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.getMenuBarComponent() != nullptr, true);
    auto* content = dynamic_cast<MainComponentWithKeyboard*>(window.getContentComponent());
    ASSERT_NE(content, nullptr);
    auto* editor = content->getEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(app.processor->getActiveEditor(), editor);
    EXPECT_EQ(editor->getPosition(), juce::Point<int>(0, 0));
    EXPECT_EQ(content->getWidth(), editor->getWidth());

    // The keyboard fills the bottom, right under the editor once the menu bar has taken its
    // height from the window.
    const auto keys = content->getKeyboardComponent().getBounds();
    // The keyboard is a strip of fixed height: with content 631 high it starts at y = 631 - 60 =
    // 571, which has to be the editor's bottom edge as well, with neither gap nor overlap.
    EXPECT_EQ(keys, juce::Rectangle<int>(0, content->getHeight() - 60, content->getWidth(), 60));
    EXPECT_EQ(keys.getY(), editor->getBottom());
    EXPECT_EQ(content->getKeyboardComponent().getMidiChannel(), 1);
    // The piano keys together have to span the component, so that no empty strip is left beside
    // the last one. One pixel is allowed for because the width is a float.
    EXPECT_NEAR(content->getKeyboardComponent().getTotalKeyboardWidth(), (float)keys.getWidth(), 1.0f);

    writePng(window.createComponentSnapshot(window.getLocalBounds()), "app-main-window.png");
}

TEST_F(RunningApplication, TheMenuListsTheCommandsTheDocumentItemsAndExit)
{
    auto& window = app.window();
    EXPECT_EQ(window.getMenuBarNames(), juce::StringArray{"Zimla"});
    const auto menu = window.getMenuForIndex(0, "Zimla");

    juce::StringArray items;
    // Without a second argument the iterator stays on the top level, so a submenu counts as one
    // item and its entries are not listed. That is why Tuning and Zoom appear once each, with the
    // id 0 that a submenu has by default.
    for (juce::PopupMenu::MenuItemIterator i(menu); i.next();)
    {
        const auto& item = i.getItem();
        items.add(item.isSeparator ? "--" : juce::String(item.itemID) + " " + item.text);
    }
    // The numbers are the ids that menuItemSelected receives, not positions: Exit is 3 although it
    // comes last. A new item must keep the existing ids or this text has to change with them.
    EXPECT_EQ(items.joinIntoString(" | "),
              "1 Audio & MIDI Settings... | 2 Midi In Filter... | "
              "4 Load Synth's Settings... | 5 Save Synth's Current Settings... | 6 Scope | "
              "0 Tuning... | 0 Zoom | -- | 3 Exit");
    // An index past the only menu yields an empty menu.
    EXPECT_EQ(window.getMenuForIndex(1, {}).getNumItems(), 0);

    // "Scope" works the editor's switch: it opens the window, and the menu ticks it.
    auto* editor = dynamic_cast<ZimlaAudioProcessorEditor*>(app.processor->getActiveEditor());
    ASSERT_NE(editor, nullptr);
    window.menuItemSelected(MainWindow::menuScope, 0);
    EXPECT_TRUE(editor->scopeToggle.getToggleState());
    EXPECT_NE(editor->scopeWindow, nullptr);
    // Read from a menu made afresh, kept while the iterator refers to it.
    const auto ticked = window.getMenuForIndex(0, "Zimla");
    for (juce::PopupMenu::MenuItemIterator i(ticked); i.next();)
        if (i.getItem().itemID == MainWindow::menuScope)
            EXPECT_TRUE(i.getItem().isTicked);
    // The same item works as a switch: the second choice closes the scope, and the editor's
    // pointer to its window is null again.
    window.menuItemSelected(MainWindow::menuScope, 0);
    EXPECT_EQ(editor->scopeWindow, nullptr);

    juce::ApplicationCommandInfo info(0);
    window.getCommandInfo(MainWindow::commandMidiInFilter, info);
    EXPECT_EQ(info.description, "Select Midi In chanel and pitch range");
    EXPECT_EQ(info.categoryName, "param");
}

TEST_F(RunningApplication, KeyPressesOpenTheWindowsAndEscapeHidesThem)
{
    auto& window = app.window();
    // The window pointers are taken once, before anything is opened. This works because both
    // windows are built with the main window and are only shown and hidden afterwards.
    const struct
    {
        juce::KeyPress key;
        juce::DocumentWindow* opened;
    } cases[] = {
        {juce::KeyPress(',', juce::ModifierKeys::commandModifier, 0), window.audioSettingsWindow.get()},
        {juce::KeyPress('m', juce::ModifierKeys::commandModifier, 0), window.midiInFilterWindow.get()},
    };
    const juce::KeyPress escape(juce::KeyPress::escapeKey);
    EXPECT_TRUE(shownOnScreen(window));
    for (const auto& c : cases)
    {
        EXPECT_FALSE(c.opened->isVisible());
        EXPECT_FALSE(shownOnScreen(*c.opened)) << "built hidden";
        EXPECT_TRUE(pressKey(app, c.key)) << c.key.getTextDescription();
        EXPECT_TRUE(c.opened->isVisible()) << c.key.getTextDescription();
        EXPECT_TRUE(shownOnScreen(*c.opened));

        // Escape with a modifier, or another key, leaves the window open; plain Escape hides it.
        EXPECT_FALSE(c.opened->keyPressed(
            juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
        EXPECT_FALSE(c.opened->keyPressed(juce::KeyPress('a')));
        EXPECT_TRUE(c.opened->isVisible());
        EXPECT_TRUE(c.opened->keyPressed(escape));
        EXPECT_FALSE(c.opened->isVisible());
        EXPECT_FALSE(shownOnScreen(*c.opened));

        // The close button hides it too; it stays for the next time.
        EXPECT_TRUE(pressKey(app, c.key));
        // This second opening used the pointer from the table, after Escape had hidden the window,
        // so hiding must not destroy or replace the window object.
        c.opened->closeButtonPressed();
        EXPECT_FALSE(c.opened->isVisible());
    }
    // A key without a command comes back as false, which gives the true results above their
    // meaning.
    EXPECT_FALSE(pressKey(app, juce::KeyPress('q', juce::ModifierKeys::commandModifier, 0)));
}

TEST_F(RunningApplication, KeysThatReachTheWindowGoToTheEditorFirst)
{
    auto& window = app.window();
    auto* editor = dynamic_cast<ZimlaAudioProcessorEditor*>(app.processor->getActiveEditor());
    ASSERT_NE(editor, nullptr);
    // The state at the start is remembered and compared with its opposite, so the check holds
    // whether the developer controls begin shown or hidden.
    const bool developerControls = editor->multiThreadToggle.isVisible();
    const juce::KeyPress developerShortcut(
        ZimlaAudioProcessorEditor::developerShortcutKey,
        juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);
    EXPECT_TRUE(window.keyPressed(developerShortcut));
    EXPECT_NE(editor->multiThreadToggle.isVisible(), developerControls);

    // The editor leaves the window's own shortcuts to the key mappings.
    EXPECT_FALSE(window.keyPressed(juce::KeyPress('m', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_FALSE(window.keyPressed(juce::KeyPress(',', juce::ModifierKeys::commandModifier, 0)));
}

TEST_F(RunningApplication, TheAuxiliaryWindowsHoldTheDeviceSelectorAndTheFilter)
{
    auto& audio = *app.window().audioSettingsWindow;
    EXPECT_NE(dynamic_cast<juce::AudioDeviceSelectorComponent*>(audio.getContentComponent()), nullptr);
    // Here the window itself is measured. For the filter it is the content component, whose size
    // comes from the constants of its class.
    EXPECT_EQ(audio.getWidth(), 500);
    EXPECT_EQ(audio.getHeight(), 450);

    auto& filter = *app.window().midiInFilterWindow;
    auto* filterContent = dynamic_cast<MidiInFilterComponent*>(filter.getContentComponent());
    ASSERT_NE(filterContent, nullptr);
    EXPECT_EQ(filter.getContentComponent()->getBounds().getWidth(), MidiInFilterComponent::width);
    EXPECT_EQ(filter.getContentComponent()->getBounds().getHeight(), MidiInFilterComponent::height);

    audio.setVisible(true);
    writePng(audio.createComponentSnapshot(audio.getLocalBounds()), "app-audio-settings.png");
    // With the synchronous notification the toggle's listeners have run before the call returns,
    // so the picture on the next line already shows the disabled labels. The filter window can
    // stay hidden, since a snapshot paints the component into an image and not from the screen.
    filterContent->rangeToggle.setToggleState(false, juce::sendNotificationSync); // its labels disabled
    writePng(filter.createComponentSnapshot(filter.getLocalBounds()), "app-midi-in-filter.png");
}

TEST_F(RunningApplication, TheAuxiliaryWindowsHaveTitlesPlacesOfTheirOwnAndTheIcon)
{
    auto& window = app.window();
    auto& audio = *window.audioSettingsWindow;
    auto& filter = *window.midiInFilterWindow;
    EXPECT_EQ(audio.getName(), "Audio & MIDI Settings");
    EXPECT_EQ(filter.getName(), "MIDI-In Filter");

    // Opened one after the other, both can be seen: neither covers the other.
    ASSERT_TRUE(pressKey(app, juce::KeyPress(',', juce::ModifierKeys::commandModifier, 0)));
    ASSERT_TRUE(pressKey(app, juce::KeyPress('m', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_FALSE(audio.getScreenBounds().intersects(filter.getScreenBounds()))
        << audio.getScreenBounds().toString() << " and " << filter.getScreenBounds().toString();
    EXPECT_TRUE(window.getScreenBounds().intersects(audio.getScreenBounds())) << "near the main window";

    // The window manager gets the icon from each native window: width, height, pixels.
    for (juce::Component* w :
         {(juce::Component*)&window, (juce::Component*)&audio, (juce::Component*)&filter})
    {
        // The property is read from the X server for each window separately, because an icon set
        // on the main window does not pass to the other native windows.
        const auto icon = netWmIconOf(w->getWindowHandle());
        ASSERT_GE(icon.size(), 2u) << w->getName();
        EXPECT_EQ(icon[0], 64u);
        EXPECT_EQ(icon[1], 64u);
        // 64 x 64 pixels after the two size entries make 4098 values. The centre, row 32 and
        // column 32, is entry 2 + 32 * 64 + 32 = 2082; its top eight bits of 32 are the alpha.
        EXPECT_EQ(icon.size(), 2u + 64u * 64u);
        // The tile's centre is opaque.
        EXPECT_EQ((icon[2 + 32 * 64 + 32] & 0xffffffffu) >> 24, 0xffu)
            << w->getName(); // longs, whatever their width
    }
}

TEST_F(RunningApplication, ADocumentThatHoldsNoSoundIsRefusedWithAMessage)
{
    auto& window = dynamic_cast<ZimlaStandAloneApplication::ZimlaMainWindow&>(app.window());
    const auto file = home.folder.getChildFile("letter.zmv");
    // The file has to exist, or the load would fail for its absence before its contents were
    // looked at.
    ASSERT_TRUE(file.replaceWithText("Dear friend, this is no sound."));
    const auto before = app.sound().snapshot(true, true);

    // As the menu's load does it after the file dialog, message included.
    const auto result = window.document->loadFrom(file, true);
    EXPECT_EQ(result.getErrorMessage(), "This file holds no Zimla sound");
    EXPECT_EQ(app.sound().snapshot(true, true), before);

    juce::AlertWindow* alert = nullptr;
    // An alert is a desktop window of its own and no child of the main window, so it is looked for
    // among the desktop's components. The load has already returned while the message is still
    // open.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents() && alert == nullptr; ++i)
        alert = dynamic_cast<juce::AlertWindow*>(juce::Desktop::getInstance().getComponent(i));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getName(), "Failed to open file...");

    // The message over the window, where the user sees it.
    auto shot = window.createComponentSnapshot(window.getLocalBounds());
    {
        juce::Graphics g(shot);
        const auto message = alert->createComponentSnapshot(alert->getLocalBounds());
        // The difference of the two centres is the top left corner that centres the message: a
        // window of 800 x 600 and a message of 400 x 200 give (400, 300) - (200, 100) = (200,
        // 200).
        const auto at = window.getLocalBounds().getCentre() - message.getBounds().getCentre();
        g.drawImageAt(message, at.x, at.y);
    }
    writePng(shot, "app-load-refused.png");
    // Ends the alert's modal state, as a button would, so that it is not left modal when the
    // fixture shuts the application down.
    alert->exitModalState(0);
}

TEST_F(RunningApplication, TheTuningMenuLoadsScalesAndMapsAndTheTitleNamesTheTuning)
{
    auto& window = dynamic_cast<ZimlaStandAloneApplication::ZimlaMainWindow&>(app.window());
    // Builds the menu afresh at each call, since ticks and enabled states are fixed when a menu is
    // made. The iterator's `true` lets it enter submenus, and the range of ids keeps only the
    // tuning entries.
    auto tuningItems = [&]
    {
        const auto menu = window.getMenuForIndex(0, "Zimla");
        juce::StringArray items;
        for (juce::PopupMenu::MenuItemIterator i(menu, true); i.next();)
        {
            const auto& item = i.getItem();
            if (item.itemID >= MainWindow::menuLoadScale && item.itemID <= MainWindow::menuTuningName)
                items.add(juce::String(item.itemID) + " " + item.text + (item.isEnabled ? "" : " (off)") +
                          (item.isTicked ? " (ticked)" : ""));
        }
        return items.joinIntoString(" | ");
    };
    const auto firstTitle = window.getName();
    EXPECT_EQ(tuningItems(), "11 Playing in 12-tone equal temperament (off) | 7 Load Scale (.scl)... | "
                             "8 Load Keyboard Map (.kbm)... | 9 Back to Equal Temperament (off) | "
                             "10 MPE (notes on channels 2-16)");

    // As the menu's load does it after the file dialog.
    const auto scale = home.folder.getChildFile("bohlen.scl");
    // In a Scala file the line with `!` is a comment, then come the description, the number of
    // notes and one line per note. Values with a point are cents, 3/1 is a ratio. The description
    // is what becomes the tuning's name.
    ASSERT_TRUE(scale.replaceWithText("! bohlen.scl\nA tritave in 13 steps\n 13\n"
                                      " 146.30\n 292.61\n 438.91\n 585.22\n 731.52\n 877.82\n 1024.13\n"
                                      " 1170.43\n 1316.74\n 1463.04\n 1609.35\n 1755.65\n 3/1\n"));
    EXPECT_TRUE(window.loadTuningFile(scale, false));
    EXPECT_EQ(app.sound().tuningName(), "A tritave in 13 steps");
    EXPECT_TRUE(window.getName().contains("tuning: A tritave in 13 steps")) << window.getName();
    // The bar right after the name matters: while the item is disabled, " (off)" stands between
    // them and the text isn't found.
    EXPECT_TRUE(tuningItems().contains("9 Back to Equal Temperament |"));

    // A damaged map is refused, naming its line, over the window; the scale plays on.
    const auto map = home.folder.getChildFile("short.kbm");
    ASSERT_TRUE(map.replaceWithText("12\n0\n127\n60\n69\n440.0\n13\n0\n1\n"));
    EXPECT_FALSE(window.loadTuningFile(map, true));
    EXPECT_EQ(app.sound().tuningName(), "A tritave in 13 steps");
    juce::AlertWindow* alert = nullptr;
    // The alert is picked by its title as well as its type, so another message that happens to be
    // open is not mistaken for it.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* a = dynamic_cast<juce::AlertWindow*>(juce::Desktop::getInstance().getComponent(i));
            a != nullptr && a->getName() == "Tuning refused")
            alert = a;
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(window.tuningRefusal,
              "short.kbm: Keyboard map refused, line 10: the map has 12 keys but its lines end after 2");
    auto shot = window.createComponentSnapshot(window.getLocalBounds());
    {
        juce::Graphics g(shot);
        const auto message = alert->createComponentSnapshot(alert->getLocalBounds());
        const auto at = window.getLocalBounds().getCentre() - message.getBounds().getCentre();
        g.drawImageAt(message, at.x, at.y);
    }
    writePng(shot, "app-tuning-refused.png");
    alert->exitModalState(0);

    window.menuItemSelected(MainWindow::menuMpe, 0);
    EXPECT_TRUE(app.sound().mpe());
    EXPECT_TRUE(window.getName().contains("tuning: A tritave in 13 steps, MPE")) << window.getName();
    EXPECT_TRUE(tuningItems().contains("10 MPE (notes on channels 2-16) (ticked)"));
    // MPE is a switch of its own beside the scale: choosing it again turns it off, and the next
    // line drops the scale. Both must be gone before the title can equal the first one.
    window.menuItemSelected(MainWindow::menuMpe, 0);
    window.menuItemSelected(MainWindow::menuEqualTemperament, 0);
    EXPECT_TRUE(app.sound().scaleText().isEmpty());
    EXPECT_FALSE(app.sound().mpe());
    EXPECT_EQ(window.getName(), firstTitle);
}

TEST_F(RunningApplication, ZoomKeysScaleTheEditorAndTheWindowFollowsWithoutClipping)
{
    auto& window = app.window();
    auto* editor = dynamic_cast<ZimlaAudioProcessorEditor*>(app.processor->getActiveEditor());
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->zoom(), 100);
    auto* content = window.getContentComponent();
    // 571 is the editor's height at zoom 100, so what remains of the content's height is the
    // keyboard's. The loop below adds this same amount at every zoom: the keyboard's height does
    // not scale.
    const int keyboard = content->getHeight() - 571;
    EXPECT_EQ(keyboard, 60);
    // The window manager is told the size is fixed: the content decides it.
    EXPECT_FALSE(window.isResizable());

    const auto ctrl = juce::ModifierKeys::commandModifier;
    const struct
    {
        juce::KeyPress key;
        int zoom;
    } cases[] = {{juce::KeyPress('=', ctrl, 0), 125},
                 {juce::KeyPress('+', ctrl, 0), 150},
                 {juce::KeyPress('-', ctrl, 0), 125},
                 {juce::KeyPress('0', ctrl, 0), 100},
                 {juce::KeyPress('-', ctrl, 0), 75}};
    for (const auto& c : cases)
    {
        EXPECT_TRUE(pressKey(app, c.key)) << c.key.getTextDescription();
        EXPECT_EQ(editor->zoom(), c.zoom) << c.key.getTextDescription();
        // getBoundsInParent includes a transform set on the component, which getWidth and
        // getHeight leave out, so this is the area the editor really covers in the content. At 125
        // its height is about 714, and the content's about 774.
        const auto drawn = editor->getBoundsInParent();
        EXPECT_EQ(content->getWidth(), drawn.getWidth()) << c.zoom;
        EXPECT_EQ(content->getHeight(), drawn.getHeight() + keyboard) << c.zoom;
        // The window has to grow and shrink with its content: its width less the borders is
        // exactly the content's, so nothing is cut off at the side.
        EXPECT_EQ(window.getContentComponent()->getBounds().getWidth(),
                  window.getWidth() - window.getBorderThickness().getLeftAndRight());
    }
    editor->setZoom(150);
    writePng(window.createComponentSnapshot(window.getLocalBounds()), "app-main-window-150.png");
    editor->setZoom(100);
}

// Written without the fixture because it needs two applications, one after the other, on the same
// home. Each is therefore started and shut down by hand.
TEST(AppZoom, TheChosenZoomIsRememberedAcrossAQuit)
{
    TemporaryHome home;
    {
        // The inner block destroys the first application before the second is built, while `home`
        // outlives both and carries the settings from one to the other.
        TestApplication app;
        app.initialise({});
        auto* editor = dynamic_cast<ZimlaAudioProcessorEditor*>(app.processor->getActiveEditor());
        ASSERT_NE(editor, nullptr);
        editor->setZoom(200);
        app.shutdown();
    }
    // Looking at the stored value between the two runs tells a zoom that was not saved from one
    // that was saved but not taken up at the next start.
    EXPECT_EQ(readSettings(home)->getIntValue("zoom"), 200);
    TestApplication again;
    again.initialise({});
    auto* editor = dynamic_cast<ZimlaAudioProcessorEditor*>(again.processor->getActiveEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->zoom(), 200);
    again.shutdown();
}
