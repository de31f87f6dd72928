#include "app/startup.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/backends.h"
#include "app/panel_power.h"
#include "app/relayout.h"
#include "app/screen_links.h"
#include "core/log.h"
#include "core/player_state.h"
#include "core/settings.h"
#include "core/version.h"
#include "library/album_catalogue.h"
#include "library/lists.h"
#include "library/shared_media_file_reader.h"
#include "graphics/display.h"
#include "graphics/display_output.h"
#include "device/phone_status.h"
#include "device/power.h"
#include "device/telephony.h"
#include "platform/instance.h"
#include "platform/last_error.h"
#include "platform/com.h"
#include "platform/launch_options.h"
#include "platform/media_remote.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/status_providers.h"
#include "platform/system_info.h"
#include "platform/text_codec.h"
#include "platform/window_system.h"
#include "app/main_window.h"
#include "playback/playback.h"
#include "playback/player_host.h"
#include "playback/remote_bridge.h"
#include "screens/labels.h"
#include "screens/layout.h"
#include "screens/list_rows.h"
#include "screens/screen_redraw.h"
#include "screens/skin.h"

namespace lumo {

using namespace lumo::platform;

namespace {

DWORD readTimeout(HKEY key, const char16_t* name) {
  uint32_t v = 0;
  return registry().queryDword(key, name, &v) == ERROR_SUCCESS ? v : 0;
}

// The shorter of the battery and external-power suspend time-outs, less
// one second; a missing or zero value counts as 999 seconds.
void readSuspendTimeouts() {
  DWORD batt = 0, ac = 0;
  HKEY key;
  if (registry().openKey(HKEY_LOCAL_MACHINE, u"System\\CurrentControlSet\\Control\\Power\\Timeouts",
                         &key) == ERROR_SUCCESS) {
    batt = readTimeout(key, u"BattSuspendTimeout");
    ac = readTimeout(key, u"ACSuspendTimeout");
    registry().closeKey(key);
  }
  if (batt == 0) batt = 999;
  if (ac == 0) ac = 999;
  const int64_t ms = (static_cast<int64_t>(std::min(batt, ac)) - 1) * 1000;
  playerState.suspendTimeoutMs = static_cast<int32_t>(std::min<int64_t>(ms, INT32_MAX));
  if (debugLog) logLine(u"suspendTimout %d", playerState.suspendTimeoutMs);
}

std::u16string absoluteFolder(const std::string& native) {
  char buf[PATH_MAX];
  if (::realpath(native.c_str(), buf)) return fromNativePath(buf);
  if (!native.empty() && native[0] == '/') return fromNativePath(native);
  if (::getcwd(buf, sizeof buf)) return fromNativePath(std::string(buf) + "/" + native);
  return fromNativePath(native);
}

}  // namespace

std::u16string programFolderPath(std::u16string_view path) {
  std::u16string out(path);
  for (char16_t& c : out) {
    if (c == u'/') c = u'\\';
  }
  while (out.size() > 1 && out.back() == u'\\') out.pop_back();
  return out;
}

// The first full redraw: the window is enabled, shown and brought to the
// front once, and from then on every animation tick redraws.
void firstShow() {
  WindowSystem& ws = windows();
  HWND w = playerState.mainWindow;
  bool first = false, resuming = false;
  if (playerState.firstShowPending) {
    first = true;
    // The last track resumes right after the first show. One that is gone
    // (the file, or from the library) leaves the music list showing rather
    // than an empty now-playing screen.
    if (settings.saveLastMusic && !settings.lastMusic.empty()) {
      if (lastTrackResumable()) {
        SetTimer(w, kTimerResume, 0);
        playerState.screenMode = ModeNowPlaying;
        resuming = true;
      } else {
        logLine(u"The last track %s is gone; the music list shows", settings.lastMusic.c_str());
      }
    }
    ws.enableWindow(w, true);
    ws.showWindow(w, SW_SHOW);
    ws.setForegroundWindow(w);
    playerState.firstShowPending = false;
  }
  // The current screen, faded in; from now on every tick redraws.
  fullRedraw();
  // A landscape window shows the flow; when the last track resumes, once it
  // has (the flow opens at its album).
  if (first && !resuming) openFlowForLandscapeWindow();
  startPowerTimers();
  // Start-up timed from outside ends here, through the ordinary shutdown.
  if (launchOptions().exitAfterFirstFrame) PostMessage(w, WM_CLOSE, 0, 0);
}

std::u16string parentFolder(std::u16string_view path) {
  const size_t slash = path.rfind(u'\\');
  if (slash == std::u16string_view::npos || slash == 0) return u"\\";
  return std::u16string(path.substr(0, slash));
}

namespace {
bool gStoppedBySignal = false;
}

bool startupStoppedBySignal() { return gStoppedBySignal; }

bool startupStopRequested() {
  const int sig = takePendingTerminationSignal();
  if (sig == 0) return false;
  gStoppedBySignal = true;
  logLine(u"start-up stopped by signal %d", sig);
  std::fprintf(stderr, "lumo: start-up stopped by signal %d (%s)\n", sig, strsignal(sig));
  return true;
}

bool startupFailure(std::u16string_view errorText) {
  logLine(u"%s", std::u16string(errorText).c_str());
  messageBox(u"Lumo", errorText);
  return false;
}

bool runStartup() {
  // 1. Display size and orientation.
  computeScreenMetricsPart1(queryDisplayMode());
  // 2. Settings.
  loadSettings();
  if (startupStopRequested()) return false;
  // A folder named on the command line becomes the library root, as if it
  // had been picked in the folder browser.
  if (!launchOptions().folder.empty()) {
    settings.libraryRoot = absoluteFolder(launchOptions().folder);
    saveText(u"LastFolder", settings.libraryRoot);
    // A music file given in its place starts at once, from its beginning,
    // as a resumed track would.
    if (!launchOptions().openTrack.empty() && settings.saveLastMusic) {
      settings.lastMusic = absoluteFolder(launchOptions().openTrack);
      settings.lastPaused = 0;
      playerState.resumePosition = 0;
    }
  }
  // 3. Version and device.
  logLine(u"%hs", kVersionText);
  logLine(u"%s", systemInfo().oemInfo().c_str());
  // 5. The player engine. The player's own start goes on in the
  // background until step 17.
  if (initPlayerHost(playerState.mainWindow) != 0) {
    return startupFailure(systemErrorText(getLastError()));
  }
  // 6. Operating-system version.
  int major = 0, minor = 0;
  platformVersion(&major, &minor);
  playerState.platformMinorVersion = minor;
  // 7. The display, on the window system's path unless the device prefers
  // the raw frame buffer.
  uint8_t accessPath = 2;
  const int opened = openDisplay(display, playerState.mainWindow, accessPath);
  // 8.
  logLine(u"WM%d.%d sysWidth=%d sysHeight=%d A=%d D=%d", major, minor, playerState.screenWidth,
          playerState.screenHeight, playerState.drawOrientation, accessPath);
  // 9.
  if (opened != 1) return startupFailure(utf8ToUtf16(displayErrorText()));
  if (startupStopRequested()) return false;
  // 10. Scale, sizes, thirds.
  computeScreenMetricsPart2(settings.fullScreenAlbum, readDpiOverride());
  // 11. Library folders. A root written by hand in the system's own form
  // ('/' separators) means the same folder.
  settings.libraryRoot = programFolderPath(settings.libraryRoot);
  if (debugLog) logLine(u"<%s>", settings.libraryRoot.c_str());
  albumCatalogue.browseFolder = parentFolder(settings.libraryRoot);
  // 12. The skin (which reads the signal bars at start-up, so the phone
  // state is provided first), the language texts, the layout.
  startConnectivityProvider(playerState.mainWindow);
  startPhoneStateProvider(playerState.mainWindow);
  startBluetoothAudioProvider(playerState.mainWindow);
  startRingerProvider(playerState.mainWindow);
  loadSkin();
  loadLanguage();
  computeLayout();
  connectScreens();
  // 13. Status: operator, clock, battery, connectivity.
  readOperator();
  refreshClock();
  readBatteryAtStartup();
  readConnectivity();
  // 14.
  if (debugLog) logLine(u"<%s>", albumCatalogue.browseFolder.c_str());
  // 15. The library scan, and 16. the music-list rows.
  buildLibrary();
  refreshMusicListRows();
  resetRowCache();
  if (startupStopRequested()) return false;
  // 17. The player settings (kept by the player until its background start
  // is done) and the shared media file reader.
  applyPlayerSettings();
  if (!createSharedMediaFileReader()) return false;
  // 18. Display power support; 19. the power-manager requests (unless
  // "SafeMode").
  connectPanelPower();
  requestPowerAtStartup();
  playbackHooks().playingChanged = holdPowerWhilePlaying;
  // 20. Suspend time-outs.
  readSuspendTimeouts();
  // 21. Telephony (failures are logged inside).
  initTelephony(u"Lumo");
  // 22. The remote-control route of the phone platform's Bluetooth stacks,
  // then the media remote on the session bus (the route of headset
  // buttons on Linux), which starts from the volume just applied.
  openRemoteRoute(playerState.mainWindow);
  startBus(playerState.mainWindow);
  setPositionSource(playerPositionUs);
  publishNow();
  // A screenshot run opens its screen directly.
  openStartScreen();
  // 23. First full redraw.
  firstShow();
  // The player's background start is waited for only now, so that the first
  // frame does not wait for it: its version is logged, and a player that
  // could not start fails start-up as step 5 would. A run timed to its first
  // frame ends without it (a start still under way is left at the exit).
  if (!launchOptions().exitAfterFirstFrame) {
    std::u16string playerFault;
    if (confirmPlayerStarted(&playerFault) != 0) return startupFailure(playerFault);
  }
  return true;
}

}  // namespace lumo
