#include "app/main_window.h"

#include <algorithm>
#include <cstdint>

#include "app/screen_links.h"
#include "app/startup.h"
#include "core/log.h"
#include "core/player_state.h"
#include "core/settings.h"
#include "graphics/display.h"
#include "library/album_catalogue.h"
#include "platform/display_backend.h"
#include "library/media_library_file.h"
#include "library/shared_media_file_reader.h"
#include "platform/media_remote.h"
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

// Creation runs the start-up sequence; a failed start-up ends the loop at
// once (the window itself has been created).
LRESULT onCreate(HWND hwnd) {
  playerState.mainWindow = hwnd;
  if (!runStartup()) {
    restoreMediaLibrary();
    PostQuitMessage(0);
  }
  return 0;
}

// Close and destroy: the shutdown sequence runs at most once, then the
// quit message ends the loop.
LRESULT onCloseOrDestroy() {
  static bool shutDown = false;
  if (!shutDown) {
    shutDown = true;
    // What the user saw last is what a snapshot shows, not the fade-out.
    if (display.backend) display.backend->holdSnapshot();
    stopPlaybackForShutdown();
    stopMediaRemote();
    closeRemoteRoute();
    closePlayerHost();
    destroySharedMediaFileReader();
    restoreMediaLibrary();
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

LRESULT onTimer(WPARAM id) {
  switch (id) {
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
    case WM_TIMER: return onTimer(wParam);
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
