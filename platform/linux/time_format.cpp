/*
 * Expands a time picture such as h:mm tt in one pass: runs of H, h, m, s and t become fields,
 * while quoted text and other characters are copied. The text is built in full first, so out is
 * written only when it fits with its terminator.
 */
#include "platform/time_format.h"

namespace lumo::platform {

namespace {

// Keeps only the last two digits: 7 gives 7 or, with twoDigits, 07.
void appendNumber(std::u16string& s, int v, bool twoDigits) {
  if (twoDigits || v >= 10) s.push_back(static_cast<char16_t>(u'0' + (v / 10) % 10));
  s.push_back(static_cast<char16_t>(u'0' + v % 10));
}

}  // namespace

int getTimeFormat(const LocalTime& time, std::u16string_view picture, char16_t* out, size_t outUnits) {
  std::u16string s;
  // Hours 0 and 12 both show as 12, and 13 as 1.
  const int hour12 = time.hour % 12 == 0 ? 12 : time.hour % 12;
  const bool pm = time.hour >= 12;
  size_t i = 0;
  while (i < picture.size()) {
    const char16_t c = picture[i];
    if (c == u'\'') {
      // Quoted text up to the closing quote; a doubled quote is one quote.
      ++i;
      while (i < picture.size()) {
        if (picture[i] == u'\'') {
          if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
            s.push_back(u'\'');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        s.push_back(picture[i++]);
      }
      continue;
    }
    size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    const bool two = run >= 2;
    switch (c) {
      case u'H': appendNumber(s, time.hour, two); break;
      case u'h': appendNumber(s, hour12, two); break;
      case u'm': appendNumber(s, time.minute, two); break;
      case u's': appendNumber(s, time.second, two); break;
      case u't':
        s.push_back(pm ? u'P' : u'A');
        if (two) s.push_back(u'M');
        break;
      default: s.append(run, c); break;
    }
    i += run;
  }
  // The result counts the terminating zero: 5:07 returns 5 and needs outUnits of at least 5. When
  // it does not fit, out stays untouched.
  if (s.size() + 1 > outUnits) return 0;
  s.copy(out, s.size());
  out[s.size()] = 0;
  return static_cast<int>(s.size() + 1);
}

}  // namespace lumo::platform
