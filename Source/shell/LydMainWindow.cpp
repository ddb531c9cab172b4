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
} // namespace

//==============================================================================
// Auxiliary windows

LydStandAloneApplication::MainWindow::HiddenOnCloseWindow::HiddenOnCloseWindow(juce::Colour background)
    : juce::DocumentWindow({}, background, maximiseButton | closeButton, false)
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

LydStandAloneApplication::MainWindow::AudioDeviceSelectorComponentWindow::AudioDeviceSelectorComponentWindow()
    : HiddenOnCloseWindow(juce::Colour(0xffffa0ffu))
{
}

LydStandAloneApplication::MainWindow::MidiInFilterDocumentWindow::MidiInFilterDocumentWindow()
    : HiddenOnCloseWindow(juce::Colours::white)
{
}

//==============================================================================
// Main window

LydStandAloneApplication::MainWindow::MainWindow(const juce::String& title, LydStandAloneApplication& app)
    : juce::DocumentWindow(title, juce::Colours::lightgrey, allButtons, false), application(app)
{
    putOnDesktopWithNativeTitleBar(*this);
    audioSettingsWindow = std::make_unique<AudioDeviceSelectorComponentWindow>();
    midiInFilterWindow = std::make_unique<MidiInFilterDocumentWindow>();
    addKeyListener(&commandKeys);
}

LydStandAloneApplication::MainWindow::~MainWindow()
{
    removeKeyListener(&commandKeys);
    setMenuBar(nullptr);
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
    juce::DocumentWindow* window = nullptr;
    if (info.commandID == commandAudioSettings)
        window = audioSettingsWindow.get();
    else if (info.commandID == commandMidiInFilter)
        window = midiInFilterWindow.get();
    if (window == nullptr)
        return false;
    window->setVisible(true);
    window->toFront(true);
    return true;
}
