// The main window's content with an on-screen keyboard below the editor. Device MIDI passes
// through the keyboard's state, so keys played on a device show on screen; the state feeds
// the player's message queue.
#pragma once

#include "shell/MainComponent.h"

#include <juce_audio_utils/juce_audio_utils.h>

class MainComponentWithKeyboard : public MainComponent,
                                  private juce::MidiInputCallback,
                                  private juce::FocusChangeListener
{
public:
    static constexpr int keyboardHeight = 60;

    /** `player` drives `processor`; its message collector hears the keyboard's state. */
    MainComponentWithKeyboard(juce::AudioProcessor& processor, juce::AudioProcessorPlayer& player);
    ~MainComponentWithKeyboard() override;

    void resized() override;
    int heightBelowEditor() const override { return keyboardHeight; }
    /** 1..16; any other value plays on channel 1. */
    void SetMidiInChanelForKeyboardCompIfAny(int channel) override;
    juce::MidiInputCallback* GetMidiInputCallbackIfAny() override;

    juce::MidiKeyboardState keyboardState;
    juce::MidiKeyboardComponent& getKeyboardComponent() { return *keyboardComponent; }

    /** The computer keys play the on-screen keyboard: it has the keyboard at start, and gets it
        back whenever a field stops being typed into or another control of the window took it. */
    void giveKeysToKeyboard(int triesLeft = 0);

private:
    /** MIDI input thread: notes go through the keyboard's state, all else straight to the
        queue. A note-on of velocity 0 is a note-off. */
    void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message) override;
    /** Message thread, after every focus change anywhere in the application. */
    void globalFocusChanged(juce::Component* focused) override;

    std::unique_ptr<juce::MidiKeyboardComponent> keyboardComponent;
    juce::MidiMessageCollector& midiCollector;
};
