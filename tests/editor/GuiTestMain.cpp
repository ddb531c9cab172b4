// The editor tests run with JUCE's GUI side initialised, on this thread as the message thread,
// with the user presets in a folder of their own that starts empty.
#include "presets/PresetStores.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

void prepareBareXServer(); // BareXServer.cpp

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    prepareBareXServer();
    juce::ScopedJuceInitialiser_GUI gui;
    const juce::TemporaryFile userStore;
    userStore.getFile().createDirectory();
    setUserPresetFolder(userStore.getFile());
    const int result = RUN_ALL_TESTS();
    userStore.getFile().deleteRecursively();
    return result;
}
