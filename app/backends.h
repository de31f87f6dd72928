// The back ends of this system and the choice among them: one table per
// service, in the manner of SDL's bootstrap list. Each entry has a name,
// whether it can run here, and how to make it. Unless the command line
// names an entry, the first one that is available and offered for the
// automatic choice is taken.
//
//   display  window (SDL, access path 2), framebuffer (fbdev, path 1),
//            headless (in-memory panel, path 2; only when named)
//   fonts    freetype
//   images   codecs (libpng, libjpeg-turbo, BMP)
//   player   mpv
//   bus      mpris (the media remote on the session bus)
//   telephony modemmanager (the phone lines over ModemManager)
//   power    logind-upower (inhibitors, battery and charger)
//
// A new service gets its own table here, and its removal goes into the
// composition root's Teardown where it is made.
//
// This file and app/ are the only places that name a back end; the logic
// libraries reach them through the contracts of platform/.
//
// UI thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/teardown.h"
#include "platform/launch_options.h"
#include "platform/win_types.h"

namespace lumo {

// Installs the display choice, the font engine, the image decoder, the
// player engine's maker (platform/player_engine.h; the player host makes
// the engine), the phone lines and the power manager for `options`,
// entering each one's removal in `teardown`.
// False with *error when a named back end is unknown or cannot be made.
[[nodiscard]] bool installBackends(const platform::LaunchOptions& options, Teardown& teardown,
                                   std::string* error);

// The names of the display entries, in table order ("window", …).
std::vector<std::string_view> displayBackendNames();

// The audio outputs the player knows; empty when the player cannot start.
std::vector<std::string> playerAudioOutputs();

// Starts the media remote on the bus for the main window; false when
// there is no bus (the remote has reported why).
// The program is ending (the shutdown sequence runs): the player's
// background start, if still under way, is not to be waited for.
void playerMayLeaveStart();
// True when the player's background start was still under way when the
// program ended: main() then ends the process with _Exit once everything of
// the program's own is shut down, since the exit handlers of the player's
// libraries would wait for that start, or run while it goes on.
bool playerStartAbandoned();

bool startBus(platform::HWND mainWindow);
void stopBus();

}  // namespace lumo
