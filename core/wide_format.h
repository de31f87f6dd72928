// C-style formatting into UTF-16 text, as the program's log lines and
// captions are written ("WM_COMMAND %d", "<%s>").
//
// Conversions: %d %i %u %x %X %c %s %p %%, with flags - 0 + space, a width
// and a precision (either may be *), and the length modifiers h l ll z
// (accepted; integers are read as int, long, long long or size_t by them).
// %s takes a const char16_t* (null prints "(null)"); %hs takes a UTF-8
// const char*. %c takes a char16_t promoted to int.
//
// Pure; any thread.
#pragma once

#include <cstdarg>
#include <string>

namespace lumo {

std::u16string formatWide(const char16_t* format, ...);
std::u16string formatWideV(const char16_t* format, va_list args);

}  // namespace lumo
