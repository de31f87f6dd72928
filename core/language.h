// The translatable texts: "lang.ini", read once at start-up from the
// program's read folders (a user's own file in $XDG_CONFIG_HOME/lumo wins
// over the shipped one).
//
// The file is UTF-16LE text; only its first 512 bytes (256 characters) are
// read, and a zero character ends the text. A byte-order mark is an
// ordinary character. Each key ("s_OK=") is followed directly by its value,
// which runs to the first carriage return, zero character or the end of
// the text, cut at the key's length limit. Line feeds are part of the text
// between values, so CR-LF line ends give clean values. Keys may stand
// anywhere and match exactly (case included); the first occurrence counts.
// A missing file, key or an empty file gives the English defaults.
//
// The label pictures rendered from these texts are the screens'
// (screens/labels.h). UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumo {

inline constexpr size_t kLanguageFileBytes = 512;

struct LanguageTexts {
  std::u16string ok = u"OK";                   // "s_OK=", 10 characters at most
  std::u16string noService = u"No Service";    // "s_NoService=", 30
  std::u16string flightMode = u"Flight Mode";  // "s_FlightMode=", 30
  std::u16string cancel = u"Cancel";           // "s_Cancel=", 30
  std::u16string quit = u"Quit";               // "s_Quit=", 30
  std::u16string nowPlaying = u"Now Playing";  // "s_NowPlaying=", 30
};

extern LanguageTexts languageTexts;

// The value after the first occurrence of `key` in `text`, up to a carriage
// return, a zero character or the end, at most `limit` characters
// (possibly empty); `fallback` when the text is empty or holds no key.
std::u16string lookupString(std::u16string_view text, std::u16string_view key,
                            std::u16string_view fallback, size_t limit);

// The text of a language file's first bytes: little-endian units up to the
// first zero unit (an odd last byte is a unit of its own, high byte zero).
std::u16string languageTextFromBytes(const uint8_t* bytes, size_t count);

// Reads "lang.ini" (the first 512 bytes) from the first read folder that
// holds it; empty when there is none or it cannot be read.
std::u16string readLanguageFile();

// Looks up every key of `text` in order into languageTexts.
void applyLanguageText(std::u16string_view text);

}  // namespace lumo
