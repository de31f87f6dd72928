// The thread's last error code, as platform calls leave it, and the
// system's text for a code (for the fatal start-up message box).
// Per thread; any thread.
#pragma once

#include <string>

#include "platform/win_types.h"

namespace lumo::platform {

void setLastError(DWORD code);
DWORD getLastError();

// "The system cannot find the file specified." for 2 …; for a result code
// of an object (0x8…) without its own text, "Error 0x80040154".
std::u16string systemErrorText(DWORD code);

}  // namespace lumo::platform
