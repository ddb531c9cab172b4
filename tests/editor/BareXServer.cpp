// The tests' virtual X server runs no window manager, so the atoms a window manager brings
// (WM_PROTOCOLS and its kin) do not exist there. JUCE only looks them up when it opens a
// window and then hands the missing atom to the server, which refuses it and ends the process.
// They are made here before any window opens; this connection stays open to the end, so that
// the server, which forgets its atoms when its last client leaves, keeps them.
#include <X11/Xlib.h>

#include <initializer_list>

void prepareBareXServer()
{
    static Display* const display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    for (const char* name :
         {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_STATE", "WM_CHANGE_STATE", "_NET_WM_PING"})
        XInternAtom(display, name, False);
    XSync(display, False);
}
