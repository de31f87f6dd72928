#include "library/json_text.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/text_codec.h"

namespace lumo {

namespace {

void appendEscape(std::string& out, unsigned unit) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\u%04x", unit);
  out.append(buf);
}

// Appends text[i] (with the unit after it, for a surrogate pair, moving
// `i` on) as JSON: control characters and lone surrogates as \u escapes,
// the rest as UTF-8. `"` and `\` are the callers'.
void appendJsonUnit(std::string& out, std::u16string_view text, size_t& i) {
  const char16_t u = text[i];
  switch (u) {
    case u'\n': out.append("\\n"); return;
    case u'\r': out.append("\\r"); return;
    case u'\t': out.append("\\t"); return;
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

}  // namespace

std::string jsonString(std::u16string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    switch (text[i]) {
      case u'"': out.append("\\\""); continue;
      case u'\\': out.append("\\\\"); continue;
      default: appendJsonUnit(out, text, i);
    }
  }
  out.push_back('"');
  return out;
}

namespace {

// Eight units of a path as a vector of 16-bit lanes (GCC and Clang vector
// types, which the compiler maps to SSE2 or NEON, or to plain words).
using Units8 = uint16_t __attribute__((vector_size(16)));
using Bytes8 = uint8_t __attribute__((vector_size(8)));

// When the eight units at `p` are all printable ASCII other than '"',
// writes their eight bytes to `w`, each '\' made '/', and returns true.
Units8 eightOf(uint16_t u) { return Units8{u, u, u, u, u, u, u, u}; }

bool plainEight(const char16_t* p, char* w) {
  Units8 v;
  std::memcpy(&v, p, sizeof v);
  const auto other = (v < eightOf(0x20)) | (v > eightOf(0x7E)) | (v == eightOf(u'"'));
  uint64_t halves[2];
  std::memcpy(halves, &other, sizeof halves);
  if (halves[0] | halves[1]) return false;
  v -= reinterpret_cast<Units8>(v == eightOf(u'\\')) & eightOf(u'\\' - u'/');
  const Bytes8 bytes = __builtin_convertvector(v, Bytes8);
  std::memcpy(w, &bytes, sizeof bytes);
  return true;
}

}  // namespace

void appendJsonPosixPath(std::string& out, std::u16string_view path) {
  // Nearly every unit of a path is printable ASCII or another character of
  // the Basic Multilingual Plane: those are written straight into room made
  // for three bytes a unit, ASCII eight units at a time where it can. The
  // first unit of another kind (a '"', a control character, a surrogate)
  // hands the rest to the unit-by-unit loop below.
  const size_t start = out.size();
  out.resize(start + 1 + 3 * path.size());
  char* const base = out.data();
  char* w = base + start;
  *w++ = '"';
  size_t i = 0;
  while (i < path.size()) {
    if (i + 8 <= path.size() && plainEight(path.data() + i, w)) {
      w += 8;
      i += 8;
      continue;
    }
    const char16_t u = path[i];
    if (u < 0x80) {
      if (u < 0x20 || u == 0x7F || u == u'"') break;
      *w++ = u == u'\\' ? '/' : static_cast<char>(u);
    } else if (u < 0x800) {
      *w++ = static_cast<char>(0xC0 | (u >> 6));
      *w++ = static_cast<char>(0x80 | (u & 0x3F));
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      break;
    } else {
      *w++ = static_cast<char>(0xE0 | (u >> 12));
      *w++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      *w++ = static_cast<char>(0x80 | (u & 0x3F));
    }
    ++i;
  }
  out.resize(static_cast<size_t>(w - base));
  for (; i < path.size(); ++i) {
    const char16_t u = path[i];
    if (u >= 0x20 && u < 0x7F && u != u'"') {
      out.push_back(u == u'\\' ? '/' : static_cast<char>(u));
      continue;
    }
    switch (u) {
      case u'"': out.append("\\\""); continue;
      case 0xDC5C: out.append("\\\\"); continue;  // a '\\' inside a name
      default: break;
    }
    // Another lone surrogate than a name's byte (U+DC80..U+DCFF) stands for
    // nothing in a POSIX path: U+FFFD, as the path conversion gives it.
    const bool pair = u >= 0xD800 && u <= 0xDBFF && i + 1 < path.size() &&
                      path[i + 1] >= 0xDC00 && path[i + 1] <= 0xDFFF;
    if (u >= 0xD800 && u <= 0xDFFF && !pair && !(u >= 0xDC80 && u <= 0xDCFF)) {
      platform::appendUtf8(out, 0xFFFD);
    } else {
      appendJsonUnit(out, path, i);
    }
  }
  out.push_back('"');
}

std::string jsonPosixPath(std::u16string_view path) {
  std::string out;
  appendJsonPosixPath(out, path);
  return out;
}

}  // namespace lumo
