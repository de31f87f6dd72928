// Text in a Windows code page (the 8-bit bytes of ID3v1 tags and of ID3v2
// frames marked Latin-1, which are often written in the writer's own code
// page: 1251 for Cyrillic, 1250 for Central Europe, 932 for Japanese ...)
// decoded to the program's UTF-16, through iconv.
//
// Code page 1252 is decoded by a table of its own, as the old platform's
// conversion did (its five undefined bytes become the control characters
// of the same value), and 65001 is UTF-8. Any other number names the
// iconv code set "CP<number>" (the ISO 8859 pages 28591-28605 and KOI8-R
// 20866 / KOI8-U 21866 by their own names).
//
// Pure; any thread (each thread keeps its own converter).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lumo::platform {

inline constexpr uint32_t kDefaultCodePage = 1252;

// The bytes up to the first NUL or `length`, at most `maxUnits` units. A
// byte sequence the code page does not define becomes U+FFFD and the text
// goes on. An unknown code page decodes as 1252 (`*known`, when given,
// says false).
std::u16string decodeCodePage(uint32_t codePage, const uint8_t* bytes, size_t length,
                              size_t maxUnits, bool* known = nullptr);

}  // namespace lumo::platform
