// The MIDI-in filter window's controls and what they write into the processor's filter.
#include "shell/MidiInFilterComponent.h"
#include "plugin/EngineAccess.h"

namespace
{
// The colours are the window's look's: its text on its background.
void setUpLabel(juce::Label& label)
{
    label.setFont(juce::Font(15.0f, juce::Font::plain));
    label.setEditable(false, false, false);
    label.setColour(juce::Label::backgroundColourId, juce::Colours::transparentBlack);
}
} // namespace

// Each listener is added while its control is set up, before the stored values go in. That is why
// the values are set without notifications further down: a notified change would write half-filled
// controls back into the filter.
MidiInFilterComponent::MidiInFilterComponent(juce::AudioProcessor& processor) : filter(engineOf(processor))
{
    addAndMakeVisible(channelToggle);
    channelToggle.setBounds(40, 48, 80, 24);
    channelToggle.addListener(this);

    addAndMakeVisible(channelCombo);
    channelCombo.setBounds(136, 48, 80, 24);
    channelCombo.setEditableText(false);
    channelCombo.setTextWhenNothingSelected({});
    channelCombo.setTextWhenNoChoicesAvailable("(no choices)");
    // The item id is the channel number itself, so the selected id can be stored as the channel
    // and the stored channel selected as an id. Ids start at 1 because a combo box keeps 0 for no
    // selection.
    for (int channel = 1; channel <= 16; ++channel)
        channelCombo.addItem(juce::String(channel), channel);
    channelCombo.addListener(this);

    addAndMakeVisible(rangeToggle);
    rangeToggle.setBounds(40, 152, 80, 24);
    rangeToggle.addListener(this);

    addAndMakeVisible(rangeSlider);
    // Tall enough for both thumbs, which stand above and below the track.
    rangeSlider.setBounds(128, 146, 240, 36);
    // Whole steps over the MIDI note range, so the casts to int elsewhere drop no fraction.
    rangeSlider.setRange(0.0, 127.0, 1.0);
    rangeSlider.addListener(this);

    for (auto [label, x, w] : {std::tuple{&fromLabel, 160, 40}, std::tuple{&lowNoteLabel, 200, 40},
                               std::tuple{&toLabel, 240, 24}, std::tuple{&highNoteLabel, 272, 40}})
    {
        setUpLabel(*label);
        addAndMakeVisible(label);
        label->setBounds(x, 182, w, 24);
    }

    // The stored settings, without notifications; then the toggles' effects on the other controls.
    const MidiInFilterSettings f = filter.midiInFilter();
    channelToggle.setToggleState(f.filterChannel, juce::dontSendNotification);
    channelCombo.setSelectedId(f.channel, juce::dontSendNotification); // none outside 1..16
    rangeToggle.setToggleState(f.filterRange, juce::dontSendNotification);
    rangeSlider.setMinAndMaxValues(f.lowestNote, f.highestNote, juce::dontSendNotification);
    // The silent settings above ran no listener, so the handlers are called by hand to enable or
    // grey out what depends on each toggle. They also write the filter, but with the toggle states
    // just read from it.
    buttonClicked(&channelToggle);
    buttonClicked(&rangeToggle);
    writeNoteLabels();

    setSize(width, height);
}

MidiInFilterComponent::~MidiInFilterComponent()
{
    channelToggle.removeListener(this);
    channelCombo.removeListener(this);
    rangeToggle.removeListener(this);
    rangeSlider.removeListener(this);
}

juce::String MidiInFilterComponent::noteName(int note)
{
    static const char* const pitchNames[] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
    if (note < 0 || note > 127)
        return {};
    // Integer division gives the octave: 61 / 12 - 2 is 3 and 61 % 12 is 1, so 61 reads "C#3".
    // Notes 0 to 11 are in octave -2.
    return pitchNames[note % 12] + juce::String(note / 12 - 2);
}

void MidiInFilterComponent::paint(juce::Graphics& g)
{
    g.fillAll(findColour(juce::ResizableWindow::backgroundColourId));
}

void MidiInFilterComponent::buttonClicked(juce::Button* button)
{
    // The whole settings are read, one field changed and all written back, so the other controls'
    // fields keep their values.
    MidiInFilterSettings f = filter.midiInFilter();
    if (button == &channelToggle)
    {
        f.filterChannel = channelToggle.getToggleState();
        channelCombo.setEnabled(f.filterChannel);
    }
    else if (button == &rangeToggle)
    {
        f.filterRange = rangeToggle.getToggleState();
        for (juce::Component* c : std::initializer_list<juce::Component*>{
                 &rangeSlider, &lowNoteLabel, &highNoteLabel, &fromLabel, &toLabel})
            c->setEnabled(f.filterRange);
    }
    else
        return;
    filter.setMidiInFilter(f);
}

void MidiInFilterComponent::comboBoxChanged(juce::ComboBox* box)
{
    if (box != &channelCombo)
        return;
    MidiInFilterSettings f = filter.midiInFilter();
    f.channel = channelCombo.getSelectedId();
    filter.setMidiInFilter(f);
}

void MidiInFilterComponent::sliderValueChanged(juce::Slider* slider)
{
    if (slider != &rangeSlider)
        return;
    MidiInFilterSettings f = filter.midiInFilter();
    // Both limits are written whichever thumb moved, and go to the filter in one call.
    f.highestNote = (int)rangeSlider.getMaxValue();
    f.lowestNote = (int)rangeSlider.getMinValue();
    filter.setMidiInFilter(f);
    writeNoteLabels();
}

// Reads the slider, not the filter. The constructor calls it too, since setting the thumbs
// silently does not reach sliderValueChanged.
void MidiInFilterComponent::writeNoteLabels()
{
    lowNoteLabel.setText(noteName((int)rangeSlider.getMinValue()), juce::dontSendNotification);
    highNoteLabel.setText(noteName((int)rangeSlider.getMaxValue()), juce::dontSendNotification);
}
