// The application's tests run with JUCE's GUI side initialised, on this thread as the message
// thread, as inside a running application.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

#include <cstdlib>

namespace
{
// JUCE looks up some window-manager atoms only if they exist, and its X error on a window whose
// property names atom 0 ends the process. A bare virtual X server, with no window manager, has
// none of them: they are created here, on a connection that stays open so the server keeps them
// for the windows of these tests and of the application they start.
class WindowManagerAtoms
{
public:
    WindowManagerAtoms()
    {
        library = dlopen("libX11.so.6", RTLD_LAZY);
        if (library == nullptr)
            return;
        using OpenDisplay = void* (*)(const char*);
        using InternAtom = unsigned long (*)(void*, const char*, int);
        using Flush = int (*)(void*);
        auto open = reinterpret_cast<OpenDisplay>(dlsym(library, "XOpenDisplay"));
        auto intern = reinterpret_cast<InternAtom>(dlsym(library, "XInternAtom"));
        auto flush = reinterpret_cast<Flush>(dlsym(library, "XFlush"));
        if (open == nullptr || intern == nullptr || flush == nullptr || (display = open(nullptr)) == nullptr)
            return;
        for (const char* name :
             {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
              "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE"})
            intern(display, name, 0);
        flush(display);
    }
    ~WindowManagerAtoms()
    {
        if (display != nullptr)
            if (auto close = reinterpret_cast<int (*)(void*)>(dlsym(library, "XCloseDisplay")))
                close(display);
    }

private:
    void* library = nullptr;
    void* display = nullptr;
};
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // The tests' JACK server, if one starts, has a name of its own; no other server is reached.
    setenv("JACK_DEFAULT_SERVER", ("zimla-tests-" + juce::String(getpid())).toRawUTF8(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    const WindowManagerAtoms atoms;
    juce::ScopedJuceInitialiser_GUI gui;
    return RUN_ALL_TESTS();
}
