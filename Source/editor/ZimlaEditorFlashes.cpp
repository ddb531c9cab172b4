// The editor's timed signs: the message line's ten-second hold, the waveform formula's red
// flash when the output saturates, the blinking of "SAVE AS" and "Category" during a save-as,
// and the health guard's report of a slot that produced a non-number. All run as timers on the
// message thread; the audio thread only raises the saturation flag and leaves the guard's
// reports, which the editor's 50 ms timer reads.
#include "editor/ZimlaAudioProcessorEditor.h"

namespace
{
const juce::Colour saveAsColour(0xffbbbbffu);
const juce::Colour saveAsBlinkColour(0xfffbffbbu);
const juce::Colour categoryTextColour(0xff000000u);
} // namespace

void ZimlaAudioProcessorEditor::showMessage(const juce::String& text)
{
    messageLabel.setText(text, juce::dontSendNotification);
    // A second message within the hold gives way to the help line when the first hold ends.
    stopMessageThread.start();
}

void ZimlaAudioProcessorEditor::StopMessageThread::timerCallback()
{
    stopTimer();
    owner.messageLabel.setText(owner.sound.identity().helpLine, juce::dontSendNotification);
}

//==============================================================================

void ZimlaAudioProcessorEditor::showSaturation()
{
    // Saturation reported during a flash is dropped: the flashes never overlap.
    if (!stopSaturationThread.isRunning())
        stopSaturationThread.start();
}

void ZimlaAudioProcessorEditor::StopSaturationThread::start()
{
    owner.waveFormLabel.setColour(juce::Label::backgroundColourId, juce::Colour(flashColour));
    startTimer(flashMilliseconds);
}

void ZimlaAudioProcessorEditor::StopSaturationThread::timerCallback()
{
    stopTimer();
    owner.waveFormLabel.setColour(juce::Label::backgroundColourId, juce::Colours::transparentBlack);
}

//==============================================================================

juce::Label* ZimlaAudioProcessorEditor::fieldOfSlot(FormulaSlot slot)
{
    switch (slot.kind)
    {
        case FormulaSlot::waveform:
            return &waveFormLabel;
        case FormulaSlot::frequency:
            return &frequencyLabel;
        case FormulaSlot::resonance:
            return &resonanceLabel;
        case FormulaSlot::vco:
            return slot.number >= 1 && slot.number <= slotCount ? vcoLabels[slot.number - 1] : nullptr;
        case FormulaSlot::y:
            return slot.number >= 1 && slot.number <= slotCount ? yLabels[slot.number - 1] : nullptr;
    }
    return nullptr;
}

void ZimlaAudioProcessorEditor::showGuardTrips()
{
    for (GuardTrip trip; sound.takeGuardTrip(trip);)
    {
        showMessage("!! " + trip.message() + " !!");
        if (trip.slot)
            if (auto* field = fieldOfSlot(*trip.slot))
                setGuardTripped(*field, true);
    }
}

//==============================================================================

void ZimlaAudioProcessorEditor::TwinkleThread::start()
{
    if (isTimerRunning())
        return;
    twinklePhase = true;
    startTimer(periodMilliseconds);
}

void ZimlaAudioProcessorEditor::TwinkleThread::timerCallback()
{
    // Whatever ended the save-as has put the colours back already.
    if (!owner.saveAsInProgress)
    {
        stopTimer();
        return;
    }
    owner.saveAsButton.setColour(juce::TextButton::buttonColourId,
                                 twinklePhase ? saveAsBlinkColour : saveAsColour);
    owner.categoryBox.setColour(juce::ComboBox::textColourId,
                                twinklePhase ? saveAsColour : categoryTextColour);
    twinklePhase = !twinklePhase;
}
