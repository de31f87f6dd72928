// Phone and connection state shown in the status strip. For now only the
// display-DPI override that decides the drawing scale.
#pragma once

#include <cstdint>

namespace lumo {

// Reads "DPI" under HKEY_CURRENT_USER\Software\Microsoft (missing = 0),
// logs "RealVGA %d" with it when diagnostics are on, and returns its low
// 8 bits. UI thread.
uint8_t readDpiOverride();

}  // namespace lumo
