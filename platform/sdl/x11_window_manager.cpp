/*
 * Opens a short-lived connection to an X display and asks up to two questions: who owns the window
 * manager selection of the default screen and, only if nobody does, whether the root window names
 * a check window. The Xlib functions come from a table filled once through dlsym, and
 * x11WindowManagerRuns() answers false before calling any of them unless the table is complete.
 */
#include "platform/sdl/x11_window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <string>

namespace lumo::platform {

namespace {

// The Xlib functions the question needs; null members when libX11 could not
// be opened or lacks one.
struct X11Calls {
  decltype(&::XOpenDisplay) openDisplay = nullptr;
  decltype(&::XCloseDisplay) closeDisplay = nullptr;
  decltype(&::XInternAtom) internAtom = nullptr;
  decltype(&::XGetSelectionOwner) selectionOwner = nullptr;
  decltype(&::XGetWindowProperty) windowProperty = nullptr;
  decltype(&::XFree) free = nullptr;

  bool complete() const {
    return openDisplay && closeDisplay && internAtom && selectionOwner && windowProperty && free;
  }
};

template <typename F>
void bind(void* library, const char* name, F* out) {
  *out = reinterpret_cast<F>(dlsym(library, name));
}

const X11Calls& x11() {
  static const X11Calls calls = [] {
    X11Calls c;
    void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);  // stays loaded
    if (!library) return c;
    bind(library, "XOpenDisplay", &c.openDisplay);
    bind(library, "XCloseDisplay", &c.closeDisplay);
    bind(library, "XInternAtom", &c.internAtom);
    bind(library, "XGetSelectionOwner", &c.selectionOwner);
    bind(library, "XGetWindowProperty", &c.windowProperty);
    bind(library, "XFree", &c.free);
    return c;
  }();
  return calls;
}

// The window that the root window's _NET_SUPPORTING_WM_CHECK names, or 0.
::Window supportingCheckWindow(const X11Calls& x, ::Display* d, ::Window root) {
  // True asks only for an atom that already exists. None therefore means that no client has
  // interned the name, so no property can bear it.
  const ::Atom check = x.internAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return 0;
  ::Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  ::Window named = 0;
  if (x.windowProperty(d, root, check, 0, 1, False, XA_WINDOW, &type, &format, &items, &after, &data) ==
          Success &&
      data) {
    // Xlib returns format 32 items as C longs, 8 bytes each on 64-bit Linux, which is why the data
    // is read as a ::Window and not as a 32-bit integer.
    if (type == XA_WINDOW && format == 32 && items == 1) named = *reinterpret_cast<::Window*>(data);
    x.free(data);
  }
  return named;
}

}  // namespace

bool x11WindowManagerRuns(const char* displayName) {
  const X11Calls& x = x11();
  if (!x.complete()) return false;
  ::Display* d = x.openDisplay(displayName);
  if (!d) return false;
  const int screen = DefaultScreen(d);
  // The selection is per screen: screen 0 gives WM_S0.
  const std::string selection = "WM_S" + std::to_string(screen);
  const ::Atom wmSelection = x.internAtom(d, selection.c_str(), False);
  bool runs = x.selectionOwner(d, wmSelection) != None;
  if (!runs) runs = supportingCheckWindow(x, d, RootWindow(d, screen)) != 0;
  x.closeDisplay(d);
  return runs;
}

}  // namespace lumo::platform
