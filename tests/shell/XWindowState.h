// What the X server knows of a window, as the user and the window manager see it: a
// component's own visible flag can say hidden while its native window is shown.
#pragma once

#include <vector>

/** True when the X window `handle` (a component's getWindowHandle()) is mapped. */
bool isMappedOnXServer(void* handle);

/** The window's _NET_WM_ICON property (width, height, then ARGB pixels, for each icon); empty
    when it has none. */
std::vector<unsigned long> netWmIconOf(void* handle);
