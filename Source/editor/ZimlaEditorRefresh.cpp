// Rewriting every control from the sound. Values written here never send notifications, so
// only the user's own actions reach the handlers.
#include "editor/EditorLayout.h"
#include "editor/ZimlaAudioProcessorEditor.h"

#include <cmath>

namespace
{
const juce::Colour greyedFormula(0xff888888u);

// Callers count from zero while slots count from one, so k0 = 0 addresses slot 1.
FormulaSlot vcoSlot(int k0)
{
    return {FormulaSlot::vco, k0 + 1};
}
FormulaSlot ySlot(int k0)
{
    return {FormulaSlot::y, k0 + 1};
}

// Shows a toggle of a radio group as on; the group switches its partners off.
void switchOn(juce::ToggleButton* t)
{
    // A null toggle is skipped, and one already on is left as it is, so its radio group is not
    // worked through again.
    if (t != nullptr && !t->getToggleState())
        t->setToggleState(true, juce::dontSendNotification);
}
} // namespace

// Full refresh, run after loads, save attempts, undo and redo. Visibility is settled first,
// because the column layout counts the visible fields; the remaining values, the curves and the
// message line follow.
void ZimlaAudioProcessorEditor::sendProcessorParamsToEditor()
{
    // The fields show the sound as it is: a refused text being corrected gives way.
    dropRefusedText(false);
    const auto settings = sound.settings();
    const auto uses = sound.symbolsInUse();

    for (int k0 = 0; k0 < slotCount; ++k0)
    {
        // A slider shows only while the sound uses its X symbol, but its value is written even
        // when hidden, so it is right as soon as it reappears.
        xSliders[k0]->setVisible(uses.sliders[(size_t)k0]);
        xSliders[k0]->setValue(settings.sliders[(size_t)k0], juce::dontSendNotification);
        for (auto [label, slot] : {std::pair{vcoLabels[k0], vcoSlot(k0)}, std::pair{yLabels[k0], ySlot(k0)}})
        {
            const bool exists = sound.slotExists(slot);
            label->setVisible(exists);
            // A missing slot has no formula to ask for, so its hidden label keeps its old text.
            if (exists)
                label->setText(sound.formulaText(slot), juce::dontSendNotification);
        }
    }
    for (auto [label, which] : {std::pair{&hLabel, Pattern::h}, std::pair{&gLabel, Pattern::g}})
    {
        const auto body = sound.pattern(which);
        // An empty pattern hides its field; the text is still written, which clears the body of
        // the previous sound.
        label->setVisible(body.isNotEmpty());
        label->setText(body, juce::dontSendNotification);
    }

    layOutFormulaColumn();
    SetDoradirarGui();

    susPedMonoToggle.setToggleState(settings.sustainPedalMono, juce::dontSendNotification);
    retriggerToggle.setToggleState(settings.retrigger, juce::dontSendNotification);
    polySensSlider.setValue(settings.chordSensitivity, juce::dontSendNotification);
    // The slider stands at the square root of the volume: a volume of 0.25 puts it at 0.5. The
    // timer applies the same conversion, so both must change together.
    volumeSlider.setValue(std::sqrt(settings.volume), juce::dontSendNotification);
    switchOn(modeToggle(settings.voiceMode));
    switchOn(filterToggle(settings.filterType));
    // No separate repaint of the two labels is requested, since the whole editor is repainted
    // below.
    setFreqAndResonnanceColor(false);

    frequencyLabel.setText(sound.formulaText({FormulaSlot::frequency}), juce::dontSendNotification);
    resonanceLabel.setText(sound.formulaText({FormulaSlot::resonance}), juce::dontSendNotification);
    waveFormLabel.setText(sound.formulaText({FormulaSlot::waveform}), juce::dontSendNotification);
    repaint();

    showCurves();
    showMessageLine();

    // Only visibility is decided here; whether the button is enabled is left to the load, save and
    // undo handlers.
    saveButton.setVisible(!sound.identity().factory);
    const bool sensitive[] = {uses.velocity, uses.pitchBend, uses.modWheel, uses.aftertouch};
    for (int i = 0; i < 4; ++i)
        sensitivityLabels[i]->setVisible(sensitive[i]);
}

LabeledLabel* ZimlaAudioProcessorEditor::formulaLabel(int order)
{
    // The column's order: VCO1...VCO9, Y1...Y9, g, h.
    if (order < slotCount)
        return vcoLabels[order];
    if (order < 2 * slotCount)
        return yLabels[order - slotCount];
    // With nine slots, orders 0 to 8 are VCO fields, 9 to 17 are Y fields, 18 is g and anything
    // above is h.
    return order == 2 * slotCount ? &gLabel : &hLabel;
}

void ZimlaAudioProcessorEditor::layOutFormulaColumn()
{
    using namespace EditorLayout;
    constexpr int fields = 2 * slotCount + 2;
    int visible = 0;
    for (int i = 0; i < fields; ++i)
        visible += formulaLabel(i)->isVisible() ? 1 : 0;
    // Leaving here also keeps the height computation below from dividing by zero.
    if (visible == 0)
        return;

    // The fields share the column's height, up to 1.4 times their first height each; the VCO
    // fields stand first, then the Y fields, then the patterns, a gap between the groups.
    const int h = std::min(maxLabelHeight, (labelsHeight - visible * (labelSeparation + 1)) / visible);
    // Only the left edge and width come from this rectangle; top and height are computed for each
    // field.
    const auto first = yLabel(0);
    int n = 0;
    for (int i = 0; i < fields; ++i)
    {
        auto* label = formulaLabel(i);
        if (!label->isVisible())
            continue;
        // The group number is also the count of extra gaps above the field. With two VCO fields
        // and one Y field visible, the Y field has n = 2 and group 1, so it starts two field steps
        // plus one more separation below the top.
        const int group = i < slotCount ? 0 : i < 2 * slotCount ? 1 : 2;
        const int top = labelsTop + n * (labelSeparation + h) + group * labelSeparation;
        label->setBounds(first.getX(), top, first.getWidth(), h);
        label->resized(); // moves the caption even when the size did not change
        ++n;
    }
}

// Runs on each timer tick as well as in a full refresh, so the controls that depend on the voice
// mode follow changes made outside the editor.
void ZimlaAudioProcessorEditor::SetDoradirarGui()
{
    const auto settings = sound.settings();
    const bool line = settings.voiceMode != polyphonicMode;

    portamentoSlider.setVisible(line);
    portamentoSlider.setValue(settings.portamento, juce::dontSendNotification);

    // The release option appears only outside polyphonic mode and with a portamento above zero.
    const bool releaseShown = line && settings.portamento > 0.0;
    releasePortamentoToggle.setVisible(releaseShown);
    if (releaseShown)
    {
        // The two overlap by two rows: the one that matters now lies on top.
        if (releasePortamentoToggle.isDown() || settings.releasePortamento)
            releasePortamentoToggle.toBehind(&portamentoSlider);
        else
            portamentoSlider.toBehind(&releasePortamentoToggle);
    }
    releasePortamentoToggle.setToggleState(settings.releasePortamento, juce::dontSendNotification);

    susPedMonoToggle.setVisible(line);
    retriggerToggle.setVisible(line);
    polySensSlider.setVisible(settings.voiceMode == monopolyMode);
}

void ZimlaAudioProcessorEditor::setFreqAndResonnanceColor(bool repaintLabels)
{
    const auto colour = sound.settings().filterType == filterOff ? greyedFormula : juce::Colours::white;
    for (auto* l : {&frequencyLabel, &resonanceLabel})
    {
        l->setColour(juce::Label::textColourId, colour);
        if (repaintLabels)
            l->repaint();
    }
}

// A compile message goes first. Otherwise the help line is written only while no timed message is
// running, so the refresh that follows a save does not wipe out "Saving done".
void ZimlaAudioProcessorEditor::showMessageLine()
{
    const auto message = sound.takeCompileMessage();
    if (message.isNotEmpty())
    {
        showMessage("!! " + message + " !!");
    }
    else if (!stopMessageThread.isRunning())
    {
        messageLabel.setText(sound.identity().helpLine, juce::dontSendNotification);
    }
}

void ZimlaAudioProcessorEditor::timerCallback()
{
    // Comparing counters catches a change made between ticks; if the count went from 3 to 5, one
    // refresh shows the latest sound.
    if (const int changes = sound.hostSoundChanges(); changes != hostSoundsSeen)
    {
        // Remembered before the refresh, so the next tick does not treat the same change as new.
        hostSoundsSeen = changes;
        showSoundFromHost();
    }
    // Read after the possible refresh above, so these values belong to the sound now shown.
    const auto settings = sound.settings();
    volumeSlider.setValue(std::sqrt(settings.volume), juce::dontSendNotification);
    SetDoradirarGui();
    for (int k0 = 0; k0 < slotCount; ++k0)
        xSliders[k0]->setValue(settings.sliders[(size_t)k0], juce::dontSendNotification);
    if (sound.takeSaturation())
        showSaturation();
    showGuardTrips();
}
