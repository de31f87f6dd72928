// The descriptor of the connection to the display server under an SDL
// window, so that the message loop can sleep until the server sends
// something instead of pumping SDL's events on a short timer: on X11 the
// Xlib display's connection (XConnectionNumber), on Wayland the
// wl_display's (wl_display_get_fd). libX11 and libwayland-client are the
// ones SDL loaded; they are looked up at run time, never linked.
//
// The descriptor only tells that bytes arrived. Events that a library has
// already read off it sit in its own queue, where poll() cannot see them:
// drain SDL's queue (SDL_PollEvent until empty, which reads Xlib's queue
// too) and ask queuedEvents() before every wait.
//
// UI thread; the descriptor belongs to SDL and lives as long as the window.
#pragma once

#include <string>

struct SDL_Window;

namespace lumo::platform {

struct SdlLibrary;

class DisplayConnection {
 public:
  // False, with the reason in *why, when SDL runs on another driver or the
  // connection's library does not answer: then the caller pumps on a timer.
  bool open(const SdlLibrary& sdl, SDL_Window* window, std::string* why);
  void close();
  int fd() const { return fd_; }
  // True when events wait in Xlib's queue, already read off the socket.
  bool queuedEvents() const;

 private:
  int fd_ = -1;
  void* x11Display_ = nullptr;
  int (*eventsQueued_)(void* display, int mode) = nullptr;
};

}  // namespace lumo::platform
