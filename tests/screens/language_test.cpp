// lang.ini: the search rules, the file's limits, where it is found, and
// the labels rendered from it.
#include <string>

#include "tests/screens/screen_fixture.h"

namespace lumo::test {
namespace {

// UTF-16LE bytes of a UTF-8 text.
std::string utf16le(const std::u16string& text) {
  // Each unit goes low byte first, so u'A' (0x0041) becomes 41 00. Characters outside the basic
  // plane are already two units and pass through as such.
  std::string bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

// Applies the bytes to fresh defaults, because a key that is not found leaves its text as it was
// and an earlier case would show through. The result is a copy; the global stays changed, so each
// caller resets it when done.
LanguageTexts textsOf(const std::string& fileBytes) {
  languageTexts = LanguageTexts{};
  applyLanguageText(languageTextFromBytes(reinterpret_cast<const uint8_t*>(fileBytes.data()),
                                          fileBytes.size()));
  return languageTexts;
}

TEST(LanguageText, FileCases) {
  // The reader takes 512 bytes, which is 256 characters, so 6 remain after the padding. "s_Quit="
  // needs 7 and is not found; "s_OK=" needs 5 and leaves room for a single character of its value,
  // hence "A".
  const std::u16string pad(250, u'x');  // 250 characters before the key
  // The three texts are what is expected after the file is applied. A missing key gives the
  // English default, but a key with nothing after it gives an empty text. The value of s_OK is
  // kept to 10 characters.
  const struct {
    const char* what;
    std::string bytes;
    std::u16string ok, quit, nowPlaying;
  } cases[] = {
      {"empty file", "", u"OK", u"Quit", u"Now Playing"},
      {"the example", utf16le(u"s_Quit=Beenden\r\ns_OK=Ja\r\n"), u"Ja", u"Beenden", u"Now Playing"},
      {"single-byte text matches nothing", "s_Quit=Beenden\r\ns_OK=Ja\r\n", u"OK", u"Quit",
       u"Now Playing"},
      {"cut at the limit", utf16le(u"s_OK=ABCDEFGHIJKLMNO\r\n"), u"ABCDEFGHIJ", u"Quit",
       u"Now Playing"},
      {"value at the end without a line end", utf16le(u"s_Quit=Ende"), u"OK", u"Ende",
       u"Now Playing"},
      {"line feed is not a terminator", utf16le(u"s_Quit=A\nB\r"), u"OK", u"A\nB", u"Now Playing"},
      {"a key with nothing after it", utf16le(u"s_OK=\r\ns_Quit="), u"", u"", u"Now Playing"},
      {"the first occurrence counts", utf16le(u"s_Quit=Eins\r\ns_Quit=Zwei\r\n"), u"OK", u"Eins",
       u"Now Playing"},
      {"keys match case", utf16le(u"S_QUIT=Nein\r\ns_quit=Nein\r\n"), u"OK", u"Quit",
       u"Now Playing"},
      {"keys stand anywhere", utf16le(u"##s_NowPlaying=Jetzt##\r"), u"OK", u"Quit",
       u"Jetzt##"},
      {"byte-order mark is an ordinary character", utf16le(u"\uFEFFs_OK=Da\r\n"), u"Da", u"Quit",
       u"Now Playing"},
      {"a zero character ends the text", utf16le(std::u16string(u"s_OK=Da", 7) + u'\0' + u"s_Quit=X"),
       u"Da", u"Quit", u"Now Playing"},
      {"a key after the first 256 characters is not found", utf16le(pad + u"s_Quit=Spaet\r\n"),
       u"OK", u"Quit", u"Now Playing"},
      {"a value cut by the 512-byte end", utf16le(pad + u"s_OK=Abc\r\n"), u"A", u"Quit",
       u"Now Playing"},
      {"odd last byte is a unit of its own", utf16le(u"s_Quit=Ab") + "c", u"OK", u"Abc",
       u"Now Playing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const LanguageTexts t = textsOf(c.bytes);
    EXPECT_EQ(c.ok, t.ok);
    EXPECT_EQ(c.quit, t.quit);
    EXPECT_EQ(c.nowPlaying, t.nowPlaying);
    // No case has an s_Cancel key, so this text must keep its default throughout.
    EXPECT_EQ(u"Cancel", t.cancel);
  }
  languageTexts = LanguageTexts{};
}

TEST(LanguageText, LongerLimitOfTheOtherKeys) {
  const std::u16string v(40, u'y');
  // Both values are 40 characters and must be cut to 30. The whole text is 103 characters, well
  // inside the 256 that are read, so the cut comes from the limit of the key and not from the end
  // of the file. The second key is still found after the dropped rest of the first value.
  const LanguageTexts t = textsOf(utf16le(u"s_Cancel=" + v + u"\rs_NoService=" + v + u"\r"));
  EXPECT_EQ(v.substr(0, 30), t.cancel);
  EXPECT_EQ(v.substr(0, 30), t.noService);
  EXPECT_EQ(u"Flight Mode", t.flightMode);
  languageTexts = LanguageTexts{};
}

// The shipped file holds the English texts and fits in what is read.
TEST(LanguageText, ShippedFileIsTheEnglishTexts) {
  const std::string bytes = readFile(std::string(LUMO_BUILD_DIR) + "/app/lang.ini");
  // An empty file would also yield the English defaults and pass the comparisons below.
  ASSERT_FALSE(bytes.empty());
  EXPECT_LE(bytes.size(), kLanguageFileBytes);
  const LanguageTexts t = textsOf(bytes);
  // A default-constructed LanguageTexts holds the built-in English texts, the reference for the
  // file.
  const LanguageTexts english;
  EXPECT_EQ(english.ok, t.ok);
  EXPECT_EQ(english.noService, t.noService);
  EXPECT_EQ(english.flightMode, t.flightMode);
  EXPECT_EQ(english.cancel, t.cancel);
  EXPECT_EQ(english.quit, t.quit);
  EXPECT_EQ(english.nowPlaying, t.nowPlaying);
  // Each key really is in the file, not just defaulted.
  for (const char16_t* key :
       {u"s_OK=", u"s_NoService=", u"s_FlightMode=", u"s_Cancel=", u"s_Quit=", u"s_NowPlaying="}) {
    // Searches the raw bytes for the key in UTF-16LE; a misspelt key would go unnoticed above,
    // since its text would fall back to the same English words.
    EXPECT_NE(std::string::npos, bytes.find(utf16le(key))) << platform::utf16ToUtf8(key);
  }
  languageTexts = LanguageTexts{};
}

class LanguageFileTest : public ScreenTest {};

// The user's own file in the configuration folder is the one read.
TEST_F(LanguageFileTest, UserFileIsRead) {
  // The file has to be there before loadScreens, which reads it.
  writeFile(sandbox_.config() + "/lang.ini",
            utf16le(u"s_Quit=Beenden\r\ns_OK=Ja\r\ns_NoService=Kein Netz\r\n"));
  loadScreens({240, 320});
  EXPECT_EQ(u"Ja", languageTexts.ok);
  EXPECT_EQ(u"Beenden", languageTexts.quit);
  // The two network texts are also handed on to phoneStatus; the one the file does not name
  // arrives there as its default.
  EXPECT_EQ(u"Kein Netz", phoneStatus.noServiceText);
  EXPECT_EQ(u"Flight Mode", phoneStatus.flightModeText);
}

TEST_F(LanguageFileTest, NoFileGivesTheDefaults) {
  loadScreens({240, 320});
  EXPECT_EQ(u"OK", languageTexts.ok);
  EXPECT_EQ(u"Now Playing", languageTexts.nowPlaying);
}

// The labels are rendered in their colours: dark on the key's grey, the
// question white on black; the centre key's label is as wide as its box,
// which leaves the key's edges clear, and no taller than the key's face.
TEST_F(LanguageFileTest, LabelsAreRenderedInTheirColours) {
  for (Panel p : {Panel{240, 320}, Panel{480, 640}, Panel{720, 1440}, Panel{1080, 2340}}) {
    loadScreens(p);
    const int32_t s = screenMetrics().scale;
    const uint16_t grey = rgb565(0xC8, 0xC8, 0xC8);
    const uint16_t dark = rgb565(0x0A, 0x0A, 0x0A);
    for (const Surface* label : {&labels.okLabel, &labels.cancelLabel, &labels.quitLabel}) {
      ASSERT_GT(label->width, 0);
      EXPECT_EQ(screenMetrics().titleTextHeight, label->height);
      // The first pixel is the top left corner, which the letters leave in the background colour.
      EXPECT_EQ(grey, label->pixels[0]);
      int inkDark = 0;
      // Counts exact matches only, so blended pixels at the edges of letters do not count; at
      // least one pixel must have the full ink colour.
      for (int32_t i = 0; i < label->width * label->height; ++i) inkDark += label->pixels[i] == dark;
      EXPECT_GT(inkDark, 0);
    }
    for (const Surface* label : {&labels.quitCaption, &labels.questionMark}) {
      ASSERT_GT(label->width, 0);
      EXPECT_EQ(0, label->pixels[0]);
      int white = 0;
      // The top five bits of an RGB565 pixel are red, and 31 is its maximum. White, 0xFFFF, gives
      // 31 and the black ground gives 0.
      for (int32_t i = 0; i < label->width * label->height; ++i) white += (label->pixels[i] >> 11) == 31;
      EXPECT_GT(white, 0);
    }
    EXPECT_EQ(labels.quitLabel.width, labels.quitCaption.width);
    // Skin sizes are in unscaled units: at scale 2 the label is 16 pixels narrower than the key,
    // and at least 12 pixels lower.
    EXPECT_EQ(s * (skin.softKeyWidth - 8), labels.nowPlayingLabel.width);
    EXPECT_GT(labels.nowPlayingLabel.height, 0);
    EXPECT_LE(labels.nowPlayingLabel.height, s * (skin.softKeyHeight - 6));
    // Each panel gets a fresh fixture. The order leaves it set up after the last round, ready for
    // the TearDown that the test framework runs itself.
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace lumo::test
