// Asks the X server on a connection of its own; kept apart from JUCE's headers, whose names
// clash with Xlib's.
#include "XWindowState.h"

#include <X11/Xlib.h>

#include <dlfcn.h>

bool isMappedOnXServer(void* handle)
{
    static void* library = dlopen("libX11.so.6", RTLD_LAZY);
    if (library == nullptr || handle == nullptr)
        return false;
    static auto open = reinterpret_cast<decltype(&XOpenDisplay)>(dlsym(library, "XOpenDisplay"));
    static auto attributes =
        reinterpret_cast<decltype(&XGetWindowAttributes)>(dlsym(library, "XGetWindowAttributes"));
    static Display* display = open != nullptr ? open(nullptr) : nullptr;
    if (display == nullptr || attributes == nullptr)
        return false;
    XWindowAttributes a{};
    if (attributes(display, (Window)(unsigned long)handle, &a) == 0)
        return false;
    return a.map_state != IsUnmapped;
}
