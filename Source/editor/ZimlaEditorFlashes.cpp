// The editor's timed signs: the message line's messages, each up for ten seconds, the
// waveform formula's red flash when the output saturates, the blinking of "SAVE AS" and
// "Category" during a save-as, and the health guard's report of a slot that produced a
// non-number. All run as timers on the message thread; the audio thread only raises the
// saturation flag and leaves the guard's reports, which the editor's 50 ms timer reads.
#include "editor/ZimlaAudioProcessorEditor.h"

namespace
{
const juce::Colour saveAsColour(0xffbbbbffu);
const juce::Colour saveAsBlinkColour(0xfffbffbbu);
const juce::Colour categoryTextColour(0xff000000u);
} // namespace

void ZimlaAudioProcessorEditor::showMessage(const juce::String& text)
{
    // The editor's own messages replace one another; a field's stay up beside them.
    stopMessageThread.post({}, text);
}

void ZimlaAudioProcessorEditor::StopMessageThread::post(const juce::String& source, const juce::String& text)
{
    board.post(source, text, clock());
    show();
}

void ZimlaAudioProcessorEditor::StopMessageThread::takeDown(const juce::String& source)
{
    board.takeDown(source);
    show();
}

void ZimlaAudioProcessorEditor::StopMessageThread::timerCallback()
{
    board.expire(clock());
    show();
}

void ZimlaAudioProcessorEditor::StopMessageThread::show()
{
    const auto text = board.current();
    owner.messageLabel.setText(text ? *text : owner.sound.identity().helpLine, juce::dontSendNotification);
    if (const auto end = board.nextEnd())
        startTimer((int)juce::jlimit<juce::int64>(1, holdMilliseconds, *end - clock()));
    else
        stopTimer();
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
        // Under the slot's name, so that the edit that mends the slot takes the message down.
        const juce::String message = "!! " + trip.message() + " !!";
        if (!trip.slot)
        {
            showMessage(message);
            continue;
        }
        stopMessageThread.post(SoundController::fieldName(*trip.slot), message);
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
