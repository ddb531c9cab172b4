// The X resource database as `xrdb` sets it: the RESOURCE_MANAGER text on the root window.
// Kept apart from JUCE's headers, whose names clash with Xlib's.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>

bool setXResources(const char* text)
{
    Display* const display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    const Atom resources = XInternAtom(display, "RESOURCE_MANAGER", False);
    const Window root = DefaultRootWindow(display);
    if (text == nullptr)
        XDeleteProperty(display, root, resources);
    else
        XChangeProperty(display, root, resources, XA_STRING, 8, PropModeReplace, (const unsigned char*)text,
                        (int)std::strlen(text));
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}
