#include "app/main_window.h"

#include "app/shutdown.h"
#include "app/startup.h"
#include "core/log.h"
#include "core/player_state.h"
#include "platform/media_remote.h"
#include "platform/window_system.h"
#include "playback/remote_requests.h"

namespace lumo {

using namespace lumo::platform;

namespace {

// Creation runs the start-up sequence. A failed start-up undoes what it
// made with the same shutdown sequence as a close, and ends the loop with
// kStartupFailedCode (the window itself has been created).
LRESULT onCreate(HWND hwnd) {
  playerState.mainWindow = hwnd;
  if (runStartup()) {
    noteStartupFinished();
  } else {
    runShutdown();
    PostQuitMessage(kStartupFailedCode);
  }
  return 0;
}

// Close and destroy: the shutdown sequence runs at most once, then the
// quit message ends the loop.
LRESULT onCloseOrDestroy() {
  static bool quitPosted = false;
  runShutdown();
  if (!quitPosted) {
    quitPosted = true;
    PostQuitMessage(0);
  }
  return 0;
}

LRESULT onCommand(HWND hwnd, WPARAM wParam) {
  if (debugLog) logLine(u"WM_COMMAND %d", static_cast<int>(static_cast<uint32_t>(wParam)));
  // A media remote's play or pause becomes the toggle only when it changes
  // the state.
  if (const WPARAM toggle = resolveRemoteRequest(wParam, playerState.paused)) {
    PostMessage(hwnd, WM_COMMAND, toggle, 0);
  }
  return 0;
}

}  // namespace

LRESULT mainWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: return onCreate(hwnd);
    case WM_DESTROY:
    case WM_CLOSE: return onCloseOrDestroy();
    case WM_PAINT: return 0;  // all drawing goes through the Display
    case WM_COMMAND: return onCommand(hwnd, wParam);
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

void messageLoop() {
  WindowSystem& ws = windows();
  MSG msg;
  while (ws.getMessage(&msg)) {
    if (playerState.mainWindow &&
        ws.sendMessage(playerState.mainWindow, WM_FORWARDMSG, 0, reinterpret_cast<LPARAM>(&msg)) != 0) {
      continue;
    }
    ws.dispatchMessage(msg);
  }
}

}  // namespace lumo
