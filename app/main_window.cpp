#include "app/main_window.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "app/open_request.h"
#include "app/relayout.h"
#include "app/screen_links.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "app/tick_rest.h"
#include "app/touch_targets.h"
#include "core/gestures.h"
#include "core/log.h"
#include "core/player_state.h"
#include "core/settings.h"
#include "core/window_ids.h"
#include "device/phone_status.h"
#include "device/power.h"
#include "device/telephony.h"
#include "graphics/display.h"
#include "graphics/display_output.h"
#include "library/album_catalogue.h"
#include "platform/media_remote.h"
#include "platform/telephony.h"
#include "platform/window_system.h"
#include "playback/playback.h"
#include "playback/player_host.h"
#include "playback/remote_requests.h"
#include "screens/album_flow.h"
#include "screens/now_playing.h"
#include "screens/progress.h"
#include "screens/skin.h"

namespace lumo {

using namespace lumo::platform;

MainWindowState mainWindowState;

namespace {

constexpr WPARAM kSettingOrientation = 0x3002;

MainWindowState& mw() { return mainWindowState; }
HWND mainWindow() { return playerState.mainWindow; }
bool onPlayingScreens() {
  return playerState.screenMode == ModeNowPlaying || playerState.screenMode == ModeAlbumFlow;
}

// Messages ------------------------------------------------------------------

// Creation runs the start-up sequence, then starts the power watcher. A
// failed start-up undoes what it made with the same shutdown sequence as a
// close (the resume state is left as the last run saved it), and ends the
// loop with kStartupFailedCode (0 when a termination signal stopped it).
LRESULT onCreate(HWND hwnd, WPARAM, LPARAM) {
  playerState.mainWindow = hwnd;
  if (!runStartup()) {
    mw().startupFailed = true;
    runShutdown();
    PostQuitMessage(startupStoppedBySignal() ? 0 : kStartupFailedCode);
    return 0;
  }
  noteStartupFinished();
  startPowerWatcher();
  return 0;
}

// Close and destroy: the shutdown sequence runs at most once, and the quit
// message is posted once.
LRESULT onCloseOrDestroy(HWND, WPARAM, LPARAM) {
  if (shutdownDone()) return 0;
  runShutdown();
  PostQuitMessage(0);
  return 0;
}

LRESULT onSetFocus(HWND hwnd, WPARAM wParam, LPARAM) {
  if (debugLog) logLine(u"WM_SETFOCUS %d", playerState.firstShowPending ? 1 : 0);
  // (The taskbar, input-panel button and start icon of the phone platform
  // have no counterpart on a Linux desktop.)
  if (playerState.firstShowPending) return 0;
  resumeDisplay(display);
  windows().showWindow(hwnd, SW_SHOW);
  windows().setForegroundWindow(hwnd);
  refreshClock();
  SetTimer(hwnd, kTimerFirstShow, kFirstShowMs);
  if (wParam == 1) {
    mw().keyBlock = true;
    SetTimer(hwnd, kTimerKeyBlock, kKeyBlockMs);
  }
  return 0;
}

LRESULT onKillFocus(HWND hwnd, WPARAM, LPARAM) {
  if (debugLog) logLine(u"WM_KILLFOCUS");
  suspendDisplay(display);
  stopPowerTimers();
  // As with the minimise key: where nothing brings a minimised window back,
  // it stays where it is, suspended until the focus returns.
  if (panelCanRestoreMinimised(display)) windows().showWindow(hwnd, SW_MINIMIZE);
  return 0;
}

LRESULT onPaint(HWND, WPARAM, LPARAM) { return 0; }  // all drawing goes through the Display

LRESULT onSettingChange(HWND, WPARAM wParam, LPARAM) {
  if (wParam != kSettingOrientation) return 0;
  playerState.deviceOrientation = queryDisplayMode().orientation;
  if (debugLog) {
    logLine(u"WM_SETTINGCHANGE: OA = %d, Angle=%d", playerState.deviceOrientation, playerState.drawOrientation);
  }
  return 0;
}

// The window has a new size: everything is laid out again for it.
LRESULT onSize(HWND, WPARAM, LPARAM) {
  if (!playerState.firstShowPending) relayoutForPanelSize();
  return 0;
}

LRESULT onKeyDown(HWND, WPARAM wParam, LPARAM lParam);
LRESULT onKeyUp(HWND, WPARAM wParam, LPARAM lParam);
LRESULT onCommand(HWND, WPARAM wParam, LPARAM lParam);
LRESULT onTimer(HWND, WPARAM wParam, LPARAM);

// The pointer's position from the message: x the low 16 bits and y the
// high 16 bits, unsigned, then mapped into the drawing frame. The back ends
// report logical pixels of the panel on every panel, square ones included,
// so no correction of the pointer's units is needed.
void preparePointer(LPARAM lParam, int32_t& x, int32_t& y) {
  x = static_cast<int32_t>(static_cast<uint32_t>(lParam) & 0xFFFF);
  y = static_cast<int32_t>((static_cast<uint32_t>(lParam) >> 16) & 0xFFFF);
  mapPointer(x, y);
}

LRESULT onPointerDown(HWND, WPARAM, LPARAM lParam) {
  int32_t x, y;
  preparePointer(lParam, x, y);
  pointerDown(x, y);
  return 0;
}

LRESULT onPointerMove(HWND, WPARAM, LPARAM lParam) {
  int32_t x, y;
  preparePointer(lParam, x, y);
  pointerMove(x, y);
  return 0;
}

LRESULT onPointerUp(HWND, WPARAM, LPARAM lParam) {
  restartDisplayTimers();
  int32_t x, y;
  preparePointer(lParam, x, y);
  pointerUp(x, y);
  return 0;
}

// The mouse wheel of a desktop: the list under the pointer moves as a drag
// of the same distance would, one row a notch, and stops at its ends.
LRESULT onWheel(HWND, WPARAM wParam, LPARAM) {
  const int16_t delta = static_cast<int16_t>((static_cast<uint32_t>(wParam) >> 16) & 0xFFFF);
  ListScroller* list = nullptr;
  if (playerState.screenMode == ModeMusicList || playerState.screenMode == ModeFolderBrowser) list = &musicScroller;
  else if (playerState.screenMode == ModeNowPlaying && nowPlaying.albumListOpen) list = &albumListScroller;
  else if (playerState.screenMode == ModeAlbumFlow && albumFlow.flowListOpen) list = &flowListScroller;
  if (!list || pointerTrack.dragging) return 0;
  syncScrollBounds();
  const int32_t row = std::max(1, screenMetrics().listRowHeight / std::max<int32_t>(1, screenMetrics().scale));
  const int32_t d = -delta * row / kWheelDelta;  // a notch away from the user moves the content down
  scrollBy(*list, d);
  list->offset = std::clamp(list->offset, list->limit, 0);
  list->bouncing = false;
  resetAccumulators();
  playerState.tickRedraw = true;
  return 0;
}

LRESULT onLineNotification(HWND, WPARAM wParam, LPARAM lParam) {
  lineService().deliverLineNotification(wParam, lParam);
  return 0;
}

// What the power watcher thread learned from the power manager.
LRESULT onPowerNotification(HWND, WPARAM wParam, LPARAM lParam) {
  handlePowerMessage(wParam, lParam);
  return 0;
}

struct MessageRow {
  UINT message;
  LRESULT (*handle)(HWND, WPARAM, LPARAM);
};

constexpr MessageRow kMessageTable[] = {
    {WM_CREATE, onCreate},
    {WM_DESTROY, onCloseOrDestroy},
    {WM_CLOSE, onCloseOrDestroy},
    {WM_SETFOCUS, onSetFocus},
    {WM_KILLFOCUS, onKillFocus},
    {WM_PAINT, onPaint},
    {WM_SETTINGCHANGE, onSettingChange},
    {WM_SIZE, onSize},
    {WM_KEYDOWN, onKeyDown},
    {WM_KEYUP, onKeyUp},
    {WM_COMMAND, onCommand},
    {WM_TIMER, onTimer},
    {WM_MOUSEMOVE, onPointerMove},
    {WM_LBUTTONDOWN, onPointerDown},
    {WM_LBUTTONUP, onPointerUp},
    {WM_MOUSEWHEEL, onWheel},
    {kMsgLineNotification, onLineNotification},
    {kMsgPowerNotification, onPowerNotification},
    {kMsgOpenRequest, onOpenRequest},
};

// The status notifications (0x8000 + 10 … 52): the phone status keeps
// their rows.
constexpr UINT kStatusMessages[] = {kMsgSignalStrength, kMsgOperator,       kMsgRingerMode,  kMsgBluetooth,
                                    kMsgWifi,           kMsgBluetoothAudio, kMsgConnections, kMsgBluetoothPower};

// Keys ------------------------------------------------------------------------

// Up +6, down −4 (not symmetric), limited to 0 … 100; `volume` follows
// what the player reports back.
int32_t playerVolume() {
  const std::optional<int32_t> v = playerHost.engine ? playerHost.engine->volume() : std::nullopt;
  return v.value_or(playerState.volume);
}

void volumeStep(int key) {
  const int32_t step = (key == VK_UP || key == kKeyF6) ? 6 : -4;
  setVolume(std::clamp(playerVolume() + step, 0, 100));
}

void saveVolume(int) { saveNumber(u"MusicVolume", static_cast<uint32_t>(playerState.volume)); }

// Where nothing could bring the window back (the framebuffer, a window
// without a window manager), minimising would leave a black panel for good:
// the key then does nothing.
void minimiseKey(int) {
  if (!panelCanRestoreMinimised(display)) return;
  fadeOutScreen(display, screenMetrics().hiResSkin ? 3 : 1);
  suspendDisplay(display);
  windows().showWindow(mainWindow(), SW_MINIMIZE);
}

void quitKey(int) { requestQuit(); }

void displayKey(int) {
  if (mw().displayKeyToggle) {
    mw().displayKeyToggle = false;
    setDisplayPower(false);
  } else {
    setDisplayPower(true);
    mw().displayKeyToggle = true;
  }
}

// Held left or right on the now-playing screen with its panel up: the
// target moves 5 s further each auto-repeat, and the knob and the time
// follow it; the key's release jumps there.
void keySeek(int key) {
  if (!nowPlaying.controlsShown || nowPlaying.albumListOpen || playerState.screenMode != ModeNowPlaying) return;
  MainWindowState& m = mw();
  m.keySeekSteps += 1;
  pointerTrack.seekActive = true;
  const int32_t length = playerState.trackLengthSec;
  const int64_t delta = 5LL * m.keySeekSteps;
  const int64_t target = std::clamp<int64_t>(playerState.positionSec + (key == VK_RIGHT ? delta : -delta), 0,
                                             std::max(length, 0));
  playerState.resumePosition = static_cast<int32_t>(target);
  const int32_t s = std::max<int32_t>(1, screenMetrics().scale);
  const int32_t quotient = length > 0 ? static_cast<int32_t>(sliderGeometry.seekBarWidth * target / length) : 0;
  progress.progressKnobX = sliderGeometry.seekBarX + quotient - (skin.seekKnob.width / 2) / s;
  showTime(playerState.resumePosition);
}

// The key-up rules of the keys without a fixed release action.
void keyUpRules(int key) {
  MainWindowState& m = mw();
  if (!power.displayOff) m.displayKeyToggle = false;
  if (m.keyBlock) return;
  if (!onPlayingScreens()) return;
  if (m.keySeekSteps > 0) {
    if (pointerTrack.seekActive) {
      playerState.positionSec = playerState.resumePosition;
      pointerTrack.seekActive = false;
      playerState.resumePending = true;
      applySeek();
    }
    m.keySeekSteps = 0;
    return;
  }
  switch (key) {
    case VK_LEFT: previousTrack(); break;
    case VK_RIGHT: advance(); break;
    case kKeyReturn: playPauseRequest(); break;
    case kKeyF1: previousAlbum(); break;
    case kKeyF2: nextAlbum(); break;
    default: break;
  }
}

// A desktop's space bar pauses and resumes on every screen (the key-up
// rules' display and block steps apply to it as well).
void spaceKey(int) {
  MainWindowState& m = mw();
  if (!power.displayOff) m.displayKeyToggle = false;
  if (m.keyBlock) return;
  playPauseRequest();
}

// A media key does on its release what the same button of a Bluetooth
// headset does: the remote command, wake guard included. Stop toggles, as a
// headset's stop button does.
void mediaKey(int key) {
  const WPARAM command = key == kKeyMediaNext       ? kCmdRemoteNext
                         : key == kKeyMediaPrevious ? kCmdRemotePrevious
                                                    : kCmdRemotePlayPause;
  onCommand(mainWindow(), command, 0);
}

struct KeyRow {
  int key;
  void (*down)(int key);
  void (*up)(int key);
};

constexpr KeyRow kKeyTable[] = {
    {VK_UP, volumeStep, saveVolume},
    {kKeyF6, volumeStep, saveVolume},
    {VK_DOWN, volumeStep, saveVolume},
    {kKeyF7, volumeStep, saveVolume},
    {kKeyF4, minimiseKey, nullptr},
    {kKey5C, minimiseKey, nullptr},
    {kKeyF3, quitKey, nullptr},
    {kKeyDisplayA, nullptr, displayKey},
    {kKeyDisplayB, nullptr, displayKey},
    {VK_LEFT, keySeek, keyUpRules},
    {VK_RIGHT, keySeek, keyUpRules},
    {kKeyReturn, nullptr, keyUpRules},
    {kKeySpace, nullptr, spaceKey},
    {kKeyF1, nullptr, keyUpRules},
    {kKeyF2, nullptr, keyUpRules},
    {kKeyMediaNext, nullptr, mediaKey},
    {kKeyMediaPrevious, nullptr, mediaKey},
    {kKeyMediaStop, nullptr, mediaKey},
    {kKeyMediaPlayPause, nullptr, mediaKey},
};

const KeyRow* keyRow(WPARAM wParam) {
  const int key = mapArrowKey(static_cast<int>(wParam));
  for (const KeyRow& r : kKeyTable) {
    if (r.key == key) return &r;
  }
  return nullptr;
}

LRESULT onKeyDown(HWND, WPARAM wParam, LPARAM) {
  restartDisplayTimers();
  if (const KeyRow* r = keyRow(wParam); r && r->down) r->down(r->key);
  return 0;
}

LRESULT onKeyUp(HWND, WPARAM wParam, LPARAM) {
  if (const KeyRow* r = keyRow(wParam); r && r->up) r->up(r->key);
  else if (!power.displayOff) mw().displayKeyToggle = false;
  return 0;
}

// Commands --------------------------------------------------------------------

bool trackLoaded() { return playback.trackLoaded; }

// A media remote's seek, in milliseconds: past the end of the track it
// goes on to the next one, as a seek past the end would.
void remoteSeek(int64_t targetMs) {
  const int64_t sec = std::clamp<int64_t>(targetMs / 1000, 0, INT32_MAX);
  if (playerState.trackLengthSec > 0 && sec >= playerState.trackLengthSec) return advance();
  seekTo(static_cast<int32_t>(sec));
}

// A media remote's play or pause becomes the toggle only when it changes
// the state; with nothing loaded yet, play starts the library.
void remoteWanted(WPARAM id) {
  if (id == kCmdRemotePlayWanted && !playback.trackLoaded) return playPauseRequest();
  if (const WPARAM toggle = resolveRemoteRequest(id, playerState.paused); toggle && playback.trackLoaded) {
    PostMessage(mainWindow(), WM_COMMAND, toggle, 0);
  }
}

// The player's reports (2, 3, 6, 8, 201, 204, 205): playback answers them by
// the platform's order of reports (its version decides which count).
void playerReport(WPARAM id, LPARAM stamp) { handlePlayerReport(id, static_cast<uint32_t>(stamp)); }

struct CommandRow {
  WPARAM id;
  bool (*condition)();  // null: always
  bool wakeGuard;       // the remote button also woke the display
  void (*effect)(WPARAM id, LPARAM lParam);
};

constexpr CommandRow kCommandTable[] = {
    {kCmdReportPaused, nullptr, false, playerReport},
    {kCmdReportPlaying, nullptr, false, playerReport},
    {kCmdReportBuffering, nullptr, false, playerReport},
    {kCmdReportMediaEnded, nullptr, false, playerReport},
    {kCmdRemotePlayPause, nullptr, true, [](WPARAM, LPARAM) { playPauseRequest(); }},
    {kCmdRemoteNext, nullptr, true, [](WPARAM, LPARAM) { advance(); }},
    {kCmdRemotePrevious, nullptr, true, [](WPARAM, LPARAM) { previousTrack(); }},
    {kCmdRemoteNextIfLoaded, trackLoaded, true, [](WPARAM, LPARAM) { advance(); }},
    {kCmdRemoteFastForward, nullptr, false, [](WPARAM, LPARAM) {}},
    {kCmdRemoteRewind, nullptr, false, [](WPARAM, LPARAM) {}},
    {kCmdSecondPlayingReport, nullptr, false, playerReport},
    {kCmdStoppedReport, nullptr, false, playerReport},
    {kCmdReportPlayerError, nullptr, false, playerReport},
    {kCmdOtherPlayPause, nullptr, false, [](WPARAM, LPARAM) { playPauseRequest(); }},
    {kCmdOtherNext, nullptr, false, [](WPARAM, LPARAM) { advance(); }},
    {kCmdOtherPrevious, nullptr, false, [](WPARAM, LPARAM) { previousTrack(); }},
    {kCmdOtherVolume, nullptr, false,
     [](WPARAM, LPARAM l) {
       playerState.volume = static_cast<int32_t>(l);
       setVolume(static_cast<int32_t>(l & 0xFF));
     }},
    {kCmdOtherSaveVolume, nullptr, false, [](WPARAM, LPARAM) { saveVolume(0); }},
    {kCmdRemotePlayWanted, nullptr, false, [](WPARAM, LPARAM) { remoteWanted(kCmdRemotePlayWanted); }},
    {kCmdRemotePauseWanted, nullptr, false, [](WPARAM, LPARAM) { remoteWanted(kCmdRemotePauseWanted); }},
    {kCmdRemoteSeekBy, nullptr, false, [](WPARAM, LPARAM l) { remoteSeek(playerPositionUs() / 1000 + l); }},
    {kCmdRemoteSetPosition, nullptr, false, [](WPARAM, LPARAM l) { remoteSeek(l); }},
    {kCmdRemoteSetVolume, nullptr, false,
     [](WPARAM, LPARAM l) {
       setVolume(static_cast<int32_t>(std::clamp<LPARAM>(l, 0, 100)));
       saveVolume(0);
     }},
    {kCmdRemoteSetRepeat, nullptr, false, [](WPARAM, LPARAM l) { setRepeatMode(static_cast<uint8_t>(l)); }},
    {kCmdRemoteSetShuffle, nullptr, false, [](WPARAM, LPARAM l) { setShuffle(l != 0); }},
};

LRESULT onCommand(HWND, WPARAM wParam, LPARAM lParam) {
  const uint32_t id = static_cast<uint32_t>(wParam);
  if (debugLog) logLine(u"WM_COMMAND %d", static_cast<int>(id));
  for (const CommandRow& r : kCommandTable) {
    if (r.id != id) continue;
    if (r.wakeGuard) wakeGuard();
    if (!r.condition || r.condition()) r.effect(id, lParam);
    return 0;
  }
  return 0;
}

// Timers ----------------------------------------------------------------------

void animationTimer() { animationTimerTick(); }
void quitTimer() { PostMessage(mainWindow(), WM_CLOSE, 0, 0); }
void keyBlockTimer() { mw().keyBlock = false; }

struct TimerRow {
  uintptr_t id;
  bool oneShot;  // stops itself before its tick
  void (*tick)();
};

constexpr TimerRow kTimerTable[] = {
    {kTimerAnimation, false, animationTimer},
    {kTimerQuit, true, quitTimer},
    {kTimerClock, false, refreshClock},
    {kTimerFirstShow, true, firstShow},
    {kTimerPosition, false, positionTick},
    {kTimerIdleReset, false, onIdleResetTimer},
    {kTimerOffLcd, true, [] { onDisplayOffTimer(kTimerOffLcd); }},
    {kTimerAcOffLcd, true, [] { onDisplayOffTimer(kTimerAcOffLcd); }},
    {kTimerLineReopen, true, onLineReopenTimer},
    {kTimerCallResume, true, onCallResumeTimer},
    {kTimerFlowPreload, false, flowPreloadTick},
    {kTimerResume, true, [] {
       resumeLastTrack();
       pauseForCallsInProgress();  // a call read at start-up goes on
       openFlowForLandscapeWindow();
     }},
    {kTimerKeyBlock, true, keyBlockTimer},
};

LRESULT onTimer(HWND hwnd, WPARAM wParam, LPARAM) {
  for (const TimerRow& r : kTimerTable) {
    if (r.id != wParam) continue;
    if (r.oneShot) KillTimer(hwnd, r.id);
    r.tick();
    return 0;
  }
  return 0;
}

}  // namespace

LRESULT mainWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Anything but the tick itself may change what the screen shows; the
  // clock's timer wakes it itself when the clock text changes (once a
  // minute), so does the power watcher's notification when the battery
  // changes, and the loop's forward message only announces the message
  // that follows.
  const bool quiet = msg == WM_FORWARDMSG || msg == kMsgPowerNotification ||
                     (msg == WM_TIMER && (wParam == kTimerAnimation || wParam == kTimerClock));
  if (!quiet) wakeAnimationTick();
  for (const MessageRow& r : kMessageTable) {
    if (r.message == msg) return r.handle(hwnd, wParam, lParam);
  }
  if (std::find(std::begin(kStatusMessages), std::end(kStatusMessages), msg) != std::end(kStatusMessages)) {
    handleStatusMessage(msg, wParam);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

void resetMainWindowState() { mainWindowState = MainWindowState{}; }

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
