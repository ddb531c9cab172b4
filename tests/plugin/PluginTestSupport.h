// Test helper: a plug-in instance as a host creates it.
#pragma once

#include "plugin/ZimlaAudioProcessorWithEditor.h"

#include <gtest/gtest.h>

#include <memory>

/** What createPluginFilter makes for a host: the start sound loaded, its values the defaults. */
inline std::unique_ptr<ZimlaAudioProcessor> newPluginInstance()
{
    std::unique_ptr<juce::AudioProcessor> created(createPluginFilter());
    auto* zimla = dynamic_cast<ZimlaAudioProcessor*>(created.get());
    EXPECT_NE(zimla, nullptr);
    created.release();
    return std::unique_ptr<ZimlaAudioProcessor>(zimla);
}
