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

std::vector<unsigned long> netWmIconOf(void* handle)
{
    static Display* const display = XOpenDisplay(nullptr);
    std::vector<unsigned long> values;
    if (display == nullptr || handle == nullptr)
        return values;
    const Atom icon = XInternAtom(display, "_NET_WM_ICON", True);
    if (icon == None)
        return values;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, (Window)(unsigned long)handle, icon, 0, 1L << 20, False, AnyPropertyType,
                           &type, &format, &count, &after, &data) == Success &&
        data != nullptr)
    {
        // Format 32 comes as longs, whatever their width.
        if (format == 32)
            values.assign((unsigned long*)data, (unsigned long*)data + count);
        XFree(data);
    }
    return values;
}
