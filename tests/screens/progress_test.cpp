// Time texts and the progress bar.
#include <cstring>

#include "core/gestures.h"
#include "graphics/draw.h"

#include "tests/screens/screen_fixture.h"

namespace lumo::test {
namespace {

TEST(FormatTime, Table) {
  const struct {
    int32_t seconds;
    const char16_t* text;
  } cases[] = {{0, u"0:00"},      {5, u"0:05"},    {59, u"0:59"},     {60, u"1:00"},
               {65, u"1:05"},     {600, u"10:00"}, {3599, u"59:59"},  {3600, u"60:00"},
               {-30, u"-0:30"},   {-125, u"-2:05"}, {-205, u"-3:25"}, {-60, u"-1:00"},
               {-1, u"-0:01"},    {INT32_MIN, u"-35791394:08"}};
  for (const auto& c : cases) EXPECT_EQ(c.text, formatTime(c.seconds)) << c.seconds;
}

class ProgressTest : public ScreenTest {
 protected:
  // Whether s holds exactly the rendering of `text` as a time text.
  static bool shows(const Surface& s, const std::u16string& text) {
    Surface expected;
    renderText(expected, display, text.c_str(), {.fontHeight = screenMetrics().textHeight});
    return expected.width == s.width && expected.height == s.height &&
           std::memcmp(expected.pixels, s.pixels, sizeof(uint16_t) * s.width * s.height) == 0;
  }
};

// The remaining time is one second less beyond the end, and "0:0x" without
// a minus sign when the track has no length.
TEST_F(ProgressTest, ShowTimeTexts) {
  loadScreens({240, 320});
  const struct {
    int32_t position, length;
    const char16_t *elapsed, *remaining;
  } cases[] = {{0, 205, u"0:00", u"-3:25"}, {0, 0, u"0:00", u"0:00"}, {5, 0, u"0:05", u"0:04"},
               {205, 205, u"3:25", u"0:00"}, {65, 125, u"1:05", u"-1:00"}, {207, 205, u"3:27", u"0:01"}};
  for (const auto& c : cases) {
    playerState.trackLengthSec = c.length;
    showTime(c.position);
    EXPECT_TRUE(shows(progress.elapsedText, c.elapsed)) << c.position << "/" << c.length;
    EXPECT_TRUE(shows(progress.remainingText, c.remaining)) << c.position << "/" << c.length;
  }
}

TEST_F(ProgressTest, TimeTextAnchorsAtTrackStart) {
  for (Panel p : {Panel{240, 320}, Panel{480, 640}, Panel{720, 1440}, Panel{1080, 2340}}) {
    loadScreens(p);
    const int32_t s = screenMetrics().scale;
    playerState.trackLengthSec = 205;
    showTime(0);
    placeTimeTexts();
    // The bar is 100 units long and centred: 70 units in on 240 units.
    EXPECT_EQ(100, unitWidth(skin.seekBarOn));
    EXPECT_EQ((playerState.logicalWidth - 100) >> 1, layout.seekBarX);
    EXPECT_EQ(s * (layout.seekBarX - 5) - progress.elapsedText.width, layout.elapsedTextX);
    EXPECT_EQ(s * (layout.seekBarX + 100 + 4), layout.remainingTextX);
    const int32_t T = 43 * s;
    EXPECT_EQ((T - progress.elapsedText.height) / 2 + 16 * s + T, progress.timeTextY);
    TearDown();
    SetUp();
  }
}

// The knob stands at the bar's start plus the played part, less half its
// width; a track without length draws no filled part.
TEST_F(ProgressTest, KnobAndFilledPart) {
  for (Panel p : {Panel{240, 320}, Panel{480, 640}, Panel{720, 1440}, Panel{1080, 2340}}) {
    loadScreens(p);
    const int32_t s = screenMetrics().scale;
    const int32_t kw = skin.seekKnob.width;
    // The bar's middle row with nothing played, as reference.
    const int32_t row = s * layout.seekBarY + s;
    const int32_t start = s * layout.seekBarX;
    const int32_t end = start + s * unitWidth(skin.seekBarOn);
    playerState.positionSec = playerState.trackLengthSec = 0;
    fill(0);
    drawProgressBar(0, 32);
    const std::vector<uint16_t> empty = frame();
    const auto emptyAt = [&](int32_t x) { return empty[static_cast<size_t>(row) * display.memWidth + x]; };
    const struct {
      int32_t position, length, filled;
    } cases[] = {{0, 0, 0}, {30, 0, 0}, {50, 100, 50}, {100, 100, 100}, {1, 3, 33}, {0, 205, 0}};
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(c.position) + "/" + std::to_string(c.length));
      playerState.positionSec = c.position;
      playerState.trackLengthSec = c.length;
      fill(0);
      drawProgressBar(0, 32);
      EXPECT_EQ(layout.seekBarX + c.filled - kw / (2 * s), progress.progressKnobX);
      // Played columns (clear of both knobs) differ from the empty bar,
      // columns after the knob are the empty bar.
      const int32_t knobLeft = s * progress.progressKnobX;
      for (int32_t x = start + kw; x < knobLeft; ++x) EXPECT_NE(emptyAt(x), pixel(x, row)) << x;
      for (int32_t x = knobLeft + kw; x < end; ++x) EXPECT_EQ(emptyAt(x), pixel(x, row)) << x;
    }
    savePng("progress-" + std::to_string(p.width));
    TearDown();
    SetUp();
  }
}

// During a seek the bar follows the knob, which the seek itself places.
TEST_F(ProgressTest, SeekFollowsTheKnob) {
  loadScreens({240, 320});
  playerState.positionSec = 10;
  playerState.trackLengthSec = 100;
  pointerTrack.seekActive = true;
  progress.progressKnobX = layout.seekBarX + 80;
  fill(0);
  drawProgressBar(0, 32);
  EXPECT_EQ(layout.seekBarX + 80, progress.progressKnobX);
  const std::vector<uint16_t> seeking = frame();
  pointerTrack.seekActive = false;
  fill(0);
  drawProgressBar(0, 32);  // the play position: 10 of 100
  const size_t at = static_cast<size_t>(layout.seekBarY + 1) * display.memWidth + layout.seekBarX + 50;
  EXPECT_NE(seeking[at], frame()[at]);  // filled while seeking, not at the play position
  EXPECT_EQ(layout.seekBarX + 10 - skin.seekKnob.width / 2, progress.progressKnobX);
}

// The panel slides: everything moves with the offset; at scale 2 the bar
// moves by half the offset in its own units.
TEST_F(ProgressTest, OffsetMovesTheWholeBar) {
  for (Panel p : {Panel{240, 320}, Panel{480, 640}, Panel{720, 1440}, Panel{1080, 2340}}) {
    loadScreens(p);
    playerState.positionSec = 40;
    playerState.trackLengthSec = 100;
    showTime(40);
    placeTimeTexts();
    fill(0);
    drawProgressBar(0, 32);
    const std::vector<uint16_t> still = frame();
    fill(0);
    drawProgressBar(-20, 32);
    const int32_t W = display.memWidth;
    for (int32_t y = 0; y < display.memHeight; ++y) {
      for (int32_t x = 0; x + 20 < W; ++x) {
        ASSERT_EQ(still[static_cast<size_t>(y) * W + x + 20], pixel(x, y)) << x << "," << y;
      }
    }
    TearDown();
    SetUp();
  }
}

// The seek panel as the now-playing screen shows it: the times stay clear
// of the toggles even for long tracks. Saved as a picture to look at.
TEST_F(ProgressTest, SeekPanelTimesClearOfTheToggles) {
  for (Panel p : {Panel{240, 320}, Panel{480, 640}, Panel{720, 1440}, Panel{1080, 2340}}) {
    loadScreens(p);
    const int32_t s = screenMetrics().scale;
    const int32_t W = playerState.screenWidth, T = skin.topBand.height;
    playerState.trackLengthSec = 754 + 754;
    playerState.positionSec = 754;
    showTime(754);  // 12:34 and -12:34
    placeTimeTexts();
    EXPECT_GE(layout.elapsedTextX, skin.repeatFrameWidth);
    EXPECT_LE(layout.elapsedTextX + progress.elapsedText.width, s * layout.seekBarX);
    EXPECT_GE(layout.remainingTextX, s * (layout.seekBarX + unitWidth(skin.seekBarOn)));
    EXPECT_LE(layout.remainingTextX + progress.remainingText.width, layout.shuffleX + 7 * s);
    // The times share the bar's centre line, within a pixel or two.
    const int32_t barCentre = s * layout.seekBarY + s * unitHeight(skin.seekBarOn) / 2;
    EXPECT_NEAR(barCentre, progress.timeTextY + progress.elapsedText.height / 2, 2 * s);

    fill(0);
    drawSurface(skin.topBand, &display, {.y = 16 * s, .w = W, .mode = DrawBlend});
    selectBrush(&skin.blackBrush);
    fillRectOriented(0, T + 16 * s, W, 2 * (T + 8 * s), 14, 0);
    drawSurface(skin.repeatToggle, &display,
                {.y = layout.repeatShuffleY,
                 .w = skin.repeatFrameWidth,
                 .srcX = skin.repeatFrameWidth,
                 .mode = DrawKeyed,
                 .level = 30});
    drawSurface(skin.shuffleToggle, &display,
                {.x = layout.shuffleX,
                 .y = layout.repeatShuffleY,
                 .w = skin.shuffleFrameWidth,
                 .srcX = skin.shuffleFrameWidth,
                 .mode = DrawKeyed,
                 .level = 30});
    drawProgressBar(0, 30);
    statusStrip.statusFade = 32;
    drawStatusStrip(0);
    savePng("seek-panel-" + std::to_string(p.width));
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace lumo::test
