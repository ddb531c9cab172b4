// Entry point through which the plug-in and standalone wrappers create the processor, and the
// editor it opens.
#include "engine/ZimlaAudioProcessorWithEditor.h"

juce::AudioProcessorEditor* ZimlaAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor(*this);
}

juce::AudioProcessorEditor* ZimlaAudioProcessorWithEditor::createEditor()
{
    // Until Zimla's own editor exists, hosts show the generic parameter editor.
    return ZimlaAudioProcessor::createEditor();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZimlaAudioProcessorWithEditor();
}
