// The main window "Lumo": its procedure, the message loop, and the
// identifiers other modules post to it.
//
// UI thread only.
#pragma once

#include "platform/win_types.h"

namespace lumo {

inline constexpr char16_t kMainWindowClass[] = u"Lumo";
inline constexpr char16_t kMainWindowTitle[] = u"Lumo";

platform::LRESULT mainWindowProc(platform::HWND hwnd, platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam);

// Finds the window of class "Lumo" titled "Lumo" and posts it the message
// with second parameter 0. Any thread.
void sendToMainWindow(platform::UINT msg, platform::WPARAM wParam);

// Runs until the quit message: each message is first offered to the main
// window as WM_FORWARDMSG; when that answers non-zero the message is
// consumed, otherwise it is dispatched.
void messageLoop();

}  // namespace lumo
