// What the controls do when the user works them, and the preset browser's lists.
//
// Not built yet: these are the hooks where the switches, sliders, formula fields, keys, the
// saturation flash and the preset browser come in. Until then the controls show the sound but
// change nothing, except the curve editors, which edit and record their undo steps.
#include "editor/ZimlaAudioProcessorEditor.h"

bool ZimlaAudioProcessorEditor::keyPressed(const juce::KeyPress&, juce::Component*)
{
    // Stub: Escape during a save-as and the developer shortcut.
    return false;
}

void ZimlaAudioProcessorEditor::comboBoxChanged(juce::ComboBox*)
{
    // Stub: the preset browser ("Preset" loads, "Category" filters).
}

void ZimlaAudioProcessorEditor::sliderValueChanged(juce::Slider*)
{
    // Stub: "VOL", "portamento", "poly sens" and X1...X9 write their host parameter or setting.
}

void ZimlaAudioProcessorEditor::labelTextChanged(juce::Label*)
{
    // Stub: formula fields compile their slot, the pattern fields their pattern, the message
    // line becomes the help line; each is an undo step.
}

void ZimlaAudioProcessorEditor::buttonClicked(juce::Button*)
{
    // Stub: filter and mode switches (undo steps), setting toggles, "UNDO", "REDO", the symbol
    // window, and the preset buttons "SAVE", "PREV", "NEXT", "SAVE AS", "save factory preset".
}

void ZimlaAudioProcessorEditor::showSaturation()
{
    // Stub: the waveform formula's red flash of one second.
}

void ZimlaAudioProcessorEditor::clearAndReBuildListsOfPresets()
{
    // Stub: the lists of factory and user presets by category.
}

void ZimlaAudioProcessorEditor::buildPresetBox(juce::NotificationType)
{
    // Stub until the preset lists exist: the box offers the sound being played.
    presetBox.clear(juce::dontSendNotification);
    if (const auto name = sound.identity().name; name.isNotEmpty())
    {
        presetBox.addItem(name, 1);
        presetBox.setSelectedId(1, juce::dontSendNotification);
    }
}
