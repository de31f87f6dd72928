/*
 * Finds the socket under an SDL window by asking SDL which window system it runs on, then calling
 * that system's client library through symbols looked up at run time. For X11, open() also keeps
 * the display and queue function that queuedEvents() needs. A failed open() leaves the state that
 * close() sets, with fd() at -1.
 */
#include "platform/sdl/display_connection.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include "platform/sdl/sdl_library.h"

namespace lumo::platform {

namespace {

// A function of a library that is already loaded (by SDL); null when it is
// not loaded or lacks it. The handle stays open, as the library does.
void* loadedSymbol(const char* library, const char* name) {
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  return handle ? dlsym(handle, name) : nullptr;
}

constexpr int kQueuedAlready = 0;  // Xlib's QueuedAlready: look, read nothing

}  // namespace

bool DisplayConnection::open(const SdlLibrary& sdl, SDL_Window* window, std::string* why) {
  close();
  SDL_SysWMinfo info;
  // SDL checks this version to learn the struct layout the caller was built with, so it must be
  // set before the query.
  SDL_VERSION(&info.version);
  if (!window || sdl.GetWindowWMInfo(window, &info) != SDL_TRUE) {
    *why = std::string("SDL gives no window information: ") + sdl.GetError();
    return false;
  }
  if (info.subsystem == SDL_SYSWM_X11) {
    auto number = reinterpret_cast<int (*)(void*)>(loadedSymbol("libX11.so.6", "XConnectionNumber"));
    eventsQueued_ = reinterpret_cast<int (*)(void*, int)>(loadedSymbol("libX11.so.6", "XEventsQueued"));
    if (!number || !eventsQueued_ || !info.info.x11.display) {
      *why = "libX11 is not loaded";
      // eventsQueued_ may already be set when only the other lookup failed.
      close();
      return false;
    }
    x11Display_ = info.info.x11.display;
    fd_ = number(x11Display_);
  } else if (info.subsystem == SDL_SYSWM_WAYLAND) {
    auto getFd = reinterpret_cast<int (*)(void*)>(loadedSymbol("libwayland-client.so.0", "wl_display_get_fd"));
    if (!getFd || !info.info.wl.display) {
      *why = "libwayland-client is not loaded";
      return false;
    }
    fd_ = getFd(info.info.wl.display);
  } else {
    *why = "the video driver gives no connection";
    return false;
  }
  if (fd_ < 0) {
    *why = "the connection has no descriptor";
    close();
    return false;
  }
  return true;
}

void DisplayConnection::close() {
  // Only forgets the values: closing the descriptor would cut SDL's own connection.
  fd_ = -1;
  x11Display_ = nullptr;
  eventsQueued_ = nullptr;
}

bool DisplayConnection::queuedEvents() const {
  // On Wayland x11Display_ stays null, so the answer is false.
  return x11Display_ && eventsQueued_ && eventsQueued_(x11Display_, kQueuedAlready) > 0;
}

}  // namespace lumo::platform
