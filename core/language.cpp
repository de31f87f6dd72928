/*
 * Turns the bytes of the language file into UTF-16 text and fills languageTexts from it by key
 * lookup. readLanguageFile passes what it read through languageTextFromBytes, and
 * applyLanguageText then runs lookupString once per field. An empty text stands for a missing or
 * unreadable file, and each lookup answers it with its English fallback.
 */
#include "core/language.h"

#include <algorithm>

#include "core/log.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace lumo {

using namespace lumo::platform;

LanguageTexts languageTexts;

std::u16string lookupString(std::u16string_view text, std::u16string_view key,
                            std::u16string_view fallback, size_t limit) {
  if (text.empty()) return std::u16string(fallback);
  const size_t at = text.find(key);
  if (at == std::u16string_view::npos) return std::u16string(fallback);
  std::u16string_view rest = text.substr(at + key.size());
  // find gives npos, the largest size_t, when a terminator is absent, so the minimum then falls to
  // one of the other bounds. For "s_OK=Yes\r\n" the rest is "Yes\r\n": 3, npos, 10 and 5 give 3,
  // hence "Yes".
  const size_t end = std::min({rest.find(u'\r'), rest.find(u'\0'), limit, rest.size()});
  return std::u16string(rest.substr(0, end));
}

std::u16string languageTextFromBytes(const uint8_t* bytes, size_t count) {
  count = std::min(count, kLanguageFileBytes);
  std::u16string text;
  text.reserve((count + 1) / 2);
  for (size_t i = 0; i < count; i += 2) {
    const char16_t unit = static_cast<char16_t>(bytes[i] | (i + 1 < count ? bytes[i + 1] << 8 : 0));
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

std::u16string readLanguageFile() {
  const std::u16string path = findReadFile(u"lang.ini");
  auto file = fileSystem().open(path, GENERIC_READ, FILE_SHARE_READ, Disposition::OpenExisting);
  if (!file) {
    if (debugLog) logLine(u"No language file %s: English texts", path.c_str());
    return std::u16string();
  }
  uint8_t bytes[kLanguageFileBytes] = {};
  uint32_t total = 0;
  // One read may deliver fewer bytes than asked for, so reading goes on behind the bytes already
  // held until the buffer is full or a read delivers none.
  while (total < sizeof bytes) {
    uint32_t got = 0;
    if (!file->read(bytes + total, static_cast<uint32_t>(sizeof bytes) - total, &got)) {
      logLine(u"Language file %s could not be read: English texts", path.c_str());
      return std::u16string();
    }
    if (got == 0) break;
    total += got;
  }
  return languageTextFromBytes(bytes, total);
}

void applyLanguageText(std::u16string_view text) {
  LanguageTexts& t = languageTexts;
  t.ok = lookupString(text, u"s_OK=", u"OK", 10);
  t.noService = lookupString(text, u"s_NoService=", u"No Service", 30);
  t.flightMode = lookupString(text, u"s_FlightMode=", u"Flight Mode", 30);
  t.cancel = lookupString(text, u"s_Cancel=", u"Cancel", 30);
  t.quit = lookupString(text, u"s_Quit=", u"Quit", 30);
  t.nowPlaying = lookupString(text, u"s_NowPlaying=", u"Now Playing", 30);
}

}  // namespace lumo
