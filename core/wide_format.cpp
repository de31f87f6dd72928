/*
 * Expands a printf-style format into a UTF-16 string in one pass. Ordinary characters are copied;
 * after a % the loop reads flags, width, precision and length modifiers in that order, builds the
 * converted text in body and passes it to emit for padding. Arguments leave the va_list as they
 * are met: a star width, then a star precision, then the value. Callers must therefore pass them
 * in that order and with matching types.
 */
#include "core/wide_format.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/text_codec.h"

namespace lumo {
namespace {

void pad(std::u16string& out, size_t count, char16_t c) { out.append(count, c); }

// Appends body padded to width; a longer body is not cut. Zeros go between the first signLen units
// and the rest: %05d with -42 has a gap of 2 and gives "-0042". Left alignment wins over zero fill
// and pads with spaces.
void emit(std::u16string& out, const std::u16string& body, int width, bool left, char16_t fill,
          size_t signLen) {
  const size_t len = body.size();
  if (width < 0 || len >= static_cast<size_t>(width)) {
    out += body;
    return;
  }
  const size_t gap = static_cast<size_t>(width) - len;
  if (left) {
    out += body;
    pad(out, gap, u' ');
  } else if (fill == u'0') {
    out.append(body, 0, signLen);
    pad(out, gap, u'0');
    out.append(body, signLen, std::u16string::npos);
  } else {
    pad(out, gap, u' ');
    out += body;
  }
}

}  // namespace

std::u16string formatWideV(const char16_t* format, va_list args) {
  std::u16string out;
  if (!format) return out;
  for (const char16_t* p = format; *p; ++p) {
    if (*p != u'%') {
      out.push_back(*p);
      continue;
    }
    ++p;
    if (*p == u'%') {
      out.push_back(u'%');
      continue;
    }
    bool left = false, plus = false, space = false;
    char16_t fill = u' ';
    for (;; ++p) {
      if (*p == u'-') left = true;
      else if (*p == u'0') fill = u'0';
      else if (*p == u'+') plus = true;
      else if (*p == u' ') space = true;
      else break;
    }
    // -1 means no width. The first digit replaces it, so "12" goes -1, 1, 12; a leading 0 was
    // already taken as a flag.
    int width = -1;
    if (*p == u'*') {
      width = va_arg(args, int);
      if (width < 0) {
        left = true;
        width = -width;
      }
      ++p;
    } else {
      while (*p >= u'0' && *p <= u'9') width = (width < 0 ? 0 : width * 10) + (*p++ - u'0');
    }
    // -1 means no precision, and a negative star value acts the same. A point without digits means
    // 0, so %.s prints nothing.
    int precision = -1;
    if (*p == u'.') {
      ++p;
      precision = 0;
      if (*p == u'*') {
        precision = va_arg(args, int);
        ++p;
      } else {
        while (*p >= u'0' && *p <= u'9') precision = precision * 10 + (*p++ - u'0');
      }
    }
    int longs = 0;
    // h only changes %s: a short passed through an ellipsis arrives as int, so integers need no
    // separate case.
    bool half = false, sizeT = false;
    for (;; ++p) {
      if (*p == u'l') ++longs;
      else if (*p == u'h') half = true;
      else if (*p == u'z') sizeT = true;
      else break;
    }
    const char16_t conv = *p;
    // The format ended inside a conversion. Leaving here keeps the loop's ++p from stepping past
    // the terminator; the text built so far is returned.
    if (!conv) break;
    std::u16string body;
    size_t signLen = 0;
    switch (conv) {
      case u'd':
      case u'i': {
        long long v = sizeT ? static_cast<long long>(va_arg(args, size_t))
                      : longs >= 2 ? va_arg(args, long long)
                      : longs == 1 ? va_arg(args, long)
                                   : va_arg(args, int);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%lld", v);
        // The sign is dropped first so that precision counts digits only: %.3d with -5 gives
        // "-005".
        std::u16string digits = platform::u16(buf[0] == '-' ? buf + 1 : buf);
        if (precision >= 0 && digits.size() < static_cast<size_t>(precision)) {
          digits.insert(0, static_cast<size_t>(precision) - digits.size(), u'0');
        }
        // The sign goes in as one unit: assigning a one-unit literal here
        // makes GCC 12's optimiser report a false overlap (-Wrestrict).
        const char16_t sign = buf[0] == '-' ? u'-' : plus ? u'+' : space ? u' ' : u'\0';
        if (sign != u'\0') body.push_back(sign);
        signLen = body.size();
        body += digits;
        // A precision turns zero fill off: %05.3d with 7 gives two spaces and "007".
        if (precision >= 0) fill = u' ';
        break;
      }
      case u'u':
      case u'x':
      case u'X': {
        unsigned long long v = sizeT ? va_arg(args, size_t)
                               : longs >= 2 ? va_arg(args, unsigned long long)
                               : longs == 1 ? va_arg(args, unsigned long)
                                            : va_arg(args, unsigned int);
        char buf[32];
        std::snprintf(buf, sizeof buf, conv == u'u' ? "%llu" : conv == u'x' ? "%llx" : "%llX", v);
        body = platform::u16(buf);
        if (precision >= 0 && body.size() < static_cast<size_t>(precision)) {
          body.insert(0, static_cast<size_t>(precision) - body.size(), u'0');
        }
        break;
      }
      case u'p': {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%p", va_arg(args, void*));
        body = platform::u16(buf);
        break;
      }
      case u'c':
        body.push_back(static_cast<char16_t>(va_arg(args, int)));
        break;
      case u's': {
        if (half) {
          const char* s = va_arg(args, const char*);
          body = s ? platform::utf8ToUtf16(s) : std::u16string(u"(null)");
        } else {
          const char16_t* s = va_arg(args, const char16_t*);
          body = s ? std::u16string(s) : std::u16string(u"(null)");
        }
        // Precision counts UTF-16 units, for %hs after conversion. The cut comes after the whole
        // string was read, so a wide argument needs its terminator even with a precision.
        if (precision >= 0 && body.size() > static_cast<size_t>(precision)) {
          body.resize(static_cast<size_t>(precision));
        }
        fill = u' ';
        break;
      }
      // An unknown conversion is printed as % and its letter. No argument is read for it, so one
      // that was passed goes to the next conversion.
      default:
        body.push_back(u'%');
        body.push_back(conv);
        break;
    }
    emit(out, body, width, left, fill, signLen);
  }
  return out;
}

std::u16string formatWide(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::u16string s = formatWideV(format, args);
  va_end(args);
  return s;
}

}  // namespace lumo
