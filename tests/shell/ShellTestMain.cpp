// The application's tests run with JUCE's GUI side initialised, on this thread as the message
// thread, as inside a running application. The X server keeps the window manager's atoms for
// as long as this process lives, also for the application the JACK test starts. Everything runs
// in a home folder of its own: the user's settings and presets are never touched.
#include "UniqueTempFolder.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

void prepareBareXServer(); // editor/BareXServer.cpp: the atoms a window manager would bring

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // The tests' JACK server, if one starts, has a name of its own; no other server is reached.
    setenv("JACK_DEFAULT_SERVER", ("zimla-tests-" + juce::String(getpid())).toRawUTF8(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    prepareBareXServer();

    const juce::File home = uniqueTempFolder("zimla-shell-tests-home");
    home.createDirectory();
    setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI gui;
        result = RUN_ALL_TESTS();
    }
    home.deleteRecursively();
    return result;
}
