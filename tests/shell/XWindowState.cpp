// Asks the X server on a connection of its own; kept apart from JUCE's headers, whose names
// clash with Xlib's.
#include "XWindowState.h"

#include <X11/Xlib.h>

bool isMappedOnXServer(void* handle)
{
    static Display* const display = XOpenDisplay(nullptr);
    if (display == nullptr || handle == nullptr)
        return false;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, (Window)(unsigned long)handle, &attributes) == 0)
        return false;
    return attributes.map_state != IsUnmapped;
}
