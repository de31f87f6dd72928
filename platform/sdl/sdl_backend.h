// Access path 2 on Linux: an SDL2 window titled "Lumo" that shows the panel
// given by the launch options (--panel, --orientation). The panel's memory
// is a streaming RGB565 texture of the memory size; each frame updates it
// in one block and is drawn turned back for orientation 1 and 4, so the
// window shows the view the way the user holds the device.
//
// Input: SDL's events are pumped before every wait of the message loop (a
// PollSource), which on X11 and Wayland sleeps on the display connection's
// descriptor (display_connection.h) and elsewhere wakes every 8 ms. Mouse and touch become
// WM_LBUTTONDOWN / WM_MOUSEMOVE / WM_LBUTTONUP with logical coordinates;
// keys become WM_KEYDOWN / WM_KEYUP while key input is taken; closing the
// window posts WM_CLOSE; going into the background and coming back post
// WM_KILLFOCUS and WM_SETFOCUS (window_focus.h), so the program stops
// drawing while it cannot be seen. The main window's show, minimise and
// foreground changes are mirrored on the SDL window (a WindowObserver).
//
// Size: the panel is the window's drawable, in the output's own pixels
// (SDL_WINDOW_ALLOW_HIGHDPI: on a scaled Wayland output the drawable is
// larger than the window). When the drawable's size stops being the
// panel's (the window resized, or a scaled output at opening), WM_SIZE is
// posted to the main window, and resize() then makes the texture at the
// new size. The app id (Wayland) and window class (X11) are "lumo".
//
// UI thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/display_backend.h"

namespace lumo::platform {

// `view` is the panel the window stands for. With fillPortraitOutput (no
// panel size was given) a window on an output that stands in portrait, a
// phone's, takes the output's usable area instead and fills the screen; on
// a landscape output (a desktop's) it stays at `view`.
std::unique_ptr<DisplayBackend> makeSdlBackend(PanelMode view, bool fillPortraitOutput = false);

// True when a display server answers: DISPLAY or WAYLAND_DISPLAY is set and
// SDL's video layer starts on X11 or Wayland. Otherwise `why`, when given,
// says so in one line.
bool windowServerAvailable(std::string* why = nullptr);

// Xlib must hear XInitThreads before any other Xlib call once more than one
// thread may use it, and the player's background start loads libraries
// whose constructors call it on their own thread while the window display
// may be opening on this one. Call on the UI thread before any other thread
// starts when an X display may be used: it opens libX11 (kept loaded) and
// calls XInitThreads; without libX11 it does nothing.
void prepareX11ForThreads();

}  // namespace lumo::platform
