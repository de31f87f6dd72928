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

void appendJsonPosixPath(std::string& out, std::u16string_view path) {
  // Printable ASCII (all but '"') is copied through a buffer on the stack,
  // the rest appended as it comes.
  char run[256];
  size_t n = 0;
  out.push_back('"');
  for (size_t i = 0; i < path.size(); ++i) {
    const char16_t u = path[i];
    if (u >= 0x20 && u < 0x7F && u != u'"') {
      run[n++] = u == u'\\' ? '/' : static_cast<char>(u);
      if (n == sizeof run) {
        out.append(run, n);
        n = 0;
      }
      continue;
    }
    out.append(run, n);
    n = 0;
    switch (u) {
      case u'"': out.append("\\\""); continue;
      case 0xDC5C: out.append("\\\\"); continue;  // a '\\' inside a name
      case u'\n': out.append("\\n"); continue;
      case u'\r': out.append("\\r"); continue;
      case u'\t': out.append("\\t"); continue;
      default: break;
    }
    if (u < 0x20 || u == 0x7F) {
      appendEscape(out, u);
    } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < path.size() && path[i + 1] >= 0xDC00 &&
               path[i + 1] <= 0xDFFF) {
      platform::appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(path[i + 1]) - 0xDC00));
      ++i;
    } else if (u >= 0xDC80 && u <= 0xDCFF) {
      appendEscape(out, u);  // a byte of a name that is not UTF-8
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      platform::appendUtf8(out, 0xFFFD);
    } else {
      platform::appendUtf8(out, u);
    }
  }
  out.append(run, n);
  out.push_back('"');
}

std::string jsonPosixPath(std::u16string_view path) {
  std::string out;
  appendJsonPosixPath(out, path);
  return out;
}

}  // namespace lumo
