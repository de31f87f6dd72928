#include "graphics/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unistd.h>

#include "core/player_state.h"
#include "platform/font_engine.h"

namespace lumo {
namespace {

// All four are greys, so the expected pixels do not depend on the byte order of a colour.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kDark = 0x0A0A0A;
constexpr uint32_t kLight = 0xC8C8C8;

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display_.memWidth = 480;
    display_.memHeight = 640;
    playerState.deviceOrientation = 0;
  }
  // Runs even when an ASSERT ends a test early, so a landscape setting cannot reach later tests
  // through the global.
  void TearDown() override { playerState.deviceOrientation = 0; }

  // Single-line rendering, white on black.
  void line(Surface& s, const char16_t* text, int32_t height = 16, int32_t weight = 400) {
    ASSERT_EQ(1, renderText(s, display_, text,
                            {.fontHeight = height,
                             .weight = weight,
                             .textColour = kWhite,
                             .format = kTextSingleLine,
                             .background = kBlack}));
  }
  // 16-pixel white text on black; with wrap the box is the screen's width
  // less 70 pixels.
  static TextStyle style16(uint32_t format, bool wrap = true) {
    return {.fontHeight = 16,
            .textColour = kWhite,
            .format = format,
            .wrapToScreen = wrap,
            .extraWidth = -70,
            .background = kBlack};
  }
  static int ink(const Surface& s) {
    int n = 0;
    for (int i = 0; i < s.width * s.height; ++i) n += s.pixels[i] != s.pixels[0];
    return n;
  }
  static int32_t advances(const char16_t* text, int32_t height = 16) {
    platform::Font* f = platform::fontEngine().openFont(height, 400);
    int32_t w = 0;
    for (const char16_t* p = text; *p; ++p) w += f->advance(*p);
    return w;
  }

  Display display_;
};

TEST_F(TextTest, TahomaIsTheFaceWhenInstalled) {
  // The face is looked for at this path only; without it the test is skipped, not failed.
  if (access("/usr/share/wine/fonts/tahoma.ttf", R_OK) != 0) GTEST_SKIP() << "no Wine Tahoma";
  EXPECT_EQ("Tahoma", platform::fontEngine().openFont(16, 400)->familyName());
  EXPECT_EQ("Tahoma", platform::fontEngine().openFont(16, 700)->familyName());
}

TEST_F(TextTest, SingleLineIsAsWideAsItsExtentAndOneCellHigh) {
  struct Case {
    const char16_t* text;
    int32_t height;
  } cases[] = {{u"Hello world", 16}, {u"Now Playing", 22}, {u"0:42", 11}, {u"W", 40}};
  for (const Case& c : cases) {
    Surface s;
    line(s, c.text, c.height);
    // Exact equality means that the line gets no kerning and no extra room at its ends.
    EXPECT_EQ(advances(c.text, c.height), s.width);
    EXPECT_EQ(c.height, s.height);
    EXPECT_GT(ink(s), 0);
  }
}

TEST_F(TextTest, AmpersandIsDrawnLiterally) {
  Surface amp, a, b, whole;
  line(amp, u"&");
  line(a, u"A");
  line(b, u"B");
  line(whole, u"A&B");
  EXPECT_GT(ink(amp), 0);
  EXPECT_EQ(a.width + amp.width + b.width, whole.width);
  // The ink of the parts adds up only if neighbouring glyphs do not overlap and '&' is neither
  // swallowed nor turned into an underline.
  EXPECT_EQ(ink(a) + ink(amp) + ink(b), ink(whole));
}

TEST_F(TextTest, WeightsChooseTheFace) {
  Surface regular, medium, bold;
  line(regular, u"Album title", 16, 400);
  line(medium, u"Album title", 16, 500);
  line(bold, u"Album title", 16, 700);
  ASSERT_EQ(regular.width, medium.width);
  // The size is in bytes, two for each pixel. Weight 500 must give the very pixels of 400, while
  // 700 has to be heavier.
  EXPECT_EQ(0, std::memcmp(regular.pixels, medium.pixels, regular.width * regular.height * 2u));
  EXPECT_GT(ink(bold), ink(regular));
}

TEST_F(TextTest, WrapsInsideTheScreenWidthLessMargin) {
  const char16_t* title =
      u"A rather long title of a song that will never fit on one line of a small screen";
  // The box is the width of the frame the interface is laid out in, the
  // panel's own at every orientation.
  struct Case {
    uint8_t orientation;
    int32_t wantWidth;
  } cases[] = {{0, 480 - 70}, {2, 480 - 70}, {1, 480 - 70}, {4, 480 - 70}};
  Surface single;
  line(single, title);
  for (const Case& c : cases) {
    playerState.deviceOrientation = c.orientation;
    Surface s;
    ASSERT_EQ(1, renderText(s, display_, title, style16(kTextWordBreak)));
    EXPECT_EQ(c.wantWidth, s.width);
    const int lines = (single.width + c.wantWidth - 1) / c.wantWidth;
    EXPECT_GE(s.height, 16 * lines);
    EXPECT_EQ(0, s.height % 16);
    // Every glyph is drawn once: nothing is lost or cut at the breaks.
    EXPECT_EQ(ink(single), ink(s));
  }
  playerState.deviceOrientation = 0;
}

TEST_F(TextTest, LineBreaksOfTheFormats) {
  const int32_t w = advances(u"abc ");
  display_.memWidth = w + 70;  // a box exactly as wide as "abc "
  struct Case {
    const char16_t* text;
    uint32_t format;
    int lines;
  } cases[] = {
      {u"abc abc abc", kTextWordBreak, 3},
      {u"abc abc abc", kTextLeftTop, 1},         // no word breaks: one clipped line
      {u"abc\nabc", kTextLeftTop, 2},            // newlines break without word breaks
      {u"abc\r\nabc", kTextWordBreak, 2},
      {u"abc\nabc", kTextSingleLine, 1},         // single line ignores newlines
      {u"abcabcabcabc", kTextWordBreak, 4},      // a word wider than the box is split
      {u"abc       abc", kTextWordBreak, 2},     // spaces at the break vanish
  };
  for (const Case& c : cases) {
    Surface s;
    ASSERT_EQ(1, renderText(s, display_, c.text, style16(c.format)));
    EXPECT_EQ(16 * c.lines, s.height) << static_cast<int>(c.format);
  }
}

TEST_F(TextTest, CentredLinesSitInTheMiddle) {
  Surface s;
  ASSERT_EQ(1, renderText(s, display_, u"Hi there", style16(kTextWordBreak | kTextCentre)));
  int left = s.width, right = -1;
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      if (s.pixels[y * s.width + x] != s.pixels[0]) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  ASSERT_GE(right, left);
  EXPECT_NEAR(left, s.width - 1 - right, 3);
}

// Keyed drawing takes the top-left pixel as the key: it must be the
// background, and every pixel that no glyph touches must equal it. Colours
// go through the 5-5-5 rule, so full white is 0xFFDF.
TEST_F(TextTest, BackgroundIsTheKeyAndColoursFollowTheFiveFiveFiveRule) {
  struct Case {
    uint32_t text, background;
    uint16_t key, full;
  } cases[] = {
      {kWhite, kBlack, 0x0000, 0xFFDF},
      {kDark, kLight, 0xCE59, 0x0841},
      {kDark, kWhite, 0xFFDF, 0x0841},
      {kLight, kBlack, 0x0000, 0xCE59},
  };
  for (const Case& c : cases) {
    Surface s;
    ASSERT_EQ(1, renderText(s, display_, u"Il",
                            {.fontHeight = 40,
                             .weight = 700,
                             .textColour = c.text,
                             .format = kTextSingleLine,
                             .background = c.background}));
    EXPECT_FALSE(s.hasAlpha);
    EXPECT_EQ(c.key, s.pixels[0]);
    int keyed = 0, full = 0;
    for (int i = 0; i < s.width * s.height; ++i) {
      keyed += s.pixels[i] == c.key;
      full += s.pixels[i] == c.full;
    }
    EXPECT_GT(keyed, s.width * s.height / 2);  // the target stays visible around the glyphs
    EXPECT_GT(full, 0);                        // stems are fully covered
  }
}

TEST_F(TextTest, OtherScriptsComeFromFallbackFonts) {
  struct Case {
    const char16_t* text;
    const char* what;
  } cases[] = {
      {u"Привет", "Cyrillic"},
      {u"Ελληνικά", "Greek"},
      {u"音楽の時間", "CJK"},
      {u"\U0001F600", "outside the basic plane"},
  };
  platform::Font* font = platform::fontEngine().openFont(16, 400);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char16_t* p = c.text; *p; ++p) {
      // A high surrogate is passed over here and read back as p[-1] at the low one, so the texts
      // must hold complete pairs. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      if (*p >= 0xD800 && *p < 0xDC00) continue;
      if (*p >= 0xDC00 && *p < 0xE000) {
        EXPECT_TRUE(font->hasGlyph(0x10000 + ((p[-1] - 0xD800) << 10) + (*p - 0xDC00)));
      } else {
        EXPECT_TRUE(font->hasGlyph(*p));
      }
    }
    Surface s;
    line(s, c.text);
    EXPECT_GT(ink(s), 10);
  }
  // A surrogate pair is one character, a lone surrogate a replacement mark.
  Surface pair;
  line(pair, u"\U0001F600");
  // The advance is asked for by code point, since the helper that walks UTF-16 units would count
  // the pair twice.
  EXPECT_EQ(font->advance(0x1F600), pair.width);
  Surface lone;
  const char16_t loneText[] = {0xD83D, u'a', 0};
  line(lone, loneText);
  EXPECT_EQ(font->advance(0xFFFD) + font->advance(u'a'), lone.width);
}

TEST_F(TextTest, EmptyTextHasNoHeight) {
  Surface s;
  ASSERT_EQ(1, renderText(s, display_, u"",
                          {.fontHeight = 16, .textColour = kWhite, .format = kTextSingleLine, .background = kBlack}));
  EXPECT_EQ(0, s.width);
  EXPECT_EQ(0, s.height);
  ASSERT_EQ(1, renderText(s, display_, u"", style16(kTextWordBreak)));
  EXPECT_EQ(0, s.height);
}

// A text kept to its room: lines beyond maxLines and a line wider than
// maxWidth are cut at a character and end with "…" inside the box; a text
// that fits is drawn as renderText draws it.
TEST_F(TextTest, TextKeptToItsRoomEndsWithAnEllipsis) {
  const int32_t line = textLineHeight(16, 400);
  ASSERT_GT(line, 0);
  const auto same = [](const Surface& a, const Surface& b) {
    return a.width == b.width && a.height == b.height &&
           std::equal(a.pixels, a.pixels + a.width * a.height, b.pixels);
  };
  const int32_t cut = advances(u"Hello w") + advances(u"\u2026");
  struct Case {
    const char16_t* text;
    uint32_t format;
    bool wrapToScreen;
    TextRoom room;
    const char16_t* drawnAs;  // what renderText draws for it (null: not checked)
    int32_t lines;
    int32_t widest;           // the surface's width at most
  } cases[] = {
      {u"Hello world", kTextLeftTop, false, {1, cut}, u"Hello w\u2026", 1, cut},
      {u"Hello world", kTextLeftTop, false, {0, cut}, u"Hello w\u2026", 1, cut},
      {u"Hello", kTextLeftTop, false, {1, 1000}, u"Hello", 1, 1000},
      {u"Hello world", kTextWordBreak, false, {1, advances(u"Hello wor")}, nullptr, 1, advances(u"Hello wor")},
      {u"one two three four five six seven", kTextWordBreak, false, {2, advances(u"one two")}, nullptr, 2,
       advances(u"one two")},
      {u"one two", kTextWordBreak, false, {2, advances(u"one two")}, u"one two", 1, advances(u"one two")},
      // Wrapped to the screen (480 − 70) and kept to one line.
      {u"a title long enough to wrap at least twice on a screen 410 pixels wide, and then some more words",
       kTextCentre | kTextWordBreak, true, {1, 0}, nullptr, 1, 410},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    Surface s;
    ASSERT_EQ(1, renderTextInRoom(s, display_, c.text, style16(c.format, c.wrapToScreen), c.room));
    EXPECT_EQ(c.lines * line, s.height);
    EXPECT_LE(s.width, c.widest);
    EXPECT_GT(ink(s), 0);
    if (c.drawnAs) {
      Surface expected;
      ASSERT_EQ(1, renderText(expected, display_, c.drawnAs, style16(c.format, c.wrapToScreen)));
      EXPECT_TRUE(same(expected, s));
    }
  }
}

}  // namespace
}  // namespace lumo
