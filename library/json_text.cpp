/*
 * Text is walked one UTF-16 unit at a time: the short named escapes are tried first, then control
 * units go out as numeric escapes, surrogate pairs are joined into one code point, and what
 * remains is written as UTF-8. Paths take the same walk after conversion to their native form.
 */
#include "library/json_text.h"

#include <cstdio>

#include "platform/text_codec.h"

namespace lumo {

namespace {

void appendEscape(std::string& out, unsigned unit) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\u%04x", unit);
  out.append(buf);
}

}  // namespace

std::string jsonString(std::u16string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    switch (u) {
      case u'"': out.append("\\\""); continue;
      case u'\\': out.append("\\\\"); continue;
      case u'\n': out.append("\\n"); continue;
      case u'\r': out.append("\\r"); continue;
      case u'\t': out.append("\\t"); continue;
      default: break;
    }
    if (u < 0x20 || u == 0x7F) {
      appendEscape(out, u);
    } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
               text[i + 1] <= 0xDFFF) {
      // The pair 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of i
      // then keeps the low half from being escaped again.
      platform::appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      appendEscape(out, u);
    } else {
      platform::appendUtf8(out, u);
    }
  }
  out.push_back('"');
  return out;
}

std::string jsonPosixPath(std::u16string_view path) {
  return jsonString(platform::utf8ToUtf16(platform::toNativePath(path)));
}

}  // namespace lumo
