// Phone and connection state shown in the status strip: the operator text
// and the clock. Also the display-DPI override that decides the drawing
// scale.
//
// UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "graphics/surface.h"

namespace lumo {

inline constexpr size_t kClockUnits = 20;

struct PhoneStatus {
  Surface operatorText;       // operator name, "No Service", "Flight Mode" or " "
  std::u16string operatorString;  // the text of operatorText
  int32_t operatorX = 1;      // 1 without an operator name, 21 with one
  std::u16string clockString;  // clock text last rendered
  Surface clockText;
  // The language texts (lang.ini's "s_NoService=" and "s_FlightMode=").
  std::u16string noServiceText = u"No Service";
  std::u16string flightModeText = u"Flight Mode";
};

extern PhoneStatus phoneStatus;
void resetPhoneStatus();  // back to the initial values (tests)

// The clock text now ("H:mm", local time). When it differs from
// clockString it is rendered into clockText (white on black) and the strip
// is marked for redraw. Needs the open display.
void refreshClock();

// Reads "DPI" under HKEY_CURRENT_USER\Software\Microsoft (missing = 0),
// logs "RealVGA %d" with it when diagnostics are on, and returns its low
// 8 bits. UI thread.
uint8_t readDpiOverride();

}  // namespace lumo
