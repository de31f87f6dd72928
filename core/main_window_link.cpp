/*
 * Posts a message to the main window; when no window is found or stored, the message is dropped.
 */
#include "core/main_window_link.h"

#include "core/player_state.h"
#include "platform/window_system.h"

namespace lumo {

using namespace lumo::platform;

void sendToMainWindow(UINT msg, WPARAM wParam) {
  HWND target = windows().onUiThread() ? FindWindow(kMainWindowClass, kMainWindowTitle)
                                       : playerState.mainWindow.load();
  if (target) PostMessage(target, msg, wParam, 0);
}

}  // namespace lumo
