/*
 * Turns UTF-16 text and program paths into what MPRIS properties carry: valid UTF-8, and file URLs
 * built byte by byte.
 */
#include "platform/mpris/bus_text.h"

#include "platform/text_codec.h"

namespace lumo::platform {

std::string busText(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra ++i skips the low
      // half, which would otherwise count as unpaired.
      appendUtf8(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      appendUtf8(out, 0xFFFD);
    } else if (c == 0) {
      appendUtf8(out, 0xFFFD);  // the bus does not carry NUL
    } else {
      appendUtf8(out, c);
    }
  }
  return out;
}

std::string fileUrl(std::u16string_view programPath) {
  static const char hex[] = "0123456789ABCDEF";
  const std::string native = toNativePath(programPath);
  std::string out = "file://";
  // Unsigned, so that a byte from 0x80 up stays positive and b >> 4 is a valid index into hex.
  for (unsigned char b : native) {
    const bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                       b == '-' || b == '_' || b == '.' || b == '~' || b == '/';
    if (plain) {
      out.push_back(static_cast<char>(b));
    } else {
      // A space, 0x20, becomes %20.
      out.push_back('%');
      out.push_back(hex[b >> 4]);
      out.push_back(hex[b & 15]);
    }
  }
  return out;
}

}  // namespace lumo::platform
