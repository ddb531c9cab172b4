// The main window, its menu and commands, and the two auxiliary windows.
#include "shell/LydMainWindow.h"

namespace
{
// Switching to the native title bar once on the desktop makes JUCE recreate the window and
// bring it to the front, which on X shows even a hidden one: the title bar is chosen first.
void putOnDesktopWithNativeTitleBar(juce::DocumentWindow& window)
{
    window.setUsingNativeTitleBar(true);
    window.addToDesktop();
}

// A document window's icon is drawn in JUCE's own title bar only; the window manager (task bar,
// window switcher, native title bar) reads it from the native window.
void giveIconToNativeWindow(juce::Component& window, const juce::Image& icon)
{
    if (auto* peer = window.getPeer(); peer != nullptr && icon.isValid())
        peer->setIcon(icon);
}
} // namespace

//==============================================================================
// Auxiliary windows

LydStandAloneApplication::MainWindow::HiddenOnCloseWindow::HiddenOnCloseWindow(const juce::String& title,
                                                                               juce::Colour background)
    : juce::DocumentWindow(title, background, maximiseButton | closeButton, false)
{
    putOnDesktopWithNativeTitleBar(*this);
    // Centred while still empty: the content, set later, grows from the middle of the display.
    centreWithSize(getWidth(), getHeight());
}

bool LydStandAloneApplication::MainWindow::HiddenOnCloseWindow::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey && !key.getModifiers().isAnyModifierKeyDown())
    {
        setVisible(false);
        return true;
    }
    return false;
}

void LydStandAloneApplication::MainWindow::HiddenOnCloseWindow::closeButtonPressed()
{
    setVisible(false);
}

void LydStandAloneApplication::MainWindow::HiddenOnCloseWindow::addToDesktop(int styleFlags, void* native)
{
    juce::DocumentWindow::addToDesktop(styleFlags, native);
    giveIconToNativeWindow(*this, icon);
}

void LydStandAloneApplication::MainWindow::HiddenOnCloseWindow::showFirstAt(juce::Point<int> position)
{
    if (!placed)
    {
        placed = true;
        auto bounds = getBounds().withPosition(position);
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(bounds))
            bounds = bounds.constrainedWithin(display->userArea);
        setBounds(bounds);
    }
    setVisible(true);
    toFront(true);
}

LydStandAloneApplication::MainWindow::AudioDeviceSelectorComponentWindow::AudioDeviceSelectorComponentWindow()
    : HiddenOnCloseWindow("Audio & MIDI Settings", juce::Colours::white)
{
}

LydStandAloneApplication::MainWindow::MidiInFilterDocumentWindow::MidiInFilterDocumentWindow()
    : HiddenOnCloseWindow("MIDI-In Filter", juce::Colours::white)
{
}

//==============================================================================
// Main window

LydStandAloneApplication::MainWindow::MainWindow(const juce::String& title, LydStandAloneApplication& app)
    : juce::DocumentWindow(title, juce::Colours::lightgrey, minimiseButton | closeButton, false),
      application(app)
{
    // The content decides the size (the editor's zoom): a window the user could resize would
    // clip the editor or leave blank room, so the window manager is told its size is fixed.
    setResizable(false, false);
    putOnDesktopWithNativeTitleBar(*this);
    audioSettingsWindow = std::make_unique<AudioDeviceSelectorComponentWindow>();
    midiInFilterWindow = std::make_unique<MidiInFilterDocumentWindow>();
    addKeyListener(&commandKeys);
}

LydStandAloneApplication::MainWindow::~MainWindow()
{
    removeKeyListener(&commandKeys);
    setMenuBar(nullptr);
    for (juce::Component* window :
         {(juce::Component*)audioSettingsWindow.get(), (juce::Component*)midiInFilterWindow.get()})
        if (window != nullptr)
            window->setLookAndFeel(nullptr);
    audioSettingsWindow.reset();
    midiInFilterWindow.reset();
    clearContentComponent();
}

namespace
{
bool typingInATextField()
{
    return dynamic_cast<juce::TextEditor*>(juce::Component::getCurrentlyFocusedComponent()) != nullptr;
}
} // namespace

bool LydStandAloneApplication::MainWindow::CommandKeys::keyPressed(const juce::KeyPress& key,
                                                                   juce::Component* origin)
{
    return !typingInATextField() && app.getKeyMappings()->keyPressed(key, origin);
}

bool LydStandAloneApplication::MainWindow::CommandKeys::keyStateChanged(bool isKeyDown,
                                                                        juce::Component* origin)
{
    return !typingInATextField() && app.getKeyMappings()->keyStateChanged(isKeyDown, origin);
}

bool LydStandAloneApplication::MainWindow::keyPressed(const juce::KeyPress& key)
{
    if (auto* content = getContentComponent())
        return content->keyPressed(key);
    return false;
}

void LydStandAloneApplication::MainWindow::closeButtonPressed()
{
    application.systemRequestedQuit();
}

juce::StringArray LydStandAloneApplication::MainWindow::getMenuBarNames()
{
    return {application.getApplicationName()};
}

juce::PopupMenu LydStandAloneApplication::MainWindow::getMenuForIndex(int topLevelMenuIndex,
                                                                      const juce::String&)
{
    juce::PopupMenu menu;
    if (topLevelMenuIndex != 0)
        return menu;
    menu.addCommandItem(&application, commandAudioSettings);
    menu.addCommandItem(&application, commandMidiInFilter);
    addSpecificsItems(menu);
    menu.addSeparator();
    menu.addItem(menuExit, "Exit");
    return menu;
}

void LydStandAloneApplication::MainWindow::menuItemSelected(int menuItemID, int)
{
    if (menuItemID == menuExit)
        application.systemRequestedQuit();
}

void LydStandAloneApplication::MainWindow::getAllCommands(juce::Array<juce::CommandID>& commands)
{
    commands.addArray({commandAudioSettings, commandMidiInFilter});
}

void LydStandAloneApplication::MainWindow::getCommandInfo(juce::CommandID commandID,
                                                          juce::ApplicationCommandInfo& result)
{
    switch (commandID)
    {
        case commandAudioSettings:
            result.setInfo("Audio & MIDI Settings...", "Audio & MIDI Settings...", "param", 0);
            result.addDefaultKeypress(',', juce::ModifierKeys::commandModifier);
            break;
        case commandMidiInFilter:
            result.setInfo("Midi In Filter...", "Select Midi In chanel and pitch range", "param", 0);
            result.addDefaultKeypress('m', juce::ModifierKeys::commandModifier);
            break;
        default:
            break;
    }
}

bool LydStandAloneApplication::MainWindow::perform(const InvocationInfo& info)
{
    // Each at its own place over the main window, so that both may be open side by side: the
    // settings at the left, the filter at the right.
    const auto area = getBounds().reduced(40, 0).withTrimmedTop(60);
    if (info.commandID == commandAudioSettings && audioSettingsWindow != nullptr)
        audioSettingsWindow->showFirstAt(area.getTopLeft());
    else if (info.commandID == commandMidiInFilter && midiInFilterWindow != nullptr)
        midiInFilterWindow->showFirstAt({area.getRight() - midiInFilterWindow->getWidth(), area.getY()});
    else
        return false;
    return true;
}

void LydStandAloneApplication::MainWindow::setAuxiliaryLook(std::unique_ptr<juce::LookAndFeel> look)
{
    for (HiddenOnCloseWindow* window :
         {(HiddenOnCloseWindow*)audioSettingsWindow.get(), (HiddenOnCloseWindow*)midiInFilterWindow.get()})
    {
        window->setLookAndFeel(look.get());
        if (look != nullptr)
            window->setBackgroundColour(look->findColour(juce::ResizableWindow::backgroundColourId));
    }
    auxiliaryLook = std::move(look);
}

void LydStandAloneApplication::MainWindow::setWindowIcon(const juce::Image& image)
{
    windowIcon = image;
    setIcon(image);
    giveIconToNativeWindow(*this, image);
    for (HiddenOnCloseWindow* window :
         {(HiddenOnCloseWindow*)audioSettingsWindow.get(), (HiddenOnCloseWindow*)midiInFilterWindow.get()})
    {
        window->icon = image;
        window->setIcon(image);
        giveIconToNativeWindow(*window, image);
    }
}

void LydStandAloneApplication::MainWindow::addToDesktop(int styleFlags, void* native)
{
    juce::DocumentWindow::addToDesktop(styleFlags, native);
    giveIconToNativeWindow(*this, windowIcon);
}
