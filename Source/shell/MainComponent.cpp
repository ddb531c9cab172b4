// The main window's content without a keyboard.
#include "shell/MainComponent.h"

MainComponent::MainComponent(juce::AudioProcessor& p) : processor(&p), editor(p.createEditorIfNeeded())
{
    if (editor == nullptr)
        return;
    editor->setOpaque(true);
    addAndMakeVisible(editor.get());
    editor->setTopLeftPosition(0, 0);
    fitToEditor();
}

void MainComponent::fitToEditor()
{
    if (editor == nullptr)
        return;
    // The editor's size as drawn, its zoom included; the window adds its menu bar's height.
    const auto drawn = editor->getBoundsInParent();
    setSize(drawn.getWidth(), drawn.getHeight() + heightBelowEditor());
}

void MainComponent::childBoundsChanged(juce::Component* child)
{
    if (child != nullptr && child == editor.get())
        fitToEditor();
}

MainComponent::~MainComponent()
{
    // The editor tells the processor it goes (AudioProcessorEditor's destructor).
    editor.reset();
}

void MainComponent::SetMidiInChanelForKeyboardCompIfAny(int) {}

juce::MidiInputCallback* MainComponent::GetMidiInputCallbackIfAny()
{
    return nullptr;
}

bool MainComponent::keyPressed(const juce::KeyPress& key)
{
    if (editor == nullptr)
        return false;
    // An editor that listens to its own keys answers there; others through the component.
    if (auto* listener = dynamic_cast<juce::KeyListener*>(editor.get()))
        return listener->keyPressed(key, editor.get());
    return editor->keyPressed(key);
}
