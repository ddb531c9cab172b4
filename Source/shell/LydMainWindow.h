// The main window: a document window holding the main content, the application's one menu,
// the two commands that open the auxiliary windows (audio and MIDI devices, MIDI-in filter)
// and those two windows, which are only ever shown and hidden.
#pragma once

#include "shell/LydStandAloneApplication.h"

class LydStandAloneApplication::MainWindow : public juce::DocumentWindow,
                                             public juce::MenuBarModel,
                                             public juce::ApplicationCommandTarget
{
public:
    enum ItemIds
    {
        commandAudioSettings = 1,
        commandMidiInFilter = 2,
        menuExit = 3,
        menuLoadSettings = 4,
        menuSaveSettings = 5,
        menuScope = 6,
        menuLoadScale = 7,
        menuLoadKeyboardMap = 8,
        menuEqualTemperament = 9,
        menuMpe = 10,
        menuTuningName = 11
    };

    /** A window that Escape (without modifiers) and its close button hide. */
    class HiddenOnCloseWindow : public juce::DocumentWindow
    {
    public:
        HiddenOnCloseWindow(const juce::String& title, juce::Colour background);
        bool keyPressed(const juce::KeyPress& key) override;
        void closeButtonPressed() override;
        void addToDesktop(int styleFlags, void* nativeWindowToAttachTo = nullptr) override;
        using juce::DocumentWindow::addToDesktop;
        /** Shown first at a place of its own, not over the other windows: `position` is its
            top left in the main window's bounds. */
        void showFirstAt(juce::Point<int> position);
        juce::Image icon; // for the window manager, on every native window made
        bool placed = false;
    };
    /** Holds the audio and MIDI device selector. */
    class AudioDeviceSelectorComponentWindow : public HiddenOnCloseWindow
    {
    public:
        AudioDeviceSelectorComponentWindow();
    };
    /** Holds the MIDI-in filter's controls. */
    class MidiInFilterDocumentWindow : public HiddenOnCloseWindow
    {
    public:
        MidiInFilterDocumentWindow();
    };

    /** Built on the desktop but hidden; the creator adds the content and shows it. */
    MainWindow(const juce::String& title, LydStandAloneApplication& application);
    ~MainWindow() override;

    /** The look of the two auxiliary windows (their background included). */
    void setAuxiliaryLook(std::unique_ptr<juce::LookAndFeel> look);
    /** The icon of all three windows, in their title bars and for the window manager. */
    void setWindowIcon(const juce::Image& image);
    void addToDesktop(int styleFlags, void* nativeWindowToAttachTo = nullptr) override;
    using juce::DocumentWindow::addToDesktop;

    /** Keys go to the content, which passes them to the synthesizer's editor. */
    bool keyPressed(const juce::KeyPress& key) override;
    /** Quits the application, exactly as "Exit" does. */
    void closeButtonPressed() override;

    juce::StringArray getMenuBarNames() override;
    /** Items a derived window adds between the commands and "Exit". */
    virtual void addSpecificsItems(juce::PopupMenu&) {}
    juce::PopupMenu getMenuForIndex(int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected(int menuItemID, int topLevelMenuIndex) override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands(juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform(const InvocationInfo& info) override;

    std::unique_ptr<juce::LookAndFeel> auxiliaryLook; // outlives the windows that use it
    juce::Image windowIcon;
    std::unique_ptr<AudioDeviceSelectorComponentWindow> audioSettingsWindow;
    std::unique_ptr<MidiInFilterDocumentWindow> midiInFilterWindow;
    LydStandAloneApplication& application;

private:
    /** The commands' key presses, except while a text field has the keyboard: what is typed
        there (Command+M included) is the field's. */
    struct CommandKeys : juce::KeyListener
    {
        explicit CommandKeys(LydStandAloneApplication& a) : app(a) {}
        bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
        bool keyStateChanged(bool isKeyDown, juce::Component* origin) override;
        LydStandAloneApplication& app;
    } commandKeys{application};
};
