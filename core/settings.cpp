#include "core/settings.h"

#include <cstring>
#include <vector>

#include "core/log.h"
#include "core/player_state.h"
#include "platform/folders.h"
#include "platform/registry.h"

namespace lumo {

using namespace lumo::platform;

Settings settings;

void resetSettings() { settings = Settings{}; }

namespace {

// One byte or four-byte value of the program key, in table form so that the
// read order, the defaults and the write-back share one list.
struct NumberSetting {
  const char16_t* name;
  uint8_t bytes;  // stored length: 1 or 4
  uint32_t defaultValue;
  // Receives the value already reduced to the row's length by readNumber, or the default; the
  // lambdas capture nothing and so convert to plain function pointers.
  void (*store)(uint32_t v);
  // When false, a failed read still stores the default in memory but leaves the registry
  // untouched, as for "DebugOn".
  bool writeBackOnFailure;
};

const NumberSetting kNumbers[] = {
    {u"DebugOn", 1, 0, [](uint32_t v) { debugLog = v != 0; }, false},
    // Limited to 100 while still unsigned: a hand-edited 0x80000000 or more
    // must not turn negative and slip under the limit.
    {u"MusicVolume", 4, 80,
     [](uint32_t v) { playerState.volume = static_cast<int32_t>(v > 100 ? 100 : v); }, true},
    {u"OffLCD", 1, 25, [](uint32_t v) { settings.offLcd = static_cast<uint8_t>(v); }, true},
    {u"ACOffLCD", 1, 0, [](uint32_t v) { settings.acOffLcd = static_cast<uint8_t>(v); }, true},
    {u"RepeatAlbum", 1, 0, [](uint32_t v) { settings.repeatMode = static_cast<uint8_t>(v); }, true},
    {u"PlayShuffle", 1, 0, [](uint32_t v) { settings.shuffleOn = static_cast<uint8_t>(v); }, true},
    {u"AlwaysLoadAlbumPic", 1, 1,
     [](uint32_t v) { settings.alwaysLoadAlbumPic = static_cast<uint8_t>(v); }, true},
    {u"SaveLastMusic", 1, 1, [](uint32_t v) { settings.saveLastMusic = static_cast<uint8_t>(v); },
     true},
    {u"LastPaused", 1, 0, [](uint32_t v) { settings.lastPaused = static_cast<uint8_t>(v); }, true},
    {u"LastDuration", 4, 0,
     [](uint32_t v) { playerState.resumePosition = static_cast<int32_t>(v); }, true},
    {u"SafeMode", 1, 0, [](uint32_t v) { settings.safeMode = static_cast<uint8_t>(v); }, true},
    {u"ResumeAfterCall", 1, 1,
     [](uint32_t v) { settings.resumeAfterCall = static_cast<uint8_t>(v); }, true},
    {u"FullScreenAlbum", 1, 1,
     [](uint32_t v) { settings.fullScreenAlbum = static_cast<uint8_t>(v); }, true},
    {u"NoSoftKey", 1, 0, [](uint32_t v) { settings.noSoftKey = static_cast<uint8_t>(v); }, true},
    {u"ReplayGain", 1, 0, [](uint32_t v) { settings.replayGain = static_cast<uint8_t>(v); }, true},
    {u"Gapless", 1, 1, [](uint32_t v) { settings.gapless = static_cast<uint8_t>(v); }, true},
    // The code page of ID3v1 tags and of ID3v2 frames marked Latin-1 (1251
    // for Cyrillic collections). Not written into an existing file that
    // lacks it; an unknown page decodes as 1252.
    {u"TagCodePage", 4, 1252, [](uint32_t v) { settings.tagCodePage = v; }, false},
};

LONG writeNumber(HKEY key, const char16_t* name, uint8_t bytes, uint32_t v) {
  // The length of the data, not the type, tells the two forms apart: both are stored as REG_DWORD,
  // with one byte or four.
  const std::vector<uint8_t> data = bytes == 1 ? regByte(static_cast<uint8_t>(v)) : regDword(v);
  return registry().setValue(key, name, REG_DWORD, data.data(), static_cast<DWORD>(data.size()));
}

LONG writeText(HKEY key, std::u16string_view name, std::u16string_view text) {
  const std::vector<uint8_t> data = regString(text);
  return registry().setValue(key, name, REG_SZ, data.data(), static_cast<DWORD>(data.size()));
}

// Reads a number into a four-byte buffer. A byte setting is its low byte;
// a value of the wrong type or size counts as a failed read.
bool readNumber(HKEY key, const NumberSetting& s, uint32_t* out) {
  uint32_t v = 0;
  const LONG r = registry().queryDword(key, s.name, &v);
  // A missing value is an ordinary case and is not logged; other failures are. Either way *out
  // stays untouched and the caller falls back to the default.
  if (r == ERROR_FILE_NOT_FOUND) return false;
  if (r != ERROR_SUCCESS) {
    logLine(u"setting \"%s\" is not a DWORD of 1 to 4 bytes; using %u", s.name, s.defaultValue);
    return false;
  }
  *out = s.bytes == 1 ? (v & 0xFF) : v;
  return true;
}

// Reads a text into a buffer of `units` (terminator included). Fails when
// it is missing, too long for the buffer, or not a text.
// *tooLong tells a text that did not fit from one that is missing.
bool readText(HKEY key, std::u16string_view name, size_t units, std::u16string* out,
              DWORD* storedBytes = nullptr, bool* tooLong = nullptr) {
  std::vector<uint8_t> buf(units * 2);
  // The size goes in as the buffer's capacity in bytes and comes back as the stored length, which
  // limits the loop below.
  DWORD size = static_cast<DWORD>(buf.size());
  DWORD type = REG_NONE;
  const LONG r = registry().queryValue(key, name, &type, buf.data(), &size);
  // Set before the failure return, so that the caller learns of an oversized text even though the
  // function returns false.
  if (tooLong) *tooLong = r == ERROR_MORE_DATA;
  if (r != ERROR_SUCCESS) return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  if (storedBytes) *storedBytes = size;
  out->clear();
  // Units are joined low byte first; an odd last byte is ignored, and the text ends at the first
  // zero unit or at the stored size, so a value without a terminator is read as well.
  for (DWORD i = 0; i + 1 < size; i += 2) {
    const char16_t c = static_cast<char16_t>(buf[i] | (buf[i + 1] << 8));
    if (c == 0) break;
    out->push_back(c);
  }
  return true;
}

void applyDefaults() {
  for (const auto& s : kNumbers) s.store(s.defaultValue);
}

}  // namespace

std::u16string defaultLibraryRoot() {
  // The first profile whose "Folder" can be read wins; one without a key or a readable text passes
  // the search on to the next, and the music folder is the last resort.
  for (const char16_t* profile : {u"System\\StorageManager\\Profiles\\SDMemory",
                                  u"System\\StorageManager\\Profiles\\SDMMC"}) {
    HKEY key;
    if (registry().openKey(HKEY_LOCAL_MACHINE, profile, &key) != ERROR_SUCCESS) continue;
    std::u16string folder;
    // The result is kept until the key is closed, so the handle is released on success and failure
    // alike.
    const bool ok = readText(key, u"Folder", kPathUnits, &folder);
    registry().closeKey(key);
    if (ok) return u"\\" + folder;
  }
  return folders().music;
}

void loadSettings() {
  Registry& reg = registry();
  HKEY key;
  bool created = false;
  // Without the program key only the library root and the time format are set; the numeric
  // settings keep the values they already have, and nothing is written.
  if (reg.createKey(HKEY_CURRENT_USER, kProgramKey, &key, &created) != ERROR_SUCCESS) {
    settings.libraryRoot = defaultLibraryRoot();
    settings.timeFormat = kDefaultTimeFormat;
    return;
  }
  if (created) {
    settings.libraryRoot = defaultLibraryRoot();
    // The defaults go into memory separately from the registry writes below, so they apply even if
    // one of those writes fails.
    applyDefaults();
    for (const auto& s : kNumbers) {
      if (std::u16string_view(s.name) == u"MusicVolume") {
        // "LastFolder" and "LastMusic" follow "DebugOn" in the table's order.
        writeText(key, u"LastFolder", settings.libraryRoot);
        writeText(key, u"LastMusic", u"");
      }
      writeNumber(key, s.name, s.bytes, s.defaultValue);
    }
    reg.flushKey(key);
  } else {
    for (const auto& s : kNumbers) {
      uint32_t v;
      if (readNumber(key, s, &v)) {
        s.store(v);
      } else {
        // A value that cannot be read is replaced in memory and, where the row allows it, in the
        // registry too, so the next start finds a readable one.
        s.store(s.defaultValue);
        if (s.writeBackOnFailure) {
          writeNumber(key, s.name, s.bytes, s.defaultValue);
          reg.flushKey(key);
        }
      }
      if (std::u16string_view(s.name) == u"DebugOn") {
        std::u16string folder;
        DWORD stored = 0;
        bool tooLong = false;
        // The length is in bytes and includes the terminator: an empty text stored with its
        // terminator takes 2 and is turned down, while a single character takes 4 and passes.
        if (readText(key, u"LastFolder", kPathUnits, &folder, &stored, &tooLong) && stored >= 3) {
          settings.libraryRoot = folder;
        } else {
          settings.libraryRoot = defaultLibraryRoot();
          if (tooLong) {
            logLine(u"setting \"LastFolder\" is longer than %d characters; using %s", static_cast<int>(kPathUnits - 1),
                    settings.libraryRoot.c_str());
          }
        }
        // readText leaves its output alone when it fails, so an earlier text has to be cleared
        // here.
        if (!readText(key, u"LastMusic", kPathUnits, &settings.lastMusic)) settings.lastMusic.clear();
      }
    }
    if (playerState.volume > 100) playerState.volume = 100;
  }
  reg.closeKey(key);

  // The default is set first and replaced only by a successful read, so it remains when the clock
  // key or its value is missing or too long.
  settings.timeFormat = kDefaultTimeFormat;
  HKEY clockKey;
  if (reg.openKey(HKEY_CURRENT_USER, kClockKey, &clockKey) == ERROR_SUCCESS) {
    std::u16string format;
    if (readText(clockKey, u"TimeFormat", kTimeFormatUnits, &format)) settings.timeFormat = format;
    reg.closeKey(clockKey);
  }
}

namespace {

// Runs the given writes between one opening and one flush of the program key. The results of the
// writes are not looked at, so a failed one goes unreported to the caller.
template <typename Write>
void withProgramKey(Write write) {
  HKEY key;
  if (registry().createKey(HKEY_CURRENT_USER, kProgramKey, &key) != ERROR_SUCCESS) return;
  write(key);
  registry().flushKey(key);
  registry().closeKey(key);
}

}  // namespace

void saveNumber(std::u16string_view name, uint32_t value) {
  // A string_view need not end in a zero character, but writeNumber takes a plain pointer; the
  // temporary string supplies the terminator and lives until the call returns.
  withProgramKey([&](HKEY key) { writeNumber(key, std::u16string(name).c_str(), 4, value); });
}

void saveByte(std::u16string_view name, uint8_t value) {
  withProgramKey([&](HKEY key) { writeNumber(key, std::u16string(name).c_str(), 1, value); });
}

void saveText(std::u16string_view name, std::u16string_view text) {
  withProgramKey([&](HKEY key) { writeText(key, name, text); });
}

void saveResumeState(std::u16string_view lastMusic, bool paused, int32_t positionSec) {
  // The three values share one opening and a single flush instead of going through three separate
  // save calls.
  withProgramKey([&](HKEY key) {
    writeText(key, u"LastMusic", lastMusic);
    writeNumber(key, u"LastPaused", 1, paused ? 1 : 0);
    // The cast keeps the bit pattern, and loadSettings casts it back to signed: -1 is stored as
    // 0xFFFFFFFF and read as -1 again.
    writeNumber(key, u"LastDuration", 4, static_cast<uint32_t>(positionSec));
  });
}

}  // namespace lumo
