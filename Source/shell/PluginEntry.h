// How the application gets the processor the plug-in formats create, before any sound is loaded.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Zimla's processor with its editor, holding the constructed sound: the application then loads
    the sound its settings name (createPluginFilter, for hosts, loads the start sound instead). */
juce::AudioProcessor* createZimlaProcessorWithEditor();

/** The processor createPluginFilter made last on the calling thread, once; null after that or
    when it made none. The LV2 entry point finds the processor the wrapper made this way. */
juce::AudioProcessor* takeProcessorJustCreated();
