// "Open with" while the program runs: a second start of lumo with a FOLDER
// or a music file hands it to this instance over the control socket
// ("open PATH"). A folder becomes the library root and its music list
// shows, as a folder picked in the folder browser does; a music file makes
// its folder the root and plays, as it does when the program starts with
// it. The request is answered at once and carried out from the main
// window's queue (kMsgOpenRequest), so that a long library scan never holds
// up the answer.
//
// UI thread only.
#pragma once

#include <string>

#include "platform/win_types.h"

namespace lumo {

// Checks what stands at `nativePath` (a folder, or a music file) and queues
// it for the main window. False, with the reason in *fault, when it is
// neither or cannot be reached.
bool queueOpenRequest(const std::string& nativePath, std::string* fault);

// The main window's kMsgOpenRequest: opens what was queued, oldest first.
platform::LRESULT onOpenRequest(platform::HWND hwnd, platform::WPARAM, platform::LPARAM);

}  // namespace lumo
