/*
 * Reduces window events to crossings: background_ remembers the side last reported, so a message
 * is returned only when that side changes.
 */
#include "platform/sdl/window_focus.h"

namespace lumo::platform {

UINT WindowFocus::onEvent(WindowEvent event, bool coversScreen) {
  bool leaves = false;
  switch (event) {
    case WindowEvent::Minimized:
    case WindowEvent::Hidden: leaves = true; break;
    case WindowEvent::FocusLost: leaves = coversScreen; break;
    case WindowEvent::FocusGained:
    case WindowEvent::Restored:
    case WindowEvent::Shown:
      if (!background_) return 0;
      background_ = false;
      return WM_SETFOCUS;
  }
  // Minimized followed by Hidden gives WM_KILLFOCUS, then 0.
  if (!leaves || background_) return 0;
  background_ = true;
  return WM_KILLFOCUS;
}

}  // namespace lumo::platform
