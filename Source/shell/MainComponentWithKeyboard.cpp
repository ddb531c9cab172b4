// The on-screen keyboard and the routing of device MIDI through it.
#include "shell/MainComponentWithKeyboard.h"

MainComponentWithKeyboard::MainComponentWithKeyboard(juce::AudioProcessor& p,
                                                     juce::AudioProcessorPlayer& player)
    : MainComponent(p), midiCollector(player.getMidiMessageCollector())
{
    keyboardState.addListener(&keysToQueue);
    keyboardComponent = std::make_unique<juce::MidiKeyboardComponent>(
        keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard);
    keyboardComponent->setMidiChannel(1);
    addAndMakeVisible(keyboardComponent.get());

    fitToEditor();
    juce::Desktop::getInstance().addFocusChangeListener(this);
}

MainComponentWithKeyboard::~MainComponentWithKeyboard()
{
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    keyboardState.removeListener(&keysToQueue);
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

namespace
{
// Set on the message thread while a note is only being shown; the MIDI input thread, which
// plays notes through the same state meanwhile, has its own.
thread_local bool onlyShowing = false;
} // namespace

void MainComponentWithKeyboard::KeysToQueue::handleNoteOn(juce::MidiKeyboardState* state, int channel,
                                                          int note, float velocity)
{
    if (!onlyShowing)
        collector.handleNoteOn(state, channel, note, velocity);
}

void MainComponentWithKeyboard::KeysToQueue::handleNoteOff(juce::MidiKeyboardState* state, int channel,
                                                           int note, float velocity)
{
    if (!onlyShowing)
        collector.handleNoteOff(state, channel, note, velocity);
}

void MainComponentWithKeyboard::showNotePlayedElsewhere(const juce::MidiMessage& note)
{
    const juce::ScopedValueSetter<bool> showing(onlyShowing, true);
    if (note.isNoteOn())
        keyboardState.noteOn(note.getChannel(), note.getNoteNumber(), note.getFloatVelocity());
    else if (note.isNoteOff())
        keyboardState.noteOff(note.getChannel(), note.getNoteNumber(), note.getFloatVelocity());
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

void MainComponentWithKeyboard::giveKeysToKeyboard(int triesLeft)
{
    if (keyboardComponent->isShowing())
        keyboardComponent->grabKeyboardFocus();
    // A window the system has not shown yet cannot take the keyboard: it is tried again.
    if (!keyboardComponent->hasKeyboardFocus(false) && triesLeft > 0)
        juce::Timer::callAfterDelay(
            100,
            [safe = juce::Component::SafePointer<MainComponentWithKeyboard>(this), triesLeft]
            {
                if (safe != nullptr)
                    safe->giveKeysToKeyboard(triesLeft - 1);
            });
}

namespace
{
bool holdsOpenTextEditor(const juce::Component& c)
{
    for (auto* child : c.getChildren())
        if ((dynamic_cast<juce::TextEditor*>(child) != nullptr && child->isShowing()) ||
            holdsOpenTextEditor(*child))
            return true;
    return false;
}
} // namespace

void MainComponentWithKeyboard::globalFocusChanged(juce::Component* focused)
{
    auto* window = getTopLevelComponent();
    auto* peer = getPeer();
    // Nothing focused while the window is in use (a field just closed), or a control of this
    // window that does nothing with letters (a button, a list box, the window itself).
    const bool mine = focused != nullptr ? (focused == window || window->isParentOf(focused))
                                         : (peer != nullptr && peer->isFocused());
    if (!mine || focused == keyboardComponent.get() || dynamic_cast<juce::TextEditor*>(focused) != nullptr)
        return;
    // A field still open keeps the keys: the editor gives them back to it.
    if (holdsOpenTextEditor(*this))
        return;
    giveKeysToKeyboard();
}
