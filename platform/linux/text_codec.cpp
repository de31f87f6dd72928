#include "platform/text_codec.h"

#include <cstdint>
#include <cstring>

namespace lumo::platform {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // byte b (0x80..0xFF) ↔ U+DC00 + b
// The same scheme as for bytes, 0xDC00 + 0x5C, though used only for paths, as a plain '\' is the
// separator there.
constexpr char16_t kEscapedBackslash = 0xDC5C;

// Decodes one well-formed UTF-8 sequence at s[i]; returns its length, or 0
// when the bytes there are not a valid, shortest-form sequence.
size_t decodeUtf8(std::string_view s, size_t i, char32_t& cp) {
  const auto b0 = static_cast<uint8_t>(s[i]);
  size_t len;
  char32_t min;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    // `min` is the smallest code point that needs this length. For C3 A9, the lead gives 3 and the
    // next byte 0x29, so cp is 3 * 64 + 41 = 0xE9.
    len = 2; cp = b0 & 0x1F; min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3; cp = b0 & 0x0F; min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4; cp = b0 & 0x07; min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<uint8_t>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Refuses overlong forms such as C0 80, which would decode to 0, and encoded surrogates, which
  // could be mistaken for the escapes made here.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// Writes the UTF-16 form of `bytes` into `out` from `at` on; `out` must hold
// bytes.size() units there (no sequence gives more units than bytes).
// `path` maps '\' to its escape and '/' to the separator. Returns the end.
// Eight bytes widened to eight units at once (GCC and Clang vector types).
using Bytes8 = uint8_t __attribute__((vector_size(8)));
using Units8 = uint16_t __attribute__((vector_size(16)));

// True when one of the eight bytes of `w` is `b` (the classic zero-byte
// test on w ^ b…b).
bool holdsByte(uint64_t w, uint8_t b) {
  const uint64_t x = w ^ (0x0101010101010101ull * b);
  return ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) != 0;
}

size_t convertUtf8(std::string_view bytes, char16_t* out, bool path) {
  size_t n = 0;
  for (size_t i = 0; i < bytes.size();) {
    // The common case, eight ASCII bytes that need no mapping, eight at a
    // time.
    if (i + 8 <= bytes.size()) {
      uint64_t w;
      std::memcpy(&w, bytes.data() + i, 8);
      if ((w & 0x8080808080808080ull) == 0 && !(path && (holdsByte(w, '\\') || holdsByte(w, '/')))) {
        Bytes8 b;
        std::memcpy(&b, &w, sizeof b);
        const Units8 units = __builtin_convertvector(b, Units8);
        std::memcpy(out + n, &units, sizeof units);
        n += 8;
        i += 8;
        continue;
      }
    }
    const auto b = static_cast<uint8_t>(bytes[i]);
    if (b < 0x80) {  // one ASCII byte
      char16_t c = b;
      if (path) {
        if (c == u'\\') c = kEscapedBackslash;
        else if (c == u'/') c = u'\\';
      }
      out[n++] = c;
      ++i;
      continue;
    }
    char32_t cp;
    const size_t len = decodeUtf8(bytes, i, cp);
    if (len == 0) {
      out[n++] = static_cast<char16_t>(kEscapeBase + b);
      ++i;
    } else if (cp < 0x10000) {
      out[n++] = static_cast<char16_t>(cp);
      i += len;
    } else {
      cp -= 0x10000;
      out[n++] = static_cast<char16_t>(0xD800 + (cp >> 10));
      out[n++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
      i += len;
    }
  }
  return n;
}

void assignConverted(std::string_view bytes, std::u16string* out, bool path) {
  // Sized for the largest possible result first, then cut to the units written.
  out->resize(bytes.size());
  out->resize(convertUtf8(bytes, out->data(), path));
}

}  // namespace

// Does not check cp: it has to be at most 0x10FFFF and no surrogate. U+20AC gives E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::u16string utf8ToUtf16(std::string_view bytes) {
  std::u16string out;
  assignConverted(bytes, &out, false);
  return out;
}

namespace {

// UTF-16 → UTF-8; `path` turns the separator '\\' into '/' (an escaped
// U+DC5C still becomes a literal '\\').
std::string convertUtf16(std::u16string_view text, bool path) {
  // No unit gives more than three bytes (a pair gives four for two); the
  // bytes are written into that room and the rest cut off.
  std::string out(3 * text.size(), '\0');
  char* const base = out.data();
  char* w = base;
  auto put = [&w](char32_t cp) {
    if (cp < 0x80) {
      *w++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
      *w++ = static_cast<char>(0xC0 | (cp >> 6));
      *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *w++ = static_cast<char>(0xE0 | (cp >> 12));
      *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *w++ = static_cast<char>(0xF0 | (cp >> 18));
      *w++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 0x80) {
      *w++ = path && c == u'\\' ? '/' : static_cast<char>(c);
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
               text[i + 1] <= 0xDFFF) {
      put(0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00));
      ++i;
    } else if (c >= 0xDC80 && c <= 0xDCFF) {
      *w++ = static_cast<char>(c - kEscapeBase);
    } else if (c == kEscapedBackslash) {
      *w++ = '\\';
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      put(0xFFFD);
    } else {
      put(c);
    }
  }
  out.resize(static_cast<size_t>(w - base));
  // A path's string lives briefly; a long text may be kept, without the
  // room it did not use.
  if (text.size() > 256) out.shrink_to_fit();
  return out;
}

}  // namespace

std::string utf16ToUtf8(std::u16string_view text) { return convertUtf16(text, false); }

std::u16string fromNativePath(std::string_view nativePath) {
  std::u16string out;
  assignConverted(nativePath, &out, true);
  return out;
}

void assignFromNativePath(std::string_view nativePath, std::u16string* out) {
  assignConverted(nativePath, out, true);
}

std::string toNativePath(std::u16string_view path) { return convertUtf16(path, true); }

char16_t foldCase(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  // 0xF7 is the division sign, not a letter. 0xFF is left out because its capital lies outside
  // Latin-1.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
  return c;
}

int compareIgnoreCase(std::u16string_view a, std::u16string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = foldCase(a[i]);
    const char16_t y = foldCase(b[i]);
    // Orders by folded unit value, not by any language's alphabet; if one text is the start of the
    // other, the shorter comes first.
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool equalsIgnoreCase(std::u16string_view a, std::u16string_view b) {
  // Folding maps one unit to one unit, so different lengths settle the answer without a
  // comparison.
  return a.size() == b.size() && compareIgnoreCase(a, b) == 0;
}

}  // namespace lumo::platform
