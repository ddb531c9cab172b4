// The main window's content: the processor's editor at the top left, and room below it that
// the variant with an on-screen keyboard fills.
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class MainComponent : public juce::Component
{
public:
    /** Takes the processor's editor (its active one, or a new one that becomes active) and
        owns it from now on. Message thread. */
    explicit MainComponent(juce::AudioProcessor& processor);
    ~MainComponent() override;

    /** The channel the on-screen keyboard plays on, where there is one. */
    virtual void SetMidiInChanelForKeyboardCompIfAny(int channel);
    /** The receiver of device MIDI this content offers, or null: device MIDI then goes
        straight to the player. */
    virtual juce::MidiInputCallback* GetMidiInputCallbackIfAny();
    /** Shows a note the processor gets by another road (the JACK port) on the on-screen
        keyboard, where there is one, without playing it again. Message thread. */
    virtual void showNotePlayedElsewhere(const juce::MidiMessage&) {}

    void paint(juce::Graphics&) override {}
    void resized() override {}
    /** The editor's zoom changed its size: this content, and the window, follow. */
    void childBoundsChanged(juce::Component* child) override;
    /** Sized to the editor as drawn, with the room below it; a window that fits its content
        grows with it (the menu bar on top). */
    void fitToEditor();
    virtual int heightBelowEditor() const { return 0; }
    /** Keys that reach the window go to the editor, as if typed into it. */
    bool keyPressed(const juce::KeyPress& key) override;

    juce::AudioProcessorEditor* getEditor() const { return editor.get(); }

protected:
    juce::AudioProcessor* processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
