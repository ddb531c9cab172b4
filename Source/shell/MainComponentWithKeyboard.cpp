// The on-screen keyboard and the routing of device MIDI through it.
#include "shell/MainComponentWithKeyboard.h"

MainComponentWithKeyboard::MainComponentWithKeyboard(juce::AudioProcessor& p,
                                                     juce::AudioProcessorPlayer& player)
    : MainComponent(p), midiCollector(player.getMidiMessageCollector())
{
    keyboardState.addListener(&midiCollector);
    keyboardComponent = std::make_unique<juce::MidiKeyboardComponent>(
        keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard);
    keyboardComponent->setMidiChannel(1);
    addAndMakeVisible(keyboardComponent.get());

    const int editorWidth = editor != nullptr ? editor->getWidth() : 0;
    const int editorHeight = editor != nullptr ? editor->getHeight() : 0;
    setSize(editorWidth, editorHeight + getLookAndFeel().getDefaultMenuBarHeight() + keyboardHeight);
}

MainComponentWithKeyboard::~MainComponentWithKeyboard()
{
    keyboardState.removeListener(&midiCollector);
}

void MainComponentWithKeyboard::resized()
{
    keyboardComponent->setBounds(0, getHeight() - keyboardHeight, getWidth(), keyboardHeight);
    // All 128 keys across the whole width, with no blank end.
    int whiteKeys = 0;
    for (int note = keyboardComponent->getRangeStart(); note <= keyboardComponent->getRangeEnd(); ++note)
        whiteKeys += juce::MidiMessage::isMidiNoteBlack(note) ? 0 : 1;
    if (whiteKeys > 0 && getWidth() > 0)
        keyboardComponent->setKeyWidth((float)getWidth() / (float)whiteKeys);
}

void MainComponentWithKeyboard::SetMidiInChanelForKeyboardCompIfAny(int channel)
{
    keyboardComponent->setMidiChannel(channel >= 1 && channel <= 16 ? channel : 1);
}

juce::MidiInputCallback* MainComponentWithKeyboard::GetMidiInputCallbackIfAny()
{
    return this;
}

void MainComponentWithKeyboard::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& m)
{
    if (m.isNoteOn()) // velocity above 0
        keyboardState.noteOn(m.getChannel(), m.getNoteNumber(), m.getFloatVelocity());
    else if (m.isNoteOff()) // also a note-on of velocity 0
        keyboardState.noteOff(m.getChannel(), m.getNoteNumber(), m.getFloatVelocity());
    else
    {
        juce::MidiMessage copy(m);
        copy.setTimeStamp(juce::Time::getMillisecondCounterHiRes() * 0.001);
        midiCollector.addMessageToQueue(copy);
    }
}
