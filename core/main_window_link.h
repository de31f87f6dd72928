// How other modules reach the main window "Lumo" without depending on its
// procedure: its class and title, and posting it a message.
#pragma once

#include "platform/win_types.h"

namespace lumo {

inline constexpr char16_t kMainWindowClass[] = u"Lumo";
inline constexpr char16_t kMainWindowTitle[] = u"Lumo";

// Finds the window of class "Lumo" titled "Lumo" and posts it the message
// with second parameter 0 (no waiting). Any thread: off the UI thread the
// handle stored at creation is used instead of the window list.
void sendToMainWindow(platform::UINT msg, platform::WPARAM wParam);

}  // namespace lumo
