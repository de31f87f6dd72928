// The main window "Lumo": its procedure, the message loop, and the
// identifiers other modules post to it.
//
// UI thread only.
#pragma once

#include "core/main_window_link.h"
#include "platform/win_types.h"

namespace lumo {

// The one-shot timer that resumes the last track after the first show.
inline constexpr uintptr_t kResumeTimer = 1041;
// Command 104 of the remote receiver: next, only once a track was opened.
inline constexpr platform::WPARAM kCmdRemoteNextIfLoaded = 104;

platform::LRESULT mainWindowProc(platform::HWND hwnd, platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam);

// Runs until the quit message: each message is first offered to the main
// window as WM_FORWARDMSG; when that answers non-zero the message is
// consumed, otherwise it is dispatched.
void messageLoop();

// The quit code a failed start-up ends the loop with (a normal close, and
// a start-up stopped by a termination signal: 0).
inline constexpr int kStartupFailedCode = 1;

}  // namespace lumo
