// JSON string literals for the library's command-line tools: UTF-16 text
// out as UTF-8 with the escapes JSON requires. A lone surrogate (the
// program's stand-in for a byte of a file name that is not UTF-8) is
// written as its \uDCxx escape, so a reader that knows the convention can
// recover the byte. Pure; any thread.
#pragma once

#include <string>
#include <string_view>

namespace lumo {

std::string jsonString(std::u16string_view text);

// A program path as the POSIX path it stands for, as a JSON string: '\'
// becomes '/', an escaped '\' inside a name (U+DC5C) a literal one.
std::string jsonPosixPath(std::u16string_view path);
// The same appended to `out`, with no conversion of the whole path (the
// scan tool writes tens of thousands).
void appendJsonPosixPath(std::string& out, std::u16string_view path);


}  // namespace lumo
