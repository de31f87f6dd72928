/*
 * Makes the single player engine, checks that it runs, hands it the settings and shuts it down.
 * The functions share playerHost.engine, where null means there is no engine, and the two start-up
 * steps report failure as -1 with the cause in the last error.
 */
#include "playback/player_host.h"

#include <string>

#include "core/log.h"
#include "core/player_state.h"
#include "core/settings.h"
#include "library/media_library_file.h"
#include "platform/com.h"
#include "platform/last_error.h"
#include "playback/player_events.h"

namespace lumo {

using namespace lumo::platform;

PlayerHost playerHost;

namespace {

void diagnostic(const char16_t* line) {
  if (debugLog) logLine(u"%s", line);
}

int fail(DWORD error) {
  setLastError(error);
  return -1;
}

}  // namespace

int initPlayerHost(HWND) {
  // The platform player's own media-library files are set aside.
  setAsideMediaLibrary();
  diagnostic(u"Init WMP");
  playerHost.owned = makePlayerEngine();
  if (!playerHost.owned) return fail(static_cast<DWORD>(REGDB_E_CLASSNOTREG));
  // Borrowed pointer into owned, so the two must be set and cleared together.
  playerHost.engine = playerHost.owned.get();
  playerHost.engine->setListener(&playerReports);
  diagnostic(u"Init WMP Finish");
  return 0;
}

int confirmPlayerStarted(std::u16string* reason) {
  if (!playerHost.engine) {
    *reason = systemErrorText(static_cast<DWORD>(E_POINTER));
    return fail(static_cast<DWORD>(E_POINTER));
  }
  // The engine answers its version once it runs, and none when it could
  // not be started.
  const std::optional<std::u16string> version = playerHost.engine->version();
  if (!version) {
    const std::u16string status = playerHost.engine->status();
    *reason = status.empty() ? systemErrorText(static_cast<DWORD>(E_FAIL)) : status;
    return fail(static_cast<DWORD>(E_FAIL));
  }
  logLine(u"WMP %s", version->c_str());
  return 0;
}

void applyPlayerSettings() {
  PlayerEngine* engine = playerHost.engine;
  if (!engine) return;
  // The cast keeps the low 8 bits: 255 passes unchanged, 300 would arrive as 44.
  engine->setVolume(static_cast<uint8_t>(playerState.volume));
  // What only this system's player has: gapless joins ("Gapless") and
  // ReplayGain ("ReplayGain").
  engine->setGapless(settings.gapless);
  // A refused value, such as 3, is only logged; volume and gapless are already applied by then.
  if (!engine->setReplayGain(settings.replayGain)) {
    logLine(u"\"ReplayGain\"=%d is not 0, 1 or 2; ReplayGain stays off", static_cast<int>(settings.replayGain));
  }
}

void closePlayerHost() {
  if (playerHost.engine) {
    // Detached before close, so playerReports is no longer the listener while the engine shuts
    // down.
    playerHost.engine->setListener(nullptr);
    playerHost.engine->close();
    // Cleared before reset destroys the engine, so the pointer never dangles; a second call skips
    // this block.
    playerHost.engine = nullptr;
    playerHost.owned.reset();
    diagnostic(u"Closing 3");
  }
  diagnostic(u"Closing 4");
}

}  // namespace lumo
