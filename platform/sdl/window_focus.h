// When the window goes into the background and comes back, as the main
// window's focus messages: WM_KILLFOCUS stops its drawing and its display
// and idle timers (and minimises it), WM_SETFOCUS takes the display back
// and redraws.
//
// The background is where the user cannot see the window: minimised or
// hidden, or, for a window that covers the screen (maximised or full
// screen, as a phone's shell or a kiosk shows it), another window taking
// the focus. A desktop window that loses the focus stays in sight and
// goes on drawing. Coming back is any of the focus returning, a restore or
// a show after the background; each crossing gives one message.
//
// No SDL here: the SDL back end names the events. UI thread only.
#pragma once

#include "platform/win_types.h"

namespace lumo::platform {

enum class WindowEvent { FocusGained, FocusLost, Minimized, Hidden, Restored, Shown };

class WindowFocus {
 public:
  // The message the event asks of the main window (WM_KILLFOCUS or
  // WM_SETFOCUS), or 0 for none. `coversScreen`: the window is maximised or
  // full screen now.
  UINT onEvent(WindowEvent event, bool coversScreen);
  bool inBackground() const { return background_; }

 private:
  bool background_ = false;
};

}  // namespace lumo::platform
