/*
 * Checks how settings are read from the registry, limited, defaulted and written back, using a
 * registry that belongs to each test. loadSettings fills the globals settings and playerState from
 * the stored values; the tests then compare both those globals and the raw stored bytes, since the
 * two may differ on purpose. Values are put in place before loadSettings runs, and resetting the
 * globals before a second load imitates a restart.
 */
#include <gtest/gtest.h>

#include <optional>

#include "core/log.h"
#include "core/player_state.h"
#include "core/settings.h"
#include "platform/folders.h"
#include "platform/registry.h"

namespace lumo {
namespace {

using namespace lumo::platform;

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The override must be in place before anything loads or saves, so that the settings code
    // works on reg_. The optional allows it to start here and to end in TearDown, while reg_ still
    // exists.
    regOverride_.emplace(reg_);
    resetPlayerState();
    resetSettings();
  }
  void TearDown() override { regOverride_.reset(); }

  // Creates the key if need be and opens it otherwise. The caller has to close the handle.
  HKEY programKey() {
    HKEY k;
    EXPECT_EQ(reg_.createKey(HKEY_CURRENT_USER, kProgramKey, &k), ERROR_SUCCESS);
    return k;
  }
  void set(const char16_t* name, DWORD type, std::vector<uint8_t> data, const char16_t* key = kProgramKey) {
    HKEY k;
    // A failed ASSERT leaves only this helper, not the test that called it. Empty data is allowed
    // and stores a value without content.
    ASSERT_EQ(reg_.createKey(HKEY_CURRENT_USER, key, &k), ERROR_SUCCESS);
    ASSERT_EQ(reg_.setValue(k, name, type, data.data(), static_cast<DWORD>(data.size())), ERROR_SUCCESS);
    reg_.closeKey(k);
  }
  // The stored bytes of a value, or {0xEE} when missing.
  std::vector<uint8_t> stored(const char16_t* name) {
    HKEY k = programKey();
    std::vector<uint8_t> buf(1024);
    // Goes in as the buffer's capacity and comes back as the number of bytes stored, to which the
    // buffer is then cut.
    DWORD size = static_cast<DWORD>(buf.size());
    const LONG r = reg_.queryValue(k, name, nullptr, buf.data(), &size);
    reg_.closeKey(k);
    if (r != ERROR_SUCCESS) return {0xEE};
    buf.resize(size);
    return buf;
  }

  Registry reg_;
  std::optional<Service<Registry>::Override> regOverride_;
};

TEST_F(SettingsTest, FirstRunWritesEveryDefaultInItsStoredForm) {
  reg_.provideString(Hive::LocalMachine, u"System\\StorageManager\\Profiles\\SDMMC", u"Folder",
                     u"Storage Card");
  loadSettings();
  struct Case {
    const char16_t* name;
    std::vector<uint8_t> bytes;
  };
  // The bytes are compared, so a number stored in one byte instead of four would fail. No program
  // key exists before this load, and DebugOn is expected to be written; in FailedReadsFallBack the
  // key is already there and DebugOn stays missing.
  const Case cases[] = {
      {u"DebugOn", regByte(0)},          {u"LastFolder", regString(u"\\Storage Card")},
      {u"LastMusic", regString(u"")},    {u"MusicVolume", regDword(80)},
      {u"OffLCD", regByte(25)},          {u"ACOffLCD", regByte(0)},
      {u"RepeatAlbum", regByte(0)},      {u"PlayShuffle", regByte(0)},
      {u"AlwaysLoadAlbumPic", regByte(1)}, {u"SaveLastMusic", regByte(1)},
      {u"LastPaused", regByte(0)},       {u"LastDuration", regDword(0)},
      {u"SafeMode", regByte(0)},         {u"ResumeAfterCall", regByte(1)},
      {u"FullScreenAlbum", regByte(1)},  {u"NoSoftKey", regByte(0)},
      {u"ReplayGain", regByte(0)},       {u"Gapless", regByte(1)},
      {u"TagCodePage", regDword(1252)},
      {u"Status", {0xEE}},               {u"CurrentTitle", {0xEE}},
  };
  // The first four characters suffice to name the failing value; all names in the table are at
  // least that long.
  for (const auto& c : cases) EXPECT_EQ(stored(c.name), c.bytes) << std::string(c.name, c.name + 4);
  EXPECT_EQ(settings.libraryRoot, u"\\Storage Card");
  EXPECT_EQ(playerState.volume, 80);
  EXPECT_EQ(settings.offLcd, 25);
  EXPECT_EQ(settings.timeFormat, u"H':'mm");
}

TEST_F(SettingsTest, DefaultRootIsTheMusicFolderWithoutACard) {
  // Runs before a card profile is provided, so it shows the fallback. The card's folder is stored
  // without a leading backslash, and the result has one added in front.
  EXPECT_EQ(defaultLibraryRoot(), folders().music);
  reg_.provideString(Hive::LocalMachine, u"System\\StorageManager\\Profiles\\SDMemory", u"Folder",
                     u"media\\ann\\CARD");
  EXPECT_EQ(defaultLibraryRoot(), u"\\media\\ann\\CARD");
}

// The limit holds for every stored volume, also those that would read as
// negative numbers.
TEST_F(SettingsTest, VolumeIsLimitedTo100) {
  // Read as signed, 0xFFFFFFFF would be -1, and a plain comparison with 100 would let it through
  // as a negative volume.
  const struct {
    uint32_t stored;
    int32_t volume;
  } cases[] = {{0, 0}, {100, 100}, {101, 100}, {0x7FFFFFFF, 100}, {0x80000000u, 100},
               {0xFFFFFFFFu, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    set(u"MusicVolume", REG_DWORD, regDword(c.stored));
    loadSettings();
    EXPECT_EQ(playerState.volume, c.volume);
    // The limit applies to the value in use; loading must not overwrite what is stored.
    EXPECT_EQ(stored(u"MusicVolume"), regDword(c.stored));
  }
}

TEST_F(SettingsTest, StoredValuesAreReadWithTheirRules) {
  set(u"DebugOn", REG_DWORD, regByte(1));
  set(u"MusicVolume", REG_DWORD, regDword(150));
  set(u"RepeatAlbum", REG_DWORD, regDword(0x102));  // a byte stored in four bytes: low byte
  set(u"LastDuration", REG_DWORD, regDword(4321));
  set(u"LastFolder", REG_SZ, regString(u"\\home\\ann\\Music\\Jazz"));
  set(u"LastMusic", REG_SZ, regString(u"\\home\\ann\\Music\\Jazz\\a.mp3"));
  loadSettings();
  EXPECT_TRUE(debugLog);
  EXPECT_EQ(playerState.volume, 100);             // limited in use …
  EXPECT_EQ(stored(u"MusicVolume"), regDword(150));  // … kept in the registry
  EXPECT_EQ(settings.repeatMode, 2);
  EXPECT_EQ(playerState.resumePosition, 4321);
  EXPECT_EQ(settings.libraryRoot, u"\\home\\ann\\Music\\Jazz");
  EXPECT_EQ(settings.lastMusic, u"\\home\\ann\\Music\\Jazz\\a.mp3");
  // Values that could not be read get their default, written back at once.
  EXPECT_EQ(stored(u"OffLCD"), regByte(25));
  EXPECT_EQ(stored(u"NoSoftKey"), regByte(0));
  EXPECT_EQ(stored(u"DebugOn"), regByte(1));  // never written back
}

TEST_F(SettingsTest, FailedReadsFallBack) {
  set(u"SaveLastMusic", REG_SZ, regString(u"1"));  // wrong type
  set(u"LastFolder", REG_SZ, regString(u""));      // 2 bytes: below 3
  set(u"OffLCD", REG_DWORD, {});                    // no data
  loadSettings();
  EXPECT_EQ(settings.saveLastMusic, 1);
  // The default is 1 as well, so the setting alone couldn't tell a default from the text "1"
  // having been parsed. The stored single byte shows that the text was rejected and replaced.
  EXPECT_EQ(stored(u"SaveLastMusic"), regByte(1));
  EXPECT_EQ(settings.offLcd, 25);
  EXPECT_EQ(stored(u"OffLCD"), regByte(25));
  EXPECT_EQ(settings.libraryRoot, folders().music);
  EXPECT_EQ(stored(u"DebugOn"), std::vector<uint8_t>({0xEE}));  // no write-back for DebugOn
}

TEST_F(SettingsTest, LastFolderLengthRules) {
  struct Case {
    std::u16string stored;
    bool used;
  };
  // The third row replaces the first letter by a backslash and stays at 259 units; the fourth puts
  // one in front and reaches 260, one too many once the terminator is added.
  const std::u16string longest(259, u'a');   // 259 units + terminator fills the buffer
  const Case cases[] = {
      {u"X", true},                 // one character: 4 bytes, used
      {u"", false},                 // 2 bytes: default root
      {u"\\" + longest.substr(1), true},
      {u"\\" + longest, false},     // 261 units with terminator: never cut into another folder
  };
  for (const auto& c : cases) {
    // Clears the root of the case before, so that a rejected value can't pass by leaving an old
    // one standing.
    resetSettings();
    set(u"LastFolder", REG_SZ, regString(c.stored));
    loadSettings();
    EXPECT_EQ(settings.libraryRoot, c.used ? c.stored : folders().music) << c.stored.size();
  }
}

TEST_F(SettingsTest, TimeFormatMustFitItsBuffer) {
  struct Case {
    std::u16string stored;
    std::u16string expected;
  };
  // 31 units and the terminator make 32, which still fits; from 32 units on the whole format is
  // replaced by the default and not cut. As nothing is reset between rows, the third also shows
  // that the format of the second doesn't linger.
  const Case cases[] = {
      {u"HH:mm", u"HH:mm"},
      {std::u16string(31, u'h'), std::u16string(31, u'h')},
      {std::u16string(32, u'h'), u"H':'mm"},
      {std::u16string(40, u'h'), u"H':'mm"},
  };
  for (const auto& c : cases) {
    set(u"TimeFormat", REG_SZ, regString(c.stored), kClockKey);
    loadSettings();
    EXPECT_EQ(settings.timeFormat, c.expected) << c.stored.size();
  }
}

TEST_F(SettingsTest, WritersAndRestart) {
  loadSettings();
  saveByte(u"RepeatAlbum", 2);
  saveNumber(u"MusicVolume", 55);
  saveText(u"CurrentTitle", u"Song");
  saveResumeState(u"\\m\\a.mp3", true, 77);
  EXPECT_EQ(stored(u"RepeatAlbum"), regByte(2));
  EXPECT_EQ(stored(u"CurrentTitle"), regString(u"Song"));
  // Both globals are cleared, so whatever the next load finds can have come only from the
  // registry.
  resetSettings();
  resetPlayerState();
  loadSettings();
  EXPECT_EQ(settings.repeatMode, 2);
  EXPECT_EQ(playerState.volume, 55);
  EXPECT_EQ(settings.lastMusic, u"\\m\\a.mp3");
  EXPECT_EQ(settings.lastPaused, 1);
  // The position returns in playerState, while the path and the paused flag saved by the same call
  // return in settings.
  EXPECT_EQ(playerState.resumePosition, 77);
}

}  // namespace
}  // namespace lumo
