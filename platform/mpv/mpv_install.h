// The player on libmpv: how the composition root makes its engine
// (platform/player_engine.h) the program's player, and the media player
// control over it (platform/player_control.h) the class registered for
// "WMPlayer.OCX".
#pragma once

#include <string>
#include <vector>

#include "platform/com.h"

namespace lumo::platform {

struct PlayerControlOptions {
  std::string audioOutput;  // "" = mpv's own choice; "null-untimed" see player_control.h
  // Offer only the dispatch event interface (no IWMPEvents connection
  // point), as some versions of the player do.
  bool dispatchEventsOnly = false;
  // The file name libmpv is opened by; "" = the system's (kMpvLibraryName).
  // Tests name one that cannot be used.
  std::string library;

  bool operator==(const PlayerControlOptions&) const = default;
};

// Installs the libmpv engine as the maker of the program's player engine
// (platform/player_engine.h), registers the control over it (class and
// HKEY_CLASSES_ROOT entry), sets
// the platform version its reports match (5.2) and begins starting mpv on a
// thread of its own (mpv_start.h), which the engine, once made, takes
// over. Call on the UI thread before the engine is made; calling again
// replaces the options (and a start not taken yet).
void installMpvPlayerControl(const PlayerControlOptions& options);
// Joins and shuts down a start that installMpvPlayerControl() began and no
// engine took (the program ended before it made one). UI thread.
void discardUnusedMpvStart();
// The program is ending: a start of mpv still under way may be left to its
// thread rather than waited for. UI thread, before the engine is closed.
void mpvPlayerMayLeaveStart();
// True when a start of mpv was left under way at the program's end: the
// program must then end with _Exit after its own shutdown, because its
// exit handlers would wait for (or run under) that start's thread.
bool mpvPlayerStartAbandoned();
// The class identifier the control registers.
CLSID mpvPlayerControlClsid();

// The audio outputs this libmpv knows ("pulse", "alsa", "null" …), and the
// program's own "null-untimed". Empty when mpv cannot start at all. Opens
// libmpv on the calling thread if nothing has yet.
std::vector<std::string> mpvAudioOutputs();

}  // namespace lumo::platform
