// The hidden host window of the media player control and the references
// to the control that playback keeps for the whole run.
//
// UI thread only. The control is created once at start-up (initPlayerHost)
// and lives until shutdown (closePlayerHost); there is no path without it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/player_control.h"

namespace lumo {

struct PlayerHost {
  platform::HWND hostWindow = nullptr;              // null until created and after shutdown
  platform::IWMPPlayer* player = nullptr;           // released at shutdown
  platform::IWMPSettings* playerSettings = nullptr;  // kept for the run
  platform::IWMPControls* playerControls = nullptr;  // fetched by start-up, kept for the run
  platform::IConnectionPoint* eventPoint = nullptr;  // released at shutdown
  uint32_t adviseCookie = 0;                          // 0 = not connected
};

extern PlayerHost playerHost;

// Creates the control in a disabled 0×0 host window owned by `mainWindow`,
// keeps its player and settings references and connects the event sink.
// 0 on success; -1 on any failure, with the cause as this thread's last
// error (platform/last_error.h). Its log lines "Init WMP …" are diagnostic.
// It does not wait for the player's own start, which may still run in the
// background (confirmPlayerStarted).
[[nodiscard]] int initPlayerHost(platform::HWND mainWindow);

// Waits for the player's start and writes the always-written line
// "WMP <version>". 0 when the player runs; -1 when it could not be started,
// with the cause as this thread's last error and, in *reason, the player's
// own words for it (its status text), or the system's text for the cause
// when it gives none. Called once, after initPlayerHost succeeded and before
// applyPlayerSettings.
[[nodiscard]] int confirmPlayerStarted(std::u16string* reason);

// Volume from the "MusicVolume" setting (low 8 bits), autoStart and error
// dialogs off.
void applyPlayerSettings();

// Disconnects the sink, closes and releases the player; the host window
// goes with its owner.
void closePlayerHost();

}  // namespace lumo
