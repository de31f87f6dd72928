// The player engine that playback drives for the whole run.
//
// UI thread only. The engine is made once at start-up (initPlayerHost) and
// lives until shutdown (closePlayerHost); there is no path without it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/player_engine.h"
#include "platform/win_types.h"

namespace lumo {

struct PlayerHost {
  platform::PlayerEngine* engine = nullptr;       // null until made and after shutdown
  std::unique_ptr<platform::PlayerEngine> owned;  // the engine initPlayerHost made
};

extern PlayerHost playerHost;

// Makes the engine of the installed back end (platform/player_engine.h)
// and gives it playback's listener (playback/player_events.h). 0 on
// success; -1 when no engine can be made, with the cause as this thread's
// last error (platform/last_error.h). Its log lines "Init WMP …" are
// diagnostic. It does not wait for the player's own start, which may
// still run in the background (confirmPlayerStarted). `mainWindow` is the
// window the reports go to.
[[nodiscard]] int initPlayerHost(platform::HWND mainWindow);

// Waits for the player's start and writes the always-written line
// "WMP <version>". 0 when the player runs; -1 when it could not be started,
// with the cause as this thread's last error and, in *reason, the player's
// own words for it (its status text), or the system's text for the cause
// when it gives none. Called once, after initPlayerHost succeeded and before
// applyPlayerSettings.
[[nodiscard]] int confirmPlayerStarted(std::u16string* reason);

// Volume from the "MusicVolume" setting (low 8 bits), gapless joins
// ("Gapless") and ReplayGain ("ReplayGain").
void applyPlayerSettings();

// Takes the listener back, closes and ends the engine.
void closePlayerHost();

}  // namespace lumo
