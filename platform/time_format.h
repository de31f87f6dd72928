// The platform's time-formatting call with the picture rules of the system
// default locale (English: "AM" and "PM").
//
//   H  HH   hour 0..23, without / with a leading zero
//   h  hh   hour 1..12
//   m  mm   minute        s  ss   second
//   t       "A" or "P"    tt      "AM" or "PM"
//   '…'     quoted text, copied as it stands ('' inside it is one quote)
// A letter written more than twice counts as twice; any other character is
// copied. Any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/system_info.h"

namespace lumo::platform {

// Writes the formatted time and its terminator into out (outUnits units at
// most) and returns the units written, terminator included; 0 when it does
// not fit (nothing usable is written then).
int getTimeFormat(const LocalTime& time, std::u16string_view picture, char16_t* out, size_t outUnits);

}  // namespace lumo::platform
