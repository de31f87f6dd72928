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

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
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
      appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      appendEscape(out, u);
    } else {
      appendUtf8(out, u);
    }
  }
  out.push_back('"');
  return out;
}

std::string jsonPosixPath(std::u16string_view path) {
  return jsonString(platform::utf8ToUtf16(platform::toNativePath(path)));
}

}  // namespace lumo
