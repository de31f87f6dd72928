#include "app/main_window.h"

#include <algorithm>
#include <cstdint>

#include "app/screen_links.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "core/log.h"
#include "core/player_state.h"
#include "core/settings.h"
#include "device/phone_status.h"
#include "device/power.h"
#include "device/telephony.h"
#include "graphics/display.h"
#include "graphics/display_output.h"
#include "library/album_catalogue.h"
#include "platform/display_backend.h"
#include "library/media_library_file.h"
#include "library/shared_media_file_reader.h"
#include "platform/media_remote.h"
#include "platform/status_providers.h"
#include "platform/telephony.h"
#include "platform/window_system.h"
#include "playback/dummy_core.h"
#include "playback/playback.h"
#include "playback/player_events.h"
#include "playback/player_host.h"
#include "playback/remote_bridge.h"
#include "playback/remote_requests.h"
#include "screens/screen_redraw.h"

namespace lumo {

using namespace lumo::platform;

namespace {

constexpr uintptr_t kTimerFirstShow = 1032;  // 80 ms, one-shot
constexpr int kDisplayKeyA = 0xC3;
constexpr int kDisplayKeyB = 0xC6;

// The display key has switched the display off; its next press switches
// it on.
bool displayKeyToggle = false;

// Creation runs the start-up sequence, then starts the power watcher. A
// failed start-up undoes what it made with the same shutdown sequence as a
// close, and ends the loop with kStartupFailedCode (the window itself has
// been created).
LRESULT onCreate(HWND hwnd) {
  playerState.mainWindow = hwnd;
  if (!runStartup()) {
    runShutdown();
    PostQuitMessage(startupStoppedBySignal() ? 0 : kStartupFailedCode);
    return 0;
  }
  noteStartupFinished();
  startPowerWatcher();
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

// A seek asked for by a media remote, in milliseconds: relative to the
// position now, or absolute. Past the end of the track it goes on to the
// next one, as a seek past the end would.
void remoteSeek(int64_t targetMs) {
  const int64_t sec = std::clamp<int64_t>(targetMs / 1000, 0, INT32_MAX);
  if (playerState.trackLengthSec > 0 && sec >= playerState.trackLengthSec) return advance();
  seekTo(static_cast<int32_t>(sec));
}

LRESULT onCommand(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  if (debugLog) logLine(u"WM_COMMAND %d", static_cast<int>(static_cast<uint32_t>(wParam)));
  // A remote button that wakes the display also sends its command: the
  // display goes off again at once.
  if (wParam >= 101 && wParam <= 104) wakeGuard();
  if (handlePlayerReport(wParam)) return 0;
  switch (wParam) {
    case kCmdRemotePlayPause:
    case kCmdOtherPlayPause: playPauseRequest(); return 0;
    case kCmdRemoteNext:
    case kCmdOtherNext: advance(); return 0;
    case kCmdRemotePrevious:
    case kCmdOtherPrevious: previousTrack(); return 0;
    case kCmdRemoteNextIfLoaded:
      if (playback.trackLoaded) advance();
      return 0;
    case kCmdOtherVolume:
      playerState.volume = static_cast<int32_t>(lParam);
      setVolume(static_cast<int32_t>(lParam & 0xFF));
      return 0;
    case kCmdOtherSaveVolume: saveNumber(u"MusicVolume", static_cast<uint32_t>(playerState.volume)); return 0;
    case kCmdRemoteSeekBy: remoteSeek(playerPositionUs() / 1000 + lParam); return 0;
    case kCmdRemoteSetPosition: remoteSeek(lParam); return 0;
    default: break;
  }
  // A media remote's play or pause becomes the toggle only when it changes
  // the state; with nothing loaded yet, play starts the library.
  if (wParam == kCmdRemotePlayWanted && !playback.trackLoaded) {
    playPauseRequest();
  } else if (const WPARAM toggle = resolveRemoteRequest(wParam, playerState.paused);
             toggle && playback.trackLoaded) {
    PostMessage(hwnd, WM_COMMAND, toggle, 0);
  }
  return 0;
}

LRESULT onSetFocus(HWND hwnd) {
  if (debugLog) logLine(u"WM_SETFOCUS %d", playerState.firstShowPending ? 1 : 0);
  if (playerState.firstShowPending) return 0;
  resumeDisplay(display);
  windows().showWindow(hwnd, SW_SHOW);
  windows().setForegroundWindow(hwnd);
  refreshClock();
  SetTimer(hwnd, kTimerFirstShow, 80);
  return 0;
}

LRESULT onKillFocus(HWND hwnd) {
  if (debugLog) logLine(u"WM_KILLFOCUS");
  suspendDisplay(display);
  stopPowerTimers();
  windows().showWindow(hwnd, SW_MINIMIZE);
  return 0;
}

LRESULT onKeyUp(WPARAM key) {
  if (key == kDisplayKeyA || key == kDisplayKeyB) {
    if (displayKeyToggle) {
      displayKeyToggle = false;
      setDisplayPower(false);
    } else {
      setDisplayPower(true);
      displayKeyToggle = true;
    }
    return 0;
  }
  if (!power.displayOff) displayKeyToggle = false;
  return 0;
}

// The timers of the power, clock and call rows.
LRESULT onTimer(HWND hwnd, WPARAM id) {
  switch (id) {
    case kTimerClock: refreshClock(); break;
    case kTimerFirstShow:
      KillTimer(hwnd, kTimerFirstShow);
      firstShow();
      break;
    case kTimerIdleReset: onIdleResetTimer(); break;
    case kTimerOffLcd:
    case kTimerAcOffLcd: onDisplayOffTimer(id); break;
    case kTimerLineReopen: onLineReopenTimer(); break;
    case kTimerCallResume: onCallResumeTimer(); break;
    case kAnimationTimer: animationTick(); break;
    case kPositionTimer: positionTick(); break;
    case kResumeTimer:
      KillTimer(playerState.mainWindow, kResumeTimer);
      resumeLastTrack();
      break;
    default: break;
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
    case WM_COMMAND: return onCommand(hwnd, wParam, lParam);
    case WM_SETFOCUS: return onSetFocus(hwnd);
    case WM_KILLFOCUS: return onKillFocus(hwnd);
    case WM_TIMER: return onTimer(hwnd, wParam);
    case WM_KEYDOWN:
      restartDisplayTimers();
      return 0;
    case WM_KEYUP: return onKeyUp(wParam);
    case WM_LBUTTONUP:
      restartDisplayTimers();
      return 0;
    case kMsgLineNotification:
      lineService().deliverLineNotification(wParam, lParam);
      return 0;
    default:
      if (handleStatusMessage(msg, wParam)) return 0;
      return DefWindowProc(hwnd, msg, wParam, lParam);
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
