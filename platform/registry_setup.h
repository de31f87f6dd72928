// Fills the process registry from this system at start-up:
//
//   HKEY_CURRENT_USER   ← $XDG_CONFIG_HOME/lumo/user.reg (read-write)
//   HKEY_CLASSES_ROOT   ← $XDG_CONFIG_HOME/lumo/classes.reg (written by the
//                         registration switches) plus provider entries
//   HKEY_LOCAL_MACHINE  ← providers:
//     System\CurrentControlSet\Control\Power\Timeouts
//         "BattSuspendTimeout", "ACSuspendTimeout": logind's idle suspend
//         (IdleAction=suspend with IdleActionSec in logind.conf), else absent
//     System\StorageManager\Profiles\SDMemory "Folder": the first removable
//         volume mounted under /media/$USER or /run/media/$USER, as a path
//         below the root without its leading separator ("media\ann\CARD")
//   and last the optional read-only machine.reg ($XDG_CONFIG_HOME/lumo/,
//   then /etc/lumo/), for tests and devices; it may fill both read-only hives
//   and overrides the providers.
//
// Call on the UI thread before loadSettings().
#pragma once

#include <string>

#include "platform/registry.h"

namespace lumo::platform {

void openSystemRegistry(Registry& reg);

// Providers, each usable on its own (tests). `mounts` is the text of
// /proc/self/mounts, `user` the user name, `logindConf` logind.conf's text.
void provideSuspendTimeouts(Registry& reg, const std::string& logindConf);
void provideStorageCard(Registry& reg, const std::string& mounts, const std::string& user);

}  // namespace lumo::platform
