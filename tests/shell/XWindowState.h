// Whether a window is mapped on the X server, as the user sees it: a component's own visible
// flag can say hidden while its native window is shown.
#pragma once

/** True when the X window `handle` (a component's getWindowHandle()) is mapped. */
bool isMappedOnXServer(void* handle);
