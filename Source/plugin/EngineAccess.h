// How the editor, the shell and the tests find the engine inside the processor a host or the
// application made, to open SoundController on it; and a processor without an editor.
#pragma once

#include "engine/SoundController.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** The engine of Zimla's processor (a ZimlaAudioProcessor, as createPluginFilter and
    createZimlaProcessor make it). */
ZimlaEngine& engineOf(juce::AudioProcessor& processor);

/** The door to that engine. */
inline SoundController doorOf(juce::AudioProcessor& processor)
{
    return SoundController(engineOf(processor));
}

/** Zimla's processor without its editor (it shows the generic one), holding the constructed
    sound: for tools and tests that need a processor to play, not only the engine. */
std::unique_ptr<juce::AudioProcessor> createZimlaProcessor();
