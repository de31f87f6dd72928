#include "library/json_text.h"

#include <cstdio>

#include "library/path_list.h"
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
  out.push_back('"');
  for (size_t i = 0; i < path.size(); ++i) {
    // The common case, a run of printable ASCII without '"', in one piece.
    size_t run = i;
    while (run < path.size() && path[run] >= 0x20 && path[run] < 0x7F && path[run] != u'"') ++run;
    if (run > i) {
      const size_t at = out.size();
      out.resize(at + (run - i));
      for (size_t k = i; k < run; ++k) {
        out[at + (k - i)] = path[k] == u'\\' ? '/' : static_cast<char>(path[k]);
      }
      i = run;
      if (i == path.size()) break;
    }
    const char16_t u = path[i];
    if (u == u'"') {
      out.append("\\\"");
      continue;
    }
    switch (u) {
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
  out.push_back('"');
}

size_t jsonPathsBytes(const PathList& list) {
  size_t n = 0;
  for (const SharedPath& p : list) n += p.size() + 8;  // quotes, comma, indent
  return n;
}

std::string jsonPosixPath(std::u16string_view path) {
  std::string out;
  appendJsonPosixPath(out, path);
  return out;
}

}  // namespace lumo
