// Entry point through which the plug-in and standalone wrappers create the processor, and the
// editor it opens. The only place that knows both the processor and the editor.
#include "shell/PluginEntry.h"

#include "editor/ZimlaAudioProcessorEditor.h"
#include "plugin/ZimlaAudioProcessorWithEditor.h"

#include <utility>

juce::AudioProcessorEditor* ZimlaAudioProcessorWithEditor::createEditor()
{
    return new ZimlaAudioProcessorEditor(*this);
}

juce::AudioProcessor* createZimlaProcessorWithEditor()
{
    return new ZimlaAudioProcessorWithEditor();
}

namespace
{
thread_local juce::AudioProcessor* processorJustCreated = nullptr;
}

juce::AudioProcessor* takeProcessorJustCreated()
{
    return std::exchange(processorJustCreated, nullptr);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // A new instance in a host plays the start sound, as the application does on its first
    // start: with the constructed sound (every formula "0") a key played would be silent. The
    // host parameters then declare that sound's values as their defaults.
    auto* processor = new ZimlaAudioProcessorWithEditor();
    processor->engine().loadStartSound();
    processor->engine().captureParameterDefaults();
    processorJustCreated = processor;
    return processor;
}
