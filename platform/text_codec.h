// Conversion between the program's UTF-16 text and the system's UTF-8 bytes.
//
// Inside the program all text is UTF-16 and all paths are absolute with '\'
// as separator ("\home\ann\Music\x.mp3"). The system speaks UTF-8 and '/'.
// Conversion happens only here, at the boundary, and is lossless for every
// byte string: a byte that is not part of valid UTF-8 becomes a lone
// surrogate U+DC80..U+DCFF and turns back into the same byte. In a path, a
// '\' that is part of a file name is escaped the same way (U+DC5C), so that
// it cannot be mistaken for a separator.
//
// All functions are pure and may be called from any thread.
#pragma once

#include <string>
#include <string_view>

namespace lumo::platform {

// UTF-8 (possibly invalid) → UTF-16, invalid bytes escaped as U+DC80+byte.
std::u16string utf8ToUtf16(std::string_view bytes);

// UTF-16 → UTF-8. Escaped lone surrogates U+DC80..U+DCFF become their byte;
// any other lone surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);

// A native path ("/home/ann/x") → program path ("\home\ann\x"). A relative
// native path is taken as it is, with '/' turned into '\'.
std::u16string fromNativePath(std::string_view nativePath);

// The same into an existing string, reusing its storage (folder listings).
void assignFromNativePath(std::string_view nativePath, std::u16string* out);

// A program path → native path. '\' becomes '/', U+DC5C becomes a literal
// '\' inside a name.
std::string toNativePath(std::u16string_view path);

// Appends one code point (up to U+10FFFF) as UTF-8.
void appendUtf8(std::string& out, char32_t codePoint);

// Convenience for literals and tests: ASCII/UTF-8 → UTF-16.
inline std::u16string u16(std::string_view s) { return utf8ToUtf16(s); }

// Case-insensitive comparison of UTF-16 text as the platform does it for
// registry names and file names: ASCII and Latin-1 letters fold, others are
// compared as they are.
char16_t foldCase(char16_t c);
bool equalsIgnoreCase(std::u16string_view a, std::u16string_view b);
int compareIgnoreCase(std::u16string_view a, std::u16string_view b);

}  // namespace lumo::platform
