// The processor as the application and plug-in hosts create it: it also makes the editor.
#pragma once

#include "plugin/ZimlaAudioProcessor.h"

class ZimlaAudioProcessorWithEditor : public ZimlaAudioProcessor
{
public:
    juce::AudioProcessorEditor* createEditor() override;
};
