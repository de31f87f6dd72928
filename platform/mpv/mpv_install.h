// The media player control on libmpv (platform/player_control.h gives its
// operations and reports): how the composition root makes it the class
// that the host window creates for "WMPlayer.OCX".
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
};

// Registers the libmpv control (class and HKEY_CLASSES_ROOT entry) and sets
// the platform version its reports match (5.2). Call on the UI thread
// before the host window is created; calling again replaces the options.
void installMpvPlayerControl(const PlayerControlOptions& options);
// Starts loading libmpv in the background (see mpv_library.h), so that it
// is ready by the time the control is created; later calls do nothing.
void preloadMpvPlayer();
// The class identifier the control registers.
CLSID mpvPlayerControlClsid();

// The audio outputs this libmpv knows ("pulse", "alsa", "null" …), and the
// program's own "null-untimed". Empty when mpv cannot start at all.
std::vector<std::string> mpvAudioOutputs();

}  // namespace lumo::platform
