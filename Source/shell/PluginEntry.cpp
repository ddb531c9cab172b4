// Entry point through which the plug-in and standalone wrappers create the processor, and the
// editor it opens. The only place that knows both the processor and the editor.
#include "editor/ZimlaAudioProcessorEditor.h"
#include "engine/ZimlaAudioProcessorWithEditor.h"

juce::AudioProcessorEditor* ZimlaAudioProcessor::createEditor()
{
    // A processor made without the editor (tools, tests) shows the generic parameter editor.
    return new juce::GenericAudioProcessorEditor(*this);
}

juce::AudioProcessorEditor* ZimlaAudioProcessorWithEditor::createEditor()
{
    return new ZimlaAudioProcessorEditor(*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZimlaAudioProcessorWithEditor();
}
