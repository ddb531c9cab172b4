// The main window's content with an on-screen keyboard below the editor. Device MIDI passes
// through the keyboard's state, so keys played on a device show on screen; the state feeds
// the player's message queue. Notes from the JACK port, which the processor places itself,
// only show there.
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
    void showNotePlayedElsewhere(const juce::MidiMessage& note) override;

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

    /** Passes the keyboard state's notes to the player's queue, except those it only shows. */
    struct KeysToQueue : juce::MidiKeyboardState::Listener
    {
        explicit KeysToQueue(juce::MidiMessageCollector& c) : collector(c) {}
        void handleNoteOn(juce::MidiKeyboardState*, int channel, int note, float velocity) override;
        void handleNoteOff(juce::MidiKeyboardState*, int channel, int note, float velocity) override;
        juce::MidiMessageCollector& collector;
    };

    std::unique_ptr<juce::MidiKeyboardComponent> keyboardComponent;
    juce::MidiMessageCollector& midiCollector;
    KeysToQueue keysToQueue{midiCollector};
};
