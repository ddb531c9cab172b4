// The MIDI-in filter window's content: the channel filter with its channel, and the note-range
// filter with its two-thumb slider and the names of its two limits. Edits go straight into the
// processor's filter and take effect at the next audio block; they are saved at quit.
#pragma once

#include "plugin/EngineAccess.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MidiInFilterComponent : public juce::Component,
                              public juce::Button::Listener,
                              public juce::ComboBox::Listener,
                              public juce::Slider::Listener
{
public:
    static constexpr int width = 400, height = 250;

    /** `processor` is Zimla's processor, whose filter the window edits. Message thread. */
    explicit MidiInFilterComponent(juce::AudioProcessor& processor);
    ~MidiInFilterComponent() override;

    /** "C3" for 60, "C-2" for 0, "G8" for 127; empty outside 0..127. */
    static juce::String noteName(int note);

    void paint(juce::Graphics& g) override;
    void resized() override {}
    void buttonClicked(juce::Button* button) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void sliderValueChanged(juce::Slider* slider) override;

    juce::ToggleButton channelToggle{"chanel"};
    juce::ComboBox channelCombo;
    juce::ToggleButton rangeToggle{"range"};
    juce::Slider rangeSlider{juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox};
    juce::Label fromLabel{"from", "from"};
    juce::Label lowNoteLabel;
    juce::Label toLabel{"to", "to"};
    juce::Label highNoteLabel;

private:
    void writeNoteLabels();

    SoundController filter;
};
