// Whether a window manager runs on an X display, asked over a connection of
// its own through libX11, opened at run time as SDL2 is (the program links
// no X library). UI thread.
#pragma once

namespace lumo::platform {

// True when a window manager runs on the X display `displayName` (null:
// $DISPLAY): one that owns the ICCCM selection WM_S<screen>, or one that
// names its check window on the root window (_NET_SUPPORTING_WM_CHECK, the
// EWMH mark). False when there is none, when the display cannot be reached
// or libX11 cannot be opened.
bool x11WindowManagerRuns(const char* displayName);

}  // namespace lumo::platform
