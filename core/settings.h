// The settings store: the values of HKEY_CURRENT_USER\Software\Tavik\Lumo,
// read once at start-up, and the writers that save single values.
//
// Stored forms: byte settings are REG_DWORD with one data byte; numbers are
// REG_DWORD with four; texts are REG_SZ (UTF-16 with terminator). A byte
// setting stored with four bytes is read by its low byte.
//
// The fields owned by the shared record (debugLog, volume, resumePosition)
// are filled in playerState; the rest are kept here for the modules that
// use them (the library root, the repeat and shuffle modes, the power and
// display settings).
//
// UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumo {

inline constexpr char16_t kProgramKey[] = u"Software\\Tavik\\Lumo";
inline constexpr char16_t kClockKey[] = u"Software\\Tavik\\Fennic";
inline constexpr char16_t kDefaultTimeFormat[] = u"H':'mm";
inline constexpr size_t kTimeFormatUnits = 32;  // buffer, terminator included
inline constexpr size_t kPathUnits = 260;       // buffer, terminator included

struct Settings {
  std::u16string libraryRoot;  // "LastFolder"
  std::u16string lastMusic;    // "LastMusic"
  uint8_t offLcd = 25;         // "OffLCD", seconds
  uint8_t acOffLcd = 0;        // "ACOffLCD", seconds
  uint8_t repeatMode = 0;      // "RepeatAlbum": 0 off, 1 album, 2 track
  uint8_t shuffleOn = 0;       // "PlayShuffle"
  uint8_t alwaysLoadAlbumPic = 1;
  uint8_t saveLastMusic = 1;
  uint8_t lastPaused = 0;
  uint8_t safeMode = 0;
  uint8_t resumeAfterCall = 1;
  uint8_t fullScreenAlbum = 1;
  uint8_t noSoftKey = 0;
  uint8_t replayGain = 0;      // "ReplayGain": 0 off, 1 track gain, 2 album gain
  uint8_t gapless = 1;         // "Gapless": the next track is handed to the player before the end
  uint32_t tagCodePage = 1252;  // "TagCodePage": the code page of 8-bit tag text
  std::u16string timeFormat = kDefaultTimeFormat;  // from "Software\Tavik\Fennic"
};

extern Settings settings;

void resetSettings();  // back to the defaults (tests)

// Reads every value (first run: writes every default).
void loadSettings();

// The storage card folder ("\" + its profile's "Folder"), else the user's
// music folder.
std::u16string defaultLibraryRoot();

// Writers: open the program key (create-or-open), write, flush, close. A
// key that cannot be opened skips the write silently.
void saveNumber(std::u16string_view name, uint32_t value);
void saveByte(std::u16string_view name, uint8_t value);
void saveText(std::u16string_view name, std::u16string_view text);
void saveResumeState(std::u16string_view lastMusic, bool paused, int32_t positionSec);

}  // namespace lumo
