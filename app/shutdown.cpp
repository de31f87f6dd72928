#include "app/shutdown.h"

#include "app/backends.h"
#include "core/log.h"
#include "core/player_state.h"
#include "device/power.h"
#include "device/telephony.h"
#include "graphics/display.h"
#include "library/media_library_file.h"
#include "library/shared_media_file_reader.h"
#include "platform/display_backend.h"
#include "platform/status_providers.h"
#include "platform/window_system.h"
#include "playback/playback.h"
#include "playback/player_host.h"
#include "playback/remote_bridge.h"

namespace lumo {

using namespace lumo::platform;

namespace {
bool gStartupFinished = false;
}

void noteStartupFinished() { gStartupFinished = true; }
bool startupFinished() { return gStartupFinished; }

void runShutdown() {
  static bool done = false;
  if (done) return;
  done = true;
  // What the user saw last is what a snapshot shows, not the fade-out.
  if (display.backend) display.backend->holdSnapshot();
  HWND w = playerState.mainWindow;
  for (uintptr_t id : {kTimerAnimation, kTimerClock, kTimerOffLcd, kTimerAcOffLcd}) KillTimer(w, id);
  if (debugLog) logLine(u"KillAllTimer");
  // The resume state is the last run's until start-up has finished.
  if (startupFinished()) stopPlaybackForShutdown();
  stopBus();
  closeRemoteRoute();
  // The player's threads end here: after it no thread of mpv posts to the
  // window system.
  closePlayerHost();
  releasePowerAtShutdown();
  // The power watcher thread ends here (it starts and stops timers).
  stopPowerWatcher();
  stopConnectivityProvider();
  stopPhoneStateProvider();
  closeTelephony();
  if (debugLog) logLine(u"Closing 7");
  destroySharedMediaFileReader();
  restoreMediaLibrary();
}

}  // namespace lumo
