// MPRIS2 on the D-Bus session bus (sd-bus): the media remote that tells
// desktop shells, media keys and BlueZ's AVRCP what plays, and posts their
// requests to the main window (platform/media_remote.h). Started and
// stopped by the composition root, on the UI thread.
#pragma once

#include "platform/media_remote.h"

namespace lumo::platform {

// Starts the service "org.mpris.MediaPlayer2.lumo" for the main window.
// Without a session bus (or when the name is taken) it writes one report
// line and returns false; the program runs on without it.
bool startMediaRemote(HWND mainWindow);
void stopMediaRemote();

}  // namespace lumo::platform
