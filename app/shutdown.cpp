#include "app/shutdown.h"

#include "app/backends.h"
#include "core/log.h"
#include "core/player_state.h"
#include "core/window_ids.h"
#include "device/phone_status.h"
#include "device/power.h"
#include "device/telephony.h"
#include "graphics/display.h"
#include "graphics/display_output.h"
#include "library/media_library_file.h"
#include "library/shared_media_file_reader.h"
#include "platform/display_backend.h"
#include "platform/status_providers.h"
#include "platform/window_system.h"
#include "playback/playback.h"
#include "playback/player_host.h"
#include "playback/remote_bridge.h"
#include "screens/album_flow.h"

namespace lumo {

using namespace lumo::platform;

namespace {

constexpr UINT kCompanionGoodbye = 0x8033;

bool gDone = false;
bool gStartupFinished = false;
std::function<void()> gBeforeDisplayCloses;

void diagnostic(const char16_t* text) {
  if (debugLog) logLine(u"%s", text);
}

}  // namespace

void noteStartupFinished() { gStartupFinished = true; }
bool startupFinished() { return gStartupFinished; }
bool shutdownDone() { return gDone; }
void setBeforeDisplayCloses(std::function<void()> step) { gBeforeDisplayCloses = std::move(step); }

void resetShutdown() {
  gDone = false;
  gStartupFinished = false;
  gBeforeDisplayCloses = nullptr;
}

void runShutdown() {
  if (gDone) return;
  gDone = true;
  // What the user saw last is what a snapshot shows, not the fade-out.
  if (display.backend) display.backend->holdSnapshot();
  HWND w = playerState.mainWindow;
  // 1.
  for (uintptr_t id : {kTimerAnimation, kTimerClock, kTimerOffLcd, kTimerAcOffLcd}) KillTimer(w, id);
  diagnostic(u"KillAllTimer");
  // 2 to 4: the resume state (after a finished start only), the player
  // stopped, the published texts emptied ("Closing 1").
  if (gStartupFinished) stopPlaybackForShutdown();
  else if (playerHost.engine) playerHost.engine->stop();
  // 5. The companion program hears that the window goes away.
  if (HWND companion = FindWindow(u"Quenda2", u"Quenda2")) {
    PostMessage(companion, kCompanionGoodbye, reinterpret_cast<WPARAM>(w), 0);
  }
  // 6 and 7. The platform's Bluetooth AVRCP plug-in window closes and the
  // remote-control plug-ins are released; then the media remote on the
  // session bus.
  closeRemoteRoute();
  stopBus();
  // 8. The player host ("Closing 2" to "Closing 4"); after it no thread of
  // the player posts to the window. A player start still under way (a run
  // that ends within its first moments) is not waited for: the process
  // ends without it (see main()).
  playerMayLeaveStart();
  closePlayerHost();
  // 9. The power-manager requests, unless "SafeMode" ("Closing 5").
  releasePowerAtShutdown();
  // 10. The power watcher thread ("Closing 6"), then the state providers.
  stopPowerWatcher();
  stopConnectivityProvider();
  stopPhoneStateProvider();
  stopBluetoothAudioProvider();
  stopRingerProvider();
  // 11.
  closeTelephony();
  diagnostic(u"Closing 7");
  // 12.
  destroySharedMediaFileReader();
  diagnostic(u"Closing 8");
  // 13.
  restoreMediaLibrary();
  diagnostic(u"Closing 9");
  // 14.
  resetAlbumFlow();
  if (display.backend) fadeOutScreen(display, screenMetrics().hiResSkin ? 3 : 1);
  if (gBeforeDisplayCloses) gBeforeDisplayCloses();
  closeDisplay(display);
  diagnostic(u"Closing 10");
}

}  // namespace lumo
